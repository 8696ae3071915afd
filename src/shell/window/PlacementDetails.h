#pragma once
// What the point tables leave out of the readings they hold, kept beside them while an
// arrangement fills them: each reading's log row, sensor and quality flags, a count between
// samples, and how the arrangement ended. With the tables it gives back every placed reading
// as the arrangement handed it over, so that an export made later sees the readings the
// window shows, without placing them again (a second GPS arrangement would densify the track
// once more).
//
// About two bytes a reading: the rows are kept as runs (one entry per sample, not per
// reading), the quality flags and counts between samples only once one occurs. A GPS placement
// whose maps follow another placement than its tables adds sixteen bytes a reading: the map
// position itself.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "output/PointTable.h"
#include "positioning/Arrange.h"

namespace zelvane {

class PlacementDetails : public PlacementConsumer {
 public:
  // Forgets the last arrangement (a new log was loaded).
  void Clear();
  bool Arranged() const { return arranged_; }
  // The options the last arrangement ran with (set by the window before it starts).
  void SetOptions(const ArrangeOptions& options) { pendingOptions_ = options; }
  const ArrangeOptions& Options() const { return options_; }
  const ArrangeOutcome& Outcome() const { return outcome_; }
  std::size_t Count() const { return sensors_.size(); }

  void Begin(const PlacementStart& start) override;
  void Place(const PlacedReading& reading) override;
  void Finish(const ArrangeOutcome& outcome) override;

  // Hands every reading of `tables` (filled in the same arrangement as these details) to
  // `consumer` as the arrangement did: Begin, Place for each in order, Finish. `progress`, when
  // set, is called now and then with the readings handed over so far.
  void Replay(const PointTableSet& tables, PlacementConsumer& consumer,
              const std::function<void(std::size_t done)>& progress = {}) const;

  // Turns the GPS tables' longitudes and latitudes (copied, one per reading) into the
  // positions the maps take, where those differ.
  void MapPositions(std::vector<double>& longitudes, std::vector<double>& latitudes) const;

 private:
  struct RowRun {
    std::size_t first;  // index of the first reading of this row
    std::int32_t row;
  };

  bool arranged_ = false;
  ArrangeOptions pendingOptions_;
  ArrangeOptions options_;
  ArrangeOutcome outcome_;
  ConverterVariant variant_ = ConverterVariant::ThreeComponent;
  ArrangeMode mode_ = ArrangeMode::Gps;
  std::size_t capacity_ = 0;
  std::vector<std::uint8_t> sensors_;
  std::vector<RowRun> rows_;
  std::vector<QualityFlags> quality_;                  // empty while every flag is 0
  std::vector<std::optional<Extended>> interpolated_;  // empty while none is set
  // Map longitude and latitude, signed degrees; empty while each equals the table's.
  std::vector<std::array<double, 2>> mapPositions_;
};

}  // namespace zelvane
