#pragma once
// Writes the point files of one arrangement mode while the readings are placed, as a
// consumer of the placement: X and Y are formatted once per reading and shared by the lines
// of every table. Each file goes to a temporary name beside its target and is renamed over
// it by Commit(), in table order. The bytes are written by a second thread while the next
// readings are formatted.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output/BackgroundWriter.h"
#include "output/FileWriter.h"
#include "positioning/PlacementConsumer.h"

namespace zelvane {

class PointFilesWriter : public PlacementConsumer {
 public:
  // Creates the temporary files; throws FileWriteError when one cannot be created.
  PointFilesWriter(ConverterVariant variant, ArrangeMode mode, const std::string& folder,
                   std::string_view currentLogName);

  // The readings of another variant or mode are a logic error.
  void Begin(const PlacementStart& start) override;
  void Place(const PlacedReading& reading) override;
  void Finish(const ArrangeOutcome&) override {}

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
