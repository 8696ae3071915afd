#include "shell/FolderRun.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "output/FileWriter.h"
#include "output/PointFiles.h"
#include "platform/Platform.h"
#include "positioning/PlacementTee.h"
#include "positioning/ReadingBlocks.h"
#include "survey/PathNames.h"

namespace zelvane {

std::string CombinedBaseName(std::string_view chosenPath) {
  return ChangeExtensionToTxt(BareFileName(chosenPath));
}

namespace {

// Length in bytes of the first `count` characters: UTF-8 characters when the text is valid
// UTF-8, else single bytes.
std::size_t PrefixBytes(std::string_view text, std::size_t count) {
  std::size_t i = 0, chars = 0;
  while (i < text.size() && chars < count) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80           ? 1
                      : (c >> 5) == 0x6  ? 2
                      : (c >> 4) == 0xE  ? 3
                      : (c >> 3) == 0x1E ? 4
                                         : 0;
    if (len == 0 || i + len > text.size()) return std::min(count, text.size());
    for (std::size_t j = 1; j < len; ++j)
      if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80)
        return std::min(count, text.size());
    i += len;
    ++chars;
  }
  return i;
}

bool EndsWithCsv(const std::string& name) {
  if (name.size() < 4) return false;
  const char* tail = name.c_str() + name.size() - 4;
  return tail[0] == '.' && (tail[1] | 0x20) == 'c' && (tail[2] | 0x20) == 's' &&
         (tail[3] | 0x20) == 'v';
}

class AllFileAppender {
 public:
  explicit AllFileAppender(ReplacingFileWriter& file) : file_(file) {
    buffer_.reserve(kFlushThresholdBytes);
  }

  // The caption row and the data rows; empty cells add nothing, not even a separator.
  void Append(const SurveyTable& table) {
    for (int r = 2; r < table.RowCount(); ++r) {
      for (int c = 0; c < table.ColumnCount(); ++c) {
        const std::string_view cell = table.Cell(c, r);
        if (cell.empty()) continue;
        buffer_ += cell;
        buffer_ += ';';
      }
      buffer_ += "\r\n";
      if (buffer_.size() >= kFlushThresholdBytes) Flush();
    }
    Flush();
  }

 private:
  void Flush() {
    if (!buffer_.empty()) file_.Write(buffer_);
    buffer_.clear();
  }
  ReplacingFileWriter& file_;
  std::string buffer_;
};

// The point tables alone, or teed with the observer's extra consumer.
class WithExtraConsumer {
 public:
  WithExtraConsumer(PlacementConsumer& tables, PlacementConsumer* extra)
      : tables_(tables), tee_{&tables, extra}, teed_(extra != nullptr) {}
  PlacementConsumer& Target() { return teed_ ? static_cast<PlacementConsumer&>(tee_) : tables_; }

 private:
  PlacementConsumer& tables_;
  PlacementTee tee_;
  bool teed_;
};

// A log appended to the combined files: its table, then the point tables of each mode, in
// the files' order.
void AppendLog(std::vector<std::unique_ptr<ReplacingFileWriter>>& files, const SurveyTable& table,
               const PointTableSet& enc, const PointTableSet& gps) {
  AllFileAppender(*files[0]).Append(table);
  std::size_t f = 1;
  for (const PointTableSet* set : {&enc, &gps}) {
    std::vector<LineSink*> sinks;
    for (int t = 0; t < set->TableCount(); ++t) sinks.push_back(files[f++].get());
    WriteEveryTableLines(*set, sinks);
  }
}

// An arranged log handed over to be appended while the next one loads and is arranged.
struct ArrangedLog {
  explicit ArrangedLog(ConverterVariant variant)
      : table(CellsPerLine(variant)),
        gps(variant, ArrangeMode::Gps),
        enc(variant, ArrangeMode::Enc) {}
  SurveyTable table;
  PointTableSet gps;
  PointTableSet enc;
};

// Appends one log at a time on a second thread, in the order handed over. Once an append has
// failed nothing more is written, and every later hand-over or wait throws its failure.
class BackgroundAppends {
 public:
  explicit BackgroundAppends(std::vector<std::unique_ptr<ReplacingFileWriter>>& files)
      : files_(files) {}
  ~BackgroundAppends() {
    if (thread_.joinable()) thread_.join();
  }
  BackgroundAppends(const BackgroundAppends&) = delete;
  BackgroundAppends& operator=(const BackgroundAppends&) = delete;

  // Waits for the log before, then starts appending `log`.
  void HandOver(std::unique_ptr<ArrangedLog> log) {
    Wait();
    thread_ = std::thread([this, log = std::move(log)] {
      try {
        AppendLog(files_, log->table, log->enc, log->gps);
      } catch (...) {
        failure_ = std::current_exception();
      }
    });
  }
  // Waits until every log handed over is appended; throws the failure of an append.
  void Wait() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(failure_);
  }
  bool Failed() {
    if (thread_.joinable()) thread_.join();
    return failure_ != nullptr;
  }

 private:
  std::vector<std::unique_ptr<ReplacingFileWriter>>& files_;
  std::thread thread_;
  std::exception_ptr failure_;
};

// The combined files, whole: put in place now, or handed to `pending` for the caller to.
void PutInPlace(std::vector<std::unique_ptr<ReplacingFileWriter>>& files, PendingFiles* pending) {
  if (pending != nullptr) {
    for (auto& file : files) pending->Add(std::move(file));
    files.clear();
    return;
  }
  // Every file is finished before the first replaces its target: data the system could not
  // store leaves all of them as they were.
  PendingFiles whole;
  for (auto& file : files) whole.Add(std::move(file));
  files.clear();
  whole.Commit();
}

}  // namespace

