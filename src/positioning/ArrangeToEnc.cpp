#include "positioning/Arrange.h"
#include "positioning/SignalLevels.h"
#include "survey/CheckedArithmetic.h"
#include "survey/Extended.h"
#include "survey/NumberFormat.h"
#include "survey/NumberParsing.h"

namespace zelvane {

namespace {

// Straight placement for one-direction logs and even profiles; reversive logs drive every
// odd profile the other way, so their sensors are mirrored about the next profile's origin.
bool Mirrored(const LogHeader& header) {
  return header.Direction == DirectionMode::Reversive && header.ProfileNumber % 2 != 0;
}

}  // namespace

bool ArrangeToEnc(const SurveyTable& table, const LogHeader& header, const ArrangeOptions& options,
                  PointSink& enc) {
  const ConverterVariant variant = enc.Variant();
  const int components = ComponentCount(variant);
  const int last = table.RowCount() - 1;
  const int dataRows = last - 2;
  enc.Begin({"X,m", "Y,m", ""}, static_cast<std::size_t>(kSensorCount) * (dataRows > 0 ? dataRows : 0));
  const SignalLevels levels =
      ComputeSignalLevels(table, variant, options.levelSignals, LevelForm::Truncated);
  const bool mirrored = Mirrored(header);

  // X of every sensor and the along-track offset term, in extended precision and in the
  // order of the formulas (the offset difference is formed before it is added).
  EncoderFrame& frame = enc.Frame();
  frame.scale = header.EncoderScale;
  const Extended x11 = header.Offsets[11].x;
  const Extended y11 = header.Offsets[11].y;
  bool completed = false;
  try {
    bool frameReady = false;
    std::int32_t values[3];
    for (int r = 3; r <= last; ++r) {
      for (int k = 0; k < kSensorCount; ++k) {
        bool complete = true;
        for (int c = 0; c < components; ++c)
          if (table.Cell(ReadingColumn(variant, k, c), r).empty()) complete = false;
        if (!complete) continue;
        const std::int32_t count = ParseInteger(table.Cell(2, r));
        if (!frameReady) {
          // P + 1 is checked where the first reading is placed, as the formula runs there.
          const std::int32_t next = mirrored ? CheckedAdd(header.ProfileNumber, 1) : 0;
          for (int s = 0; s < kSensorCount; ++s) {
            const Extended xs = header.Offsets[s].x;
            const Extended ys = header.Offsets[s].y;
            Extended x;
            if (mirrored) {
              x = -xs + static_cast<Extended>(next) * x11;
              frame.yOffset[s] = ys - y11;
            } else {
              x = static_cast<Extended>(header.ProfileNumber) * x11 + xs;
              frame.yOffset[s] = y11 - ys;
            }
            frame.xText[s] = FormatGeneral(x);
          }
          frameReady = true;
        }
        for (int c = 0; c < components; ++c)
          values[c] =
              CheckedSub(ParseInteger(table.Cell(ReadingColumn(variant, k, c), r)), levels[k][c]);
        enc.PlaceEnc(count, k, values);
      }
    }
    completed = true;
  } catch (const FileWriteError&) {
    throw;  // an output that cannot be written is not a placement failure
  } catch (const std::exception&) {
    // The placement ends silently at the failing reading.
  }
  enc.Finish();
  return completed;
}

}  // namespace zelvane
