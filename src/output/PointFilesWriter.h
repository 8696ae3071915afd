#pragma once
// Writes the point files of one arrangement mode in a single pass over the readings: X and Y
// are formatted once per row and shared by the lines of every table. Each file goes to a
// temporary name beside its target and is renamed over it by Commit(), in table order.
// The bytes are written by a second thread while the next rows are formatted.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "output/BackgroundWriter.h"
#include "output/FileWriter.h"
#include "output/PointSink.h"

namespace zelvane {

class PointFilesWriter : public PointSink {
 public:
  // Creates the temporary files; throws FileWriteError when one cannot be created.
  PointFilesWriter(ConverterVariant variant, ArrangeMode mode, const std::string& folder,
                   std::string_view currentLogName);

  ConverterVariant Variant() const override { return variant_; }
  ArrangeMode Mode() const override { return mode_; }
  void Begin(const std::array<std::string, 3>& xyCaptions, std::size_t capacity) override;
  EncoderFrame& Frame() override { return frame_; }
  void PlaceGps(double x, double y, const std::int32_t* values) override;
  void PlaceEnc(std::int32_t count, int sensor, const std::int32_t* values) override;
  void Finish() override {}

  // Appends one line per table from preformatted cells ("X;Y;" shared, then the values).
  void AppendRow(std::string_view xy, const std::int32_t* values);

  // Flushes and renames every file over its target, in table order. A failure leaves the
  // files before it in place and removes the rest.
  std::vector<std::string> Commit();


 private:
  void FlushIfFull();
  void Flush(int table);

  ConverterVariant variant_;
  ArrangeMode mode_;
  int tables_;
  std::vector<std::string> paths_;
  std::vector<std::unique_ptr<ReplacingFileWriter>> files_;
  std::unique_ptr<BackgroundWriter> background_;  // declared after the files it writes
  std::array<std::string, 3> buffers_;
  std::string xy_;
  EncoderFrame frame_;
};

}  // namespace zelvane
