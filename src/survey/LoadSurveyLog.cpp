#include "survey/LoadSurveyLog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/Platform.h"
#include "survey/CellNumbers.h"
#include "survey/FileLocation.h"
#include "survey/NumberFormat.h"
#include "survey/NumberParsing.h"
#include "survey/PathNames.h"

namespace zelvane {

std::string_view LoadMessage(LoadOutcome outcome) {
  switch (outcome) {
    case LoadOutcome::Empty:
      return "Пустой файл!";
    case LoadOutcome::Failed:
      return "Неправильный формат файла!";
    case LoadOutcome::Loaded:
      break;
  }
  return {};
}

void SplitLogLine(SurveyTable& table, int row, std::string_view line) {
  const int columns = table.ColumnCount();
  const bool sliced = !table.Source().empty() && line.data() >= table.Source().data() &&
                      line.data() + line.size() <= table.Source().data() + table.Source().size();
  const char* p = line.data();
  const char* end = p + line.size();
  for (int column = 0; column < columns; ++column) {
    const char* sep = static_cast<const char*>(std::memchr(p, ';', end - p));
    const char* cellEnd = sep ? sep : end;
    std::string_view cell(p, cellEnd - p);
    if (!cell.empty()) {
      if (sliced) {
        table.SetSlicedCell(column, row, cell);
      } else {
        table.SetCell(column, row, cell);
      }
    }
    if (!sep) break;
    p = sep + 1;
  }
}

void ReadLogLines(SurveyTable& table, std::string bytes, LoadWatch* watch) {
  // A Ctrl-Z ends the file: nothing after it is read.
  if (const void* eof = std::memchr(bytes.data(), 0x1A, bytes.size()))
    bytes.resize(static_cast<const char*>(eof) - bytes.data());
  table.AdoptSource(std::move(bytes));
  const std::string& src = table.Source();
  const char* data = src.data();
  const std::size_t size = src.size();

  // Counting the lines first sizes the cell table once instead of growing it row by row.
  std::size_t lines = 0;
  for (std::size_t pos = 0; pos < size;) {
    const void* lf = std::memchr(data + pos, '\n', size - pos);
    ++lines;
    if (!lf) break;
    pos = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
  }
  const std::size_t stored = lines >= 4 ? lines - 1 : lines;  // line 4 is dropped
  if (stored >= static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw std::length_error("Too many lines");
  table.AllocateRows(static_cast<int>(stored));
  // Counted as the finished load counts them: the last stored line is no sample.
  if (watch) watch->dataRows = stored > 4 ? stored - 4 : 0;
  // A watcher hears of the rows in steps, often enough for a progress line.
  constexpr int kWatchStep = 4096;

  std::size_t pos = 0;
  long long lineNumber = 0;
  int row = 0;
  std::string cleaned;
  while (pos < size) {
    const void* lf = std::memchr(data + pos, '\n', size - pos);
    const std::size_t lineEnd = lf ? static_cast<const char*>(lf) - data : size;
    std::string_view line(data + pos, lineEnd - pos);
    ++lineNumber;
    if (lineNumber != 4) {
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (std::memchr(line.data(), '\r', line.size())) {
        // A carriage return inside a line is dropped from it.
        cleaned.clear();
        for (char c : line)
          if (c != '\r') cleaned += c;
        SplitLogLine(table, row, cleaned);
      } else {
        SplitLogLine(table, row, line);
      }
      ++row;
      if (watch && row % kWatchStep == 0) {
        CheckLoadStop(watch);
        // Table row 3 is data row 1.
        watch->rowsRead = std::min<std::size_t>(row > 3 ? row - 3 : 0, watch->dataRows);
      }
    }
    pos = lineEnd + 1;
  }
  table.SetRowCount(table.StoredRows() - 1);
  if (watch) watch->rowsRead = watch->dataRows.load();
}

double DegreesFromDdmm(double ddmm) {
  const double rounded = std::nearbyint(ddmm);  // ties to even in the default rounding mode
  if (!(std::fabs(rounded) < 9223372036854775808.0)) throw ConversionError("degrees");
  const std::int64_t n = static_cast<std::int64_t>(rounded);
  const std::int64_t degrees = n / 100;
  if (degrees < std::numeric_limits<std::int32_t>::min() ||
      degrees > std::numeric_limits<std::int32_t>::max())
    throw ConversionError("degrees");
  const double d = static_cast<double>(degrees);
  const double f = ddmm / 100 - d;
  return d + f / 0.6;
}

namespace {

double Lat(const SurveyTable& t, int row) { return NumberCell(t, 0, row); }
double Lon(const SurveyTable& t, int row) { return NumberCell(t, 1, row); }

}  // namespace

void ConvertCoordinates(SurveyTable& table) {
  const int last = table.RowCount() - 1;
  std::string text;
  // The fix repeats over the samples between two GPS messages: a row whose texts are those of
  // the row before shares its converted texts instead of writing them again.
  std::string previousLat, previousLon;
  bool previousConverted = false;
  for (int r = 3; r <= last; ++r) {
    const std::string_view lat = table.Cell(0, r), lon = table.Cell(1, r);
    if (r > 3 && lat == previousLat && lon == previousLon) {
      if (previousConverted) {
        table.CopyCell(0, r - 1, 0, r);
        table.CopyCell(1, r - 1, 1, r);
      }
      continue;
    }
    previousLat.assign(lat);
    previousLon.assign(lon);
    previousConverted = false;
    const double a = DegreesFromDdmm(Lat(table, r));
    const double b = DegreesFromDdmm(Lon(table, r));
    // A sample without a fix keeps its texts as read.
    if (a != 0 || b != 0) {
      text.clear();
      AppendCoordinate(text, a);
      table.SetCell(0, r, text);
      text.clear();
      AppendCoordinate(text, b);
      table.SetCell(1, r, text);
      previousConverted = true;
    }
  }
}

void FillMissingFixes(SurveyTable& table, LoadCounters* counters) {
  const int last = table.RowCount() - 1;
  // Leading gap: ends only at a row with both coordinates non-zero; without one it takes
  // the texts of the uncounted last line, as read.
  int p = 3;
  if (Lat(table, 3) == 0 && Lon(table, 3) == 0) {
    do {
      ++p;
    } while (p <= last && !(Lat(table, p) != 0 && Lon(table, p) != 0));
  }
  for (int r = 3; r < p; ++r) {
    table.CopyCell(0, p, 0, r);
    table.CopyCell(1, p, 1, r);
  }
  if (counters) counters->leadingFixesFilled += static_cast<std::size_t>(p - 3);
  // Later gaps: a row with one non-zero coordinate counts as a fix.
  if (p <= last) {
    int lastFix = p;
    for (int r = p; r <= last; ++r) {
      if (Lat(table, r) != 0 || Lon(table, r) != 0) {
        lastFix = r;
      } else {
        table.CopyCell(0, lastFix, 0, r);
        table.CopyCell(1, lastFix, 1, r);
        if (counters) ++counters->laterFixesFilled;
      }
    }
  }
}

void ReadLogHeader(SurveyTable& table, LogHeader& header) {
  header.ProfileNumber = IntegerCell(table, 0, 1);
  header.EncoderScale = NumberCell(table, 1, 1);
  const std::int32_t mode = IntegerCell(table, 2, 1);
  if (mode == 0) {
    header.Direction = DirectionMode::OneDir;
    table.SetCell(2, 1, "One dir");
  } else if (mode == 1) {
    header.Direction = DirectionMode::Reversive;
    table.SetCell(2, 1, "Reversive");
  } else {
    header.Direction = DirectionMode::OneDir;
  }
  for (int k = 0; k < kSensorCount; ++k) {
    header.Offsets[k].x = static_cast<double>(IntegerCell(table, 3 + 2 * k, 1)) / 100;
    header.Offsets[k].y = static_cast<double>(IntegerCell(table, 4 + 2 * k, 1)) / 100;
  }
}

namespace {

bool ReadingsMissing(const SurveyTable& table, ConverterVariant variant, int sensor, int row) {
  for (int c = 0; c < ComponentCount(variant); ++c)
    if (table.Cell(ReadingColumn(variant, sensor, c), row) != "0") return false;
  return true;
}

void CopyReadings(SurveyTable& table, ConverterVariant variant, int sensor, int from, int to) {
  for (int c = 0; c < ComponentCount(variant); ++c) {
    const int column = ReadingColumn(variant, sensor, c);
    table.CopyCell(column, from, column, to);
  }
}

}  // namespace

void RepairMissingReadings(SurveyTable& table, ConverterVariant variant, LoadCounters* counters) {
  const int last = table.RowCount() - 1;
  // A copy counts as a repair only when it leaves a reading that is no longer missing.
  const auto copy = [&](int sensor, int from, int to) {
    CopyReadings(table, variant, sensor, from, to);
    if (counters && !ReadingsMissing(table, variant, sensor, to)) {
      ++counters->readingsRepaired;
      ++counters->repairedBySensor[static_cast<std::size_t>(sensor)];
    }
  };
  // Forward copy: a row takes the next row as it stands, before that row is repaired.
  for (int r = 3; r <= last - 1; ++r)
    for (int k = 0; k < kSensorCount; ++k)
      if (ReadingsMissing(table, variant, k, r)) copy(k, r + 1, r);
  for (int k = 0; k < kSensorCount; ++k)
    if (ReadingsMissing(table, variant, k, last)) copy(k, last - 1, last);
}

LoadOutcome LoadSurveyBytes(std::string bytes, ConverterVariant variant, SurveyTable& table,
                            LogHeader& header, std::string* cause, LoadCounters* counters,
                            LoadWatch* watch) {
  const auto because = [cause](std::string text) {
    if (cause) *cause = std::move(text);
  };
  try {
    table.Clear();
    ReadLogLines(table, std::move(bytes), watch);
    if (table.RowCount() < 3) {
      because("fewer than 5 lines: no data line after the header");
      return LoadOutcome::Empty;
    }
    // A single line after the header lies outside the counted rows.
    if (table.RowCount() == 3) {
      because("a single data line: a log's last line is never a sample");
      return LoadOutcome::Failed;
    }
    header.LatitudeSign = table.Cell(0, 2) == "Latitude,S" ? -1 : 1;
    header.LongitudeSign = table.Cell(1, 2) == "Longitude,W" ? -1 : 1;
    CheckLoadStop(watch);
    ConvertCoordinates(table);
    CheckLoadStop(watch);
    LoadCounters counted;
    FillMissingFixes(table, &counted);
    ReadLogHeader(table, header);
    CheckLoadStop(watch);
    RepairMissingReadings(table, variant, &counted);
    if (counters) *counters = counted;
    return LoadOutcome::Loaded;
  } catch (const PlacementFailure& failure) {
    const std::string where = FileLocation(failure.Row(), failure.Column());
    because(where.empty() ? std::string(failure.what()) : where + ": " + failure.what());
    return LoadOutcome::Failed;
  } catch (const std::exception& failure) {
    because(failure.what());
    return LoadOutcome::Failed;
  }
}

LoadResult LoadSurveyLog(const std::string& path, ConverterVariant variant, SurveyTable& table,
                         LogHeader& header, std::string& currentLogName, LoadWatch* watch) {
  LoadResult result;
  table.Clear();
  // Only a regular file is a log: a FIFO or a device (/dev/zero) could block the open or feed
  // bytes without end. The open does not wait, and what it opened is looked at again.
  platform::FileStatus status;
  if (platform::StatusOfPath(path, status) == 0 && !status.isRegular && !status.isFolder) {
    result.cause = "cannot be opened: not a regular file (a FIFO, device or socket)";
    return result;
  }
  platform::File file;
  if (const int error = platform::OpenFile(path, platform::OpenMode::ReadWithoutWaiting, file);
      error != 0) {
    result.cause = "cannot be opened: " + platform::ErrorText(error);
    return result;
  }
  if (const int error = platform::StatusOfFile(file, status); error != 0) {
    result.cause = "cannot be opened: " + platform::ErrorText(error);
    return result;
  }
  if (status.isFolder) {
    result.cause = "cannot be opened: Is a directory";
    return result;
  }
  if (!status.isRegular) {
    result.cause = "cannot be opened: not a regular file (a FIFO, device or socket)";
    return result;
  }
  const std::string tooLarge =
      "larger than " + std::to_string(kLargestLogBytes) + " bytes, the most a log may hold";
  // Refused before a byte is read (the log is malformed: its file may be opened).
  result.opened = true;
  currentLogName = BareFileName(path);
  if (status.sizeBytes > kLargestLogBytes) {
    result.cause = tooLarge;
    return result;
  }
  std::string bytes;
  try {
    // Read straight into one buffer of the file's size; a file that grows meanwhile is read
    // on up to the limit and no further.
    std::size_t capacity = static_cast<std::size_t>(status.sizeBytes) + 1;
    bytes.reserve(capacity);
    platform::AdviseHugePages(bytes.data(), capacity);
    bytes.resize(capacity);
    std::size_t used = 0;
    for (;;) {
      if (used == bytes.size()) {
        if (used > kLargestLogBytes) {
          result.cause = tooLarge;
          return result;
        }
        bytes.resize(std::min<std::size_t>(bytes.size() * 2, kLargestLogBytes + 1));
      }
      int error = 0;
      const long long got = file.Read(bytes.data() + used, bytes.size() - used, error);
      if (got == 0) break;
      if (got < 0) {
        result.cause = "cannot be read: " + platform::ErrorText(error);
        return result;
      }
      used += static_cast<std::size_t>(got);
      CheckLoadStop(watch);
    }
    if (used > kLargestLogBytes) {
      result.cause = tooLarge;
      return result;
    }
    bytes.resize(used);
  } catch (const std::exception& failure) {
    result.cause = std::string("cannot be read: ") + failure.what();
    return result;
  }
  file = platform::File();
  result.shape = ShapeOfLog(bytes);
  result.outcome = LoadSurveyBytes(std::move(bytes), variant, table, header, &result.cause,
                                   &result.counters, watch);
  return result;
}

}  // namespace zelvane
