#pragma once
// Placed readings binned into survey grids while they are placed: one SurveyGrid per point
// table of the arrangement (value c of a reading goes to grid c). Encoder readings lie at X of
// their sensor and Y(count, sensor) of the log's EncoderFrame; GPS readings at their longitude
// and latitude projected through a CoordinateTransform. The grids outlive the arrangements, so
// one consumer gathers every log of a folder run.
//
// Beside the grids it keeps where the unrepaired readings lie (a gap the loading repair could
// not mend, every cell "0"), for the maps to mark: readings flagged so, readings the run left
// out, and, when it watches the log's table, placed readings whose cells read "0".

#include <cstdint>
#include <optional>
#include <vector>

#include "mapping/CellCentroids.h"
#include "mapping/CoordinateTransform.h"
#include "mapping/SurveyGrid.h"
#include "mapping/ZeroReadings.h"
#include "positioning/PlacementConsumer.h"

namespace zelvane {

class SurveyGridConsumer : public PlacementConsumer {
 public:
  // Encoder readings: no transform. GPS readings: `transform` (not owned) must outlive the
  // consumer. Refuses settings a SurveyGrid refuses (GridOptionError).
  SurveyGridConsumer(ConverterVariant variant, ArrangeMode mode, const GridSettings& settings,
                     CoordinateTransform* transform = nullptr);

  // Readings of another variant or mode, or GPS readings without a transform, are a logic
  // error.
  void Begin(const PlacementStart& start) override;
  void Place(const PlacedReading& reading) override;
  // After the first log that placed readings, the run's grids may grow at once (ExpectLogs).
  void Finish(const ArrangeOutcome&) override;
  void LeftOut(const PlacedReading& reading) override;

  // The readings of the log about to be placed whose cells all read "0" (null: none): the
  // unrepaired readings of an arrangement that does not flag them. They must outlive the
  // placement.
  void WatchRepairsOf(const ZeroReadings* zeros) { zeros_ = zeros; }
  // Where the unrepaired readings lie, metres of the grids' frame, in the order placed.
  const std::vector<MetricPoint>& Unrepaired() const { return unrepaired_; }

  // Tiles one grid may hold. Past them, a grid of the user's cell is no longer fed: it will be
  // refused, and feeding it on would only spend memory (a cell of a micrometre gives each
  // reading a tile of its own). With a cell drawn from the sensor spacing, the grids are
  // coarsened to cells kGrowthFactor times as wide while the readings stream (sums added
  // exactly): their extent passes the budget already, so the finished grid would be coarsened
  // in any case, and the tiles of
  // a survey day would otherwise hold gigabytes.
  static constexpr std::size_t kMaxTiles = kGridCellBudget / 4096 + 1;
  // Four rather than two: each coarsening passes over every cell held, so fewer steps.
  static constexpr std::int64_t kGrowthFactor = 4;

  // A run of `logs` logs (a folder run) whose grids gather them all. With a cell drawn from the
  // sensor spacing, the first log that places readings then stands for the rest: when `logs`
  // logs covering as much ground as it would pass the cell budget, the grids grow
  // kGrowthFactor-fold at once (as often as the estimate asks), rather than binning a quarter
  // of a survey day into fine cells only to coarsen them when the tiles run out. A coarse cell
  // is then about the sensor spacing, so the first log's coarse cells cover its swath with few
  // holes (SwathCells closes single-cell ones) and its ground is not underestimated. Logs that go
  // over the same ground again give a cell coarser than the run needed, still about the sensor
  // spacing, and a 1200-pixel picture of a survey that size shows no finer.
  void ExpectLogs(std::size_t logs) { expectedLogs_ = logs; }
  // Whether the cell grew on the first log's estimate (GrownForRun) rather than on the tiles.
  bool GrownForRun() const { return grownForRun_; }
  std::size_t ExpectedLogs() const { return expectedLogs_; }

  ArrangeMode Mode() const { return mode_; }
  // The cell the grids bin into now, metres (grown from the settings' cell by coarsening).
  double CellM() const { return grids_.empty() ? settings_.cellM : grids_[0].Settings().cellM; }
  // One grid per point table, in table order.
  const std::vector<SurveyGrid>& Grids() const { return grids_; }
  // Where the readings of each cell lie on average, for the surface gridder (null with the
  // mean gridder, which does not need them).
  const CellCentroids* Centroids() const { return centroids_ ? &*centroids_ : nullptr; }
  // Empties the grids and the unrepaired places (the next log's own maps), keeping the
  // settings and the run's expected logs.
  void Clear();

 private:
  void GrowForRun();
  // Every grid and the centroids into cells kGrowthFactor times as wide.
  void Coarsen();

  // Inlined: it runs for every reading, and its call cost 7 % of the binning's instructions.
  [[gnu::always_inline]] inline MetricPoint PositionOf(const PlacedReading& reading);
  bool ReadsZeroInEveryCell(const PlacedReading& reading) const;
  void KeepUnrepaired(const MetricPoint& at);

  ConverterVariant variant_;
  ArrangeMode mode_;
  GridSettings settings_;
  CoordinateTransform* transform_;
  std::vector<SurveyGrid> grids_;
  std::optional<CellCentroids> centroids_;  // coarsened with the grids
  // X of each sensor and the Y formula of the log being placed, encoder readings only.
  std::optional<EncoderFrame> frame_;
  // The along-track term of the last whole count placed (see PositionOf).
  bool alongKnown_ = false;
  std::int32_t alongCount_ = 0;
  Extended along_ = 0;
  bool full_ = false;  // a grid of the user's cell passed kMaxTiles
  std::size_t expectedLogs_ = 1;
  std::size_t logsFinished_ = 0;  // arrangements finished since the grids were cleared
  bool estimated_ = false;        // the first log with readings has been looked at
  bool grownForRun_ = false;
  double sensorX_[kSensorCount] = {};
  const ZeroReadings* zeros_ = nullptr;
  std::vector<MetricPoint> unrepaired_;
};

}  // namespace zelvane
