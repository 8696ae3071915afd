// Arbitrary bytes as a survey log of either variant: load, both arrangements with every
// combination of the options, and the point files written into memory. Every input must end
// as loaded, empty or failed, and the tables must keep their shape.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "output/PointFiles.h"
#include "output/PointTable.h"
#include "positioning/Arrange.h"
#include "survey/LoadSurveyLog.h"

namespace {

using namespace zelvane;

class CountingSink : public LineSink {
 public:
  void Write(std::string_view bytes) override {
    for (char c : bytes) lines += c == '\n';
  }
  std::size_t lines = 0;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

void Convert(const std::string& bytes, ConverterVariant variant, ArrangeOptions options) {
  SurveyTable table(CellsPerLine(variant));
  LogHeader header;
  const LoadOutcome outcome = LoadSurveyBytes(bytes, variant, table, header);
  if (outcome != LoadOutcome::Loaded) return;
  Check(table.RowCount() >= 4);
  PointTableSet gps(variant, ArrangeMode::Gps), enc(variant, ArrangeMode::Enc);
  ArrangeToGps(table, header, variant, options, gps);
  ArrangeToEnc(table, header, variant, options, enc);
  for (const PointTableSet* set : {&gps, &enc}) {
    Check(set->RowCount() == set->PlacedCount() + 1);
    Check(set->PlacedCount() <= static_cast<std::size_t>(12) * (table.RowCount() - 3));
    for (int t = 0; t < set->TableCount(); ++t) {
      CountingSink sink;
      WriteTableLines(*set, t, sink);
      Check(sink.lines == set->RowCount());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    SurveyTable table(39);
    LogHeader header;
    Check(LoadSurveyBytes({}, ConverterVariant::ThreeComponent, table, header) ==
          LoadOutcome::Empty);
    return 0;
  }
  // The first byte picks the variant and the options; the rest is the log.
  const std::uint8_t selector = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const ConverterVariant variant =
      (selector & 1) ? ConverterVariant::Gradiometer : ConverterVariant::ThreeComponent;
  Convert(bytes, variant, {(selector & 2) != 0, (selector & 4) != 0});
  return 0;
}
