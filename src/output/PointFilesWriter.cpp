#include "output/PointFilesWriter.h"

#include <stdexcept>

#include "output/PointFileFormat.h"
#include "survey/PathNames.h"

namespace zelvane {

namespace {
// Bytes gathered per file before they go to the background writer. With two files per
// arrangement, both arrangements at once and a queue of them in flight, a quarter megabyte
// keeps the writes large while the buffers stay a few megabytes in all.
constexpr std::size_t kPointFlushBytes = std::size_t{256} << 10;
}  // namespace

PointFilesWriter::PointFilesWriter(ConverterVariant variant, ArrangeMode mode,
                                   const std::string& folder, std::string_view currentLogName)
    : variant_(variant), mode_(mode), tables_(ComponentCount(variant)) {
  for (int t = 0; t < tables_; ++t) {
    paths_.push_back(JoinPath(folder, PointFileName(variant, mode, t, currentLogName)));
    files_.push_back(std::make_unique<ReplacingFileWriter>(paths_.back()));
    buffers_[t].reserve(kPointFlushBytes + 4096);
  }
  std::vector<LineSink*> sinks;
  for (auto& file : files_) sinks.push_back(file.get());
  background_ = std::make_unique<BackgroundWriter>(std::move(sinks));
}

void PointFilesWriter::Begin(const PlacementStart& start) {
  if (start.variant != variant_ || start.mode != mode_)
    throw std::logic_error("point files given the readings of another variant or mode");
  if (start.encoderFrame) frame_ = *start.encoderFrame;
  for (int t = 0; t < tables_; ++t)
    AppendCaptionLine(buffers_[t], start.xCaption, start.yCaption, QuantityCaption(variant_, t));
}

void PointFilesWriter::Place(const PlacedReading& reading) {
  xy_.clear();
  if (mode_ == ArrangeMode::Gps) {
    AppendGpsXY(xy_, reading.longitude, reading.latitude);
  } else {
    AppendEncoderXY(xy_, frame_, reading.EncoderPosition(), reading.sensor);
  }
  char line[256];
  if (xy_.size() + kValueAndLineEndMost <= sizeof line) {
    for (int t = 0; t < tables_; ++t) {
      const char* end = WriteDataLine(line, xy_, reading.values[t]);
      buffers_[t].append(line, static_cast<std::size_t>(end - line));
    }
  } else {
    // Far outside any survey area the coordinate texts grow long.
    for (int t = 0; t < tables_; ++t) {
      buffers_[t] += xy_;
      AppendValueAndLineEnd(buffers_[t], reading.values[t]);
    }
  }
  FlushIfFull();
}

void PointFilesWriter::Flush(int table) {
  if (buffers_[table].empty()) return;
  background_->Write(table, buffers_[table]);
  buffers_[table].reserve(kPointFlushBytes + 4096);
}

void PointFilesWriter::FlushIfFull() {
  if (buffers_[0].size() < kPointFlushBytes) return;
  for (int t = 0; t < tables_; ++t) Flush(t);
}

std::vector<std::string> PointFilesWriter::Commit() {
  for (int t = 0; t < tables_; ++t) Flush(t);
  background_->Drain();
  background_.reset();
  std::vector<std::string> written;
  for (int t = 0; t < tables_; ++t) {
    files_[t]->Commit();
    written.push_back(paths_[t]);
  }
  return written;
}

}  // namespace zelvane
