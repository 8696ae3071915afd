#include "output/PointFilesWriter.h"

#include "output/PointFiles.h"
#include "survey/NumberFormat.h"

namespace zelvane {

namespace {
constexpr std::size_t kFlushAt = std::size_t{1} << 20;
}

PointFilesWriter::PointFilesWriter(ConverterVariant variant, ArrangeMode mode,
                                   const std::string& folder, std::string_view currentLogName)
    : variant_(variant), mode_(mode), tables_(ComponentCount(variant)) {
  for (int t = 0; t < tables_; ++t) {
    paths_.push_back(JoinPath(folder, PointFileName(variant, mode, t, currentLogName)));
    files_.push_back(std::make_unique<ReplacingFileWriter>(paths_.back()));
    buffers_[t].reserve(kFlushAt + 4096);
  }
  std::vector<LineSink*> sinks;
  for (auto& file : files_) sinks.push_back(file.get());
  background_ = std::make_unique<BackgroundWriter>(std::move(sinks));
}

void PointFilesWriter::Begin(const std::array<std::string, 3>& xyCaptions, std::size_t) {
  for (int t = 0; t < tables_; ++t) {
    std::string& b = buffers_[t];
    b += xyCaptions[0];
    b += ';';
    b += xyCaptions[1];
    b += ';';
    b += QuantityCaption(variant_, t);
    b += ";\r\n";
  }
}

void PointFilesWriter::AppendRow(std::string_view xy, const std::int32_t* values) {
  for (int t = 0; t < tables_; ++t) {
    std::string& b = buffers_[t];
    b += xy;
    AppendInteger(b, values[t]);
    b += ";\r\n";
  }
  FlushIfFull();
}

void PointFilesWriter::PlaceGps(double x, double y, const std::int32_t* values) {
  xy_.clear();
  AppendCoordinate(xy_, x);
  xy_ += ';';
  AppendCoordinate(xy_, y);
  xy_ += ';';
  AppendRow(xy_, values);
}

void PointFilesWriter::PlaceEnc(std::int32_t count, int sensor, const std::int32_t* values) {
  xy_.assign(frame_.xText[sensor]);
  xy_ += ';';
  AppendGeneral(xy_, frame_.Y(count, sensor));
  xy_ += ';';
  AppendRow(xy_, values);
}

void PointFilesWriter::Flush(int table) {
  if (buffers_[table].empty()) return;
  background_->Write(table, buffers_[table]);
  buffers_[table].reserve(kFlushAt + 4096);
}

void PointFilesWriter::FlushIfFull() {
  if (buffers_[0].size() < kFlushAt) return;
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
