/*
 * Gathers the coverage of a whole run in two consumers, one per arrangement mode, which are
 * created at the first log and kept for the later ones. LogLoaded comes first for each log and
 * drops the zero readings of the log before. Consumer then finds those of the current table on
 * first request, and Compute reads what the maps hold so far.
 */
#include "geo/CoverageRun.h"

#include <algorithm>
#include <stdexcept>

#include "geo/CrsError.h"
#include "geo/RunProjection.h"

namespace zelvane {

double DefaultCoverageTolerance(const LogHeader& header) {
  double lateral[kSensorCount];
  for (int s = 0; s < kSensorCount; ++s) lateral[s] = header.Offsets[s].x;
  return MedianLateralSpacing(lateral).value_or(kFallbackCoverageToleranceM);
}

CoverageRun::CoverageRun(ConverterVariant variant, CoverageRunOptions options)
    : variant_(variant), options_(options) {}

void CoverageRun::LogLoaded(const SurveyTable& table, const LogHeader& header) {
  if (!Started()) Start(table, header);
  table_ = &table;
  // Both consumers hold a pointer into zeros_, so they must let go of it before the reset.
  gps_->WatchRepairsOf(nullptr);
  enc_->WatchRepairsOf(nullptr);
  zeros_.reset();
}

void CoverageRun::Start(const SurveyTable& table, const LogHeader& header) {
  double lateral[kSensorCount];
  for (int s = 0; s < kSensorCount; ++s) lateral[s] = header.Offsets[s].x;
  settings_.toleranceM = options_.toleranceM.value_or(DefaultCoverageTolerance(header));
  // A cart whose sensors give no swath still has its readings' tolerance around each track.
  settings_.outlineRadiusM =
      kOutlineSwathWidths * std::max(SwathWidth(lateral), 4 * settings_.toleranceM);
  // A CrsError does not end the run: its message is kept, transform_ stays null and Compute gives
  // nothing for GPS, while encoder coverage goes on.
  try {
    transform_ = std::make_unique<ProjectedTransform>(
        Projection(ResolveCrsOfFirstLog(options_.crs, table, header).epsg));
  } catch (const CrsError& e) {
    projectionError_ = e.what();
  }
  CoordinateTransform* gpsTransform =
      transform_ ? static_cast<CoordinateTransform*>(transform_.get()) : &NoProjection();
  gps_ = std::make_unique<CoverageConsumer>(ArrangeMode::Gps, settings_, gpsTransform);
  enc_ = std::make_unique<CoverageConsumer>(ArrangeMode::Enc, settings_);
}

PlacementConsumer& CoverageRun::Consumer(ArrangeMode mode) {
  if (!Started()) throw std::logic_error("coverage used before the first log was loaded");
  // Found once per log and shared by both modes; table_ must still be alive here.
  if (!zeros_) {
    zeros_ = ZeroReadings::Of(*table_, variant_);
    gps_->WatchRepairsOf(&*zeros_);
    enc_->WatchRepairsOf(&*zeros_);
  }
  return mode == ArrangeMode::Gps ? *gps_ : *enc_;
}

std::optional<CoverageResult> CoverageRun::Compute(ArrangeMode mode) const {
  if (!Started()) return std::nullopt;
  if (mode == ArrangeMode::Gps && !transform_) return std::nullopt;
  return (mode == ArrangeMode::Gps ? gps_ : enc_)->Map().Compute();
}

std::optional<int> CoverageRun::Epsg() const {
  if (!transform_) return std::nullopt;
  return transform_->Exact().EpsgCode();
}

}  // namespace zelvane
