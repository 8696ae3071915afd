/*
 * Turns the text cells of a log's table into integers and one state byte per sensor and sample,
 * which the later steps read and change. The constructor fills both arrays, each half of the
 * sensors writing only its own slots. A reading's numbers count only where its state says
 * readable. LeaveOutUnrepaired adds a mark that takes readings out of what SeriesSamples returns
 * from then on, so it has to run before a series is collected.
 */
#include "processing/LogReadings.h"

#include <algorithm>

#include "positioning/LevelledReading.h"
#include "positioning/LoadedReadingQuality.h"
#include "positioning/ReadingColumns.h"
#include "processing/SensorHalves.h"
#include "survey/NumberParsing.h"

namespace zelvane {

LogReadings::LogReadings(const SurveyTable& table, ConverterVariant variant)
    : samples_(table.RowCount() > 3 ? table.RowCount() - 3 : 0),
      components_(ComponentCount(variant)),
      state_(static_cast<std::size_t>(samples_) * kSensorCount),
      values_(static_cast<std::size_t>(samples_) * kSensorCount * components_) {
  // Each sensor's readings fill slots of their own, so the two halves are read side by side.
  ForEachSensorHalf([&](int firstSensor, int endSensor) {
    // Unreadable readings stay zero and unmarked.
    std::fill(state_.begin() + Slot(0, firstSensor), state_.begin() + Slot(0, endSensor), 0);
    // The allocator leaves new elements uninitialised, so without this fill the skipped readings
    // would hold arbitrary numbers.
    std::fill(values_.begin() + ValueSlot(0, firstSensor, 0),
              values_.begin() + ValueSlot(0, endSensor, 0), 0);
    for (int i = 0; i < samples_; ++i) {
      const int row = i + 3;
      for (int k = firstSensor; k < endSensor; ++k) {
        std::string_view cells[3];
        bool complete = true;
        for (int c = 0; c < components_; ++c) {
          cells[c] = table.Cell(ReadingColumn(variant, k, c), row);
          complete = complete && !cells[c].empty();
        }
        // One empty cell drops the whole reading: its state stays 0, neither complete nor
        // readable.
        if (!complete) continue;
        std::uint8_t state = kComplete | kReadable;
        bool allZero = true;
        for (int c = 0; c < components_; ++c) {
          const auto value = ReadingOf(cells[c]);
          if (!value) {
            // The reading stays complete but not readable. Components before the bad cell are
            // already stored, so callers must check the state before using a value.
            state &= static_cast<std::uint8_t>(~kReadable);
            allZero = false;
            break;
          }
          SetValue(i, k, c, *value);
          allZero = allZero && *value == 0;
        }
        // Only a reading of zeros can be one the repair left as "0".
        // A copy of "0" onto "0" mended nothing: such a reading is unrepaired only.
        if (allZero && ReadingUnrepaired(table, variant, k, row))
          state |= kUnrepaired;
        else if (ReadingRepairedByCopy(table, variant, k, row))
          state |= kRepaired;
        state_[Slot(i, k)] = state;
      }
    }
  });
}

std::vector<int> LogReadings::SeriesSamples(int sensor, int first, int end) const {
  std::vector<int> samples;
  samples.reserve(static_cast<std::size_t>(end > first ? end - first : 0));
  for (int i = first; i < end; ++i)
    if (InSeries(i, sensor)) samples.push_back(i);
  return samples;
}

std::vector<std::size_t> LogReadings::LeaveOutUnrepaired() {
  std::vector<std::size_t> counts(kSensorCount, 0);
  for (int k = 0; k < kSensorCount; ++k)
    for (int i = 0; i < samples_; ++i)
      if (State(i, k) & kUnrepaired) {
        // The unrepaired bit stays set beside the new one, so later steps can still tell why the
        // reading is out.
        Mark(i, k, kLeftOut);
        ++counts[k];
      }
  return counts;
}

}  // namespace zelvane
