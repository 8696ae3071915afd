#include "geo/SurveyGridRun.h"

#include <limits>
#include <stdexcept>

#include "geo/CrsError.h"
#include "geo/TrackExtent.h"
#include "mapping/SurfaceGridder.h"
#include "positioning/SampleSpacing.h"

namespace zelvane {

namespace {

// GPS readings of a run whose CRS could not be fixed: ignored by the grids, and counted.
class NoProjection : public CoordinateTransform {
 public:
  MetricPoint Forward(double, double) override {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return MetricPoint{nan, nan};
  }
};

}  // namespace

SurveyGridRun::SurveyGridRun(ConverterVariant variant, SurveyGridRunOptions options)
    : variant_(variant), options_(options) {
  CheckGridOptions(options_.grid);
}

void SurveyGridRun::LogLoaded(const SurveyTable& table, const LogHeader& header) {
  if (!Started()) Start(table, header);
  table_ = &table;
  // Found when the grids are first asked for this log (Consumer).
  gps_->WatchRepairsOf(nullptr);
  enc_->WatchRepairsOf(nullptr);
  zeros_.reset();
}

void SurveyGridRun::Start(const SurveyTable& table, const LogHeader& header) {
  double lateral[kSensorCount];
  for (int s = 0; s < kSensorCount; ++s) lateral[s] = header.Offsets[s].x;
  settings_ = ResolveGridSettings(options_.grid, lateral, AlongTrackSpacing(table, header),
                                  RegisteredSurfaceInterpolator() != nullptr);

  try {
    int epsg = options_.crs.epsg;
    if (options_.crs.kind == CrsChoice::Kind::Utm) {
      const std::optional<LonLatExtent> track = TrackExtentOfLog(table, header);
      if (!track) throw CrsError("the first log has no GPS position to choose a UTM zone from");
      ResolvedCrs resolved = ResolveCrs(options_.crs, *track);
      epsg = resolved.epsg;
      if (!resolved.note.empty()) notes_.push_back(std::move(resolved.note));
    }
    transform_ = std::make_unique<ProjectedTransform>(Projection(epsg));
  } catch (const CrsError& e) {
    projectionError_ = e.what();
    noProjection_ = std::make_unique<NoProjection>();
  }
  CoordinateTransform* gpsTransform =
      transform_ ? static_cast<CoordinateTransform*>(transform_.get()) : noProjection_.get();
  gps_ = std::make_unique<SurveyGridConsumer>(variant_, ArrangeMode::Gps, settings_, gpsTransform);
  enc_ = std::make_unique<SurveyGridConsumer>(variant_, ArrangeMode::Enc, settings_);
  ExpectLogs(expectedLogs_);
}

void SurveyGridRun::ExpectLogs(std::size_t logs) {
  expectedLogs_ = logs;
  if (!Started()) return;
  gps_->ExpectLogs(logs);
  enc_->ExpectLogs(logs);
}

PlacementConsumer& SurveyGridRun::Consumer(ArrangeMode mode) {
  if (!Started()) throw std::logic_error("survey grids used before the first log was loaded");
  if (!zeros_) {
    zeros_ = ZeroReadings::Of(*table_, variant_);
    gps_->WatchRepairsOf(&*zeros_);
    enc_->WatchRepairsOf(&*zeros_);
  }
  return mode == ArrangeMode::Gps ? *gps_ : *enc_;
}

const SurveyGridConsumer& SurveyGridRun::Grids(ArrangeMode mode) const {
  if (!Started()) throw std::logic_error("survey grids used before the first log was loaded");
  return mode == ArrangeMode::Gps ? *gps_ : *enc_;
}

void SurveyGridRun::ClearGrids() {
  if (!Started()) return;
  gps_->Clear();
  enc_->Clear();
}

std::optional<int> SurveyGridRun::Epsg() const {
  if (!transform_) return std::nullopt;
  return transform_->Exact().EpsgCode();
}

std::string SurveyGridRun::CrsName() const {
  return transform_ ? transform_->Exact().Name() : std::string();
}

std::vector<std::string> SurveyGridRun::TakeNotes() {
  std::vector<std::string> notes;
  notes.swap(notes_);
  return notes;
}

}  // namespace zelvane
