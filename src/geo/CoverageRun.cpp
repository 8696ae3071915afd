#include "geo/CoverageRun.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "geo/CrsError.h"
#include "geo/TrackExtent.h"

namespace zelvane {

namespace {

// GPS readings of a run whose CRS could not be fixed: not marked.
class NoProjection : public CoordinateTransform {
 public:
  MetricPoint Forward(double, double) override {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return MetricPoint{nan, nan};
  }
};

NoProjection noProjection;

}  // namespace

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
  try {
    int epsg = options_.crs.epsg;
    if (options_.crs.kind == CrsChoice::Kind::Utm) {
      const std::optional<LonLatExtent> track = TrackExtentOfLog(table, header);
      if (!track) throw CrsError("the first log has no GPS position to choose a UTM zone from");
      epsg = ResolveCrs(options_.crs, *track).epsg;
    }
    transform_ = std::make_unique<ProjectedTransform>(Projection(epsg));
  } catch (const CrsError& e) {
    projectionError_ = e.what();
  }
  CoordinateTransform* gpsTransform =
      transform_ ? static_cast<CoordinateTransform*>(transform_.get()) : &noProjection;
  gps_ = std::make_unique<CoverageConsumer>(ArrangeMode::Gps, settings_, gpsTransform);
  enc_ = std::make_unique<CoverageConsumer>(ArrangeMode::Enc, settings_);
}

PlacementConsumer& CoverageRun::Consumer(ArrangeMode mode) {
  if (!Started()) throw std::logic_error("coverage used before the first log was loaded");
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