std::string ProposedCombinedName(std::string_view currentLogName) {
  return std::string(currentLogName.substr(0, PrefixBytes(currentLogName, 13))) + ".txt";
}

std::vector<std::string> ListSurveyLogs(const std::string& folder) {
  const std::string dirPath = folder.empty() ? std::string(".") : folder;
  std::vector<std::string> names;
  if (platform::ListFolder(dirPath, names) != 0)
    return {};  // a folder that cannot be listed has no logs to convert
  std::erase_if(names, [](const std::string& name) { return !EndsWithCsv(name); });
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    std::string path = JoinPath(dirPath, name);
    if (platform::IsFolder(path)) continue;  // folders skipped
    paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<std::string> CombinedFileNames(ConverterVariant variant, std::string_view base) {
  std::vector<std::string> names;
  names.push_back("ALL_" + std::string(base));
  for (ArrangeMode mode : {ArrangeMode::Enc, ArrangeMode::Gps})
    for (int t = 0; t < ComponentCount(variant); ++t)
      names.push_back(std::string(FilePrefix(variant, mode, t)) + std::string(base));
  return names;
}

FolderRunResult ArrangeAllInFolder(SurveySession& session, const std::string& sourceFolder,
                                   const std::string& outputFolder, const std::string& base,
                                   const ArrangeOptions& options, FolderRunObserver* observer,
                                   PendingFiles* pending) {
  FolderRunObserver silent;
  FolderRunObserver& obs = observer ? *observer : silent;
  session.currentLogName = base;

  std::vector<std::unique_ptr<ReplacingFileWriter>> files;
  for (const std::string& name : CombinedFileNames(session.variant, base))
    files.push_back(std::make_unique<ReplacingFileWriter>(JoinPath(outputFolder, name)));

  const std::vector<std::string> logs = ListSurveyLogs(sourceFolder);
  FolderRunResult result;
  // Each log is appended on a second thread while the next one loads and is arranged. The
  // session keeps an arranged log until the next one starts loading (as OpenLog would empty
  // it then), so the observers see the session as if every log were appended at once.
  BackgroundAppends appends(files);
  bool sessionUnappended = false;
  const auto handOverSessionLog = [&] {
    auto log = std::make_unique<ArrangedLog>(session.variant);
    std::swap(log->table, session.table);
    std::swap(log->gps, session.gps);
    std::swap(log->enc, session.enc);
    sessionUnappended = false;
    appends.HandOver(std::move(log));
  };
  try {
    for (std::size_t i = 0; i < logs.size(); ++i) {
      obs.LogStarting(i, logs.size(), logs[i]);
      if (sessionUnappended) handOverSessionLog();
      const LoadResult load = OpenLog(session, logs[i]);
      obs.LogLoaded(load);
      if (load.outcome != LoadOutcome::Loaded) {
        result.end = load.outcome == LoadOutcome::Empty ? FolderRunEnd::StoppedEmpty
                                                        : FolderRunEnd::StoppedFailed;
        result.stoppedLog = logs[i];
        result.stopCause = load.cause;
        break;
      }
      const auto noteStop = [&](ArrangeMode mode, const ArrangeOutcome& outcome) {
        if (auto stopped =
                StoppedPlacementOf(logs[i], mode, outcome, session.table, session.variant))
          result.stoppedPlacements.push_back(std::move(*stopped));
      };
      obs.ArrangeStarting(ArrangeMode::Gps);
      {
        std::optional<ReadingBlocks> readings;
        WithExtraConsumer gps(obs.Consumer(ArrangeMode::Gps, session.gps),
                              obs.ExtraConsumer(ArrangeMode::Gps));
        noteStop(ArrangeMode::Gps, ArrangeToGps(session.table, session.header, session.variant,
                                                WithReadingBlocks(obs.Options(options), readings,
                                                                  session.table, session.variant),
                                                gps.Target()));
      }
      obs.ArrangeFinished(ArrangeMode::Gps);
      obs.ArrangeStarting(ArrangeMode::Enc);
      {
        std::optional<ReadingBlocks> readings;
        WithExtraConsumer enc(obs.Consumer(ArrangeMode::Enc, session.enc),
                              obs.ExtraConsumer(ArrangeMode::Enc));
        noteStop(ArrangeMode::Enc, ArrangeToEnc(session.table, session.header, session.variant,
                                                WithReadingBlocks(obs.Options(options), readings,
                                                                  session.table, session.variant),
                                                enc.Target()));
      }
      obs.ArrangeFinished(ArrangeMode::Enc);
      sessionUnappended = true;
      ++result.logsAppended;
      obs.LogAppended();
    }
    appends.Wait();
  } catch (const FileWriteError&) {
    // A combined file that cannot be written: every combined file stays as it was (the
    // temporary files go with their writers).
    throw;
  } catch (...) {
    // A run stopped otherwise (the window closed, an error an arrangement let through) keeps
    // every log arranged before, unless an append failed.
    if (!appends.Failed()) {
      if (sessionUnappended) AppendLog(files, session.table, session.enc, session.gps);
      PutInPlace(files, pending);
    }
    throw;
  }
  // The last log is appended from the session itself, which keeps it.
  if (sessionUnappended) AppendLog(files, session.table, session.enc, session.gps);
  PutInPlace(files, pending);
  return result;
}

}  // namespace zelvane
