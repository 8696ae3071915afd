#include <optional>

#include "positioning/Arrange.h"
#include "positioning/EncoderFrame.h"
#include "positioning/LevelledReading.h"
#include "positioning/LoadedReadingQuality.h"
#include "positioning/SignalLevels.h"
#include "survey/CellNumbers.h"
#include "survey/CheckedArithmetic.h"
#include "survey/Extended.h"
#include "survey/NumberFormat.h"

namespace zelvane {

ArrangeOutcome ArrangeToEnc(const SurveyTable& table, const LogHeader& header,
                            ConverterVariant variant, const ArrangeOptions& options,
                            PlacementConsumer& enc) {
  if (options.processing)
    return options.processing->ArrangeToEnc(table, header, variant, options, enc);
  const int last = table.RowCount() - 1;
  const int dataRows = last - 2;
  const std::optional<EncoderFrame> frame = EncoderFrameOfLog(header);
  PlacementStart start;
  start.variant = variant;
  start.mode = ArrangeMode::Enc;
  start.xCaption = "X,m";
  start.yCaption = "Y,m";
  start.capacity = static_cast<std::size_t>(kSensorCount) * (dataRows > 0 ? dataRows : 0);
  start.encoderFrame = frame ? &*frame : nullptr;
  enc.Begin(start);
  // Outside the guard: a failure while the levels are formed ends the command.
  LevelledReadings readings(table, variant, options.readings, options.reader);
  const SignalLevels levels = readings.Levels(options.levelSignals, LevelForm::Truncated);

  ArrangeOutcome outcome;
  PlacedReading reading;
  reading.mode = ArrangeMode::Enc;
  reading.componentCount = ComponentCount(variant);
  try {
    for (int r = 3; r <= last; ++r) {
      bool countRead = false;  // the count is read where the row's first reading is placed
      for (int k = 0; k < kSensorCount; ++k) {
        if (!readings.Complete(k, r)) continue;
        if (!countRead) {
          reading.encoderCount = IntegerCell(table, 2, r);
          countRead = true;
        }
        // The mirrored form's P + 1 is checked where the first reading is placed, as the
        // formula runs there.
        if (!frame) throw OverflowError(r);
        readings.Read(k, r, levels, reading.values.data());
        reading.row = r;
        reading.sensor = k;
        reading.quality = LoadedReadingQuality(table, variant, k, r);
        enc.Place(reading);
        ++outcome.placed;
      }
    }
  } catch (const PlacementFailure& failure) {
    // The placement ends quietly at the failing reading.
    outcome.stop = StopOf(failure);
  }
  enc.Finish(outcome);
  return outcome;
}

}  // namespace zelvane
