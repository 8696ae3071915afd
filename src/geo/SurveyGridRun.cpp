/*
 * Owns a run's two grid consumers, one per arrangement mode, and the projection the GPS one uses.
 * The first LogLoaded goes through Start, which fixes the settings, tries for a projection and
 * creates both consumers; later calls just switch to the new log's table. LogLoaded must therefore
 * come before Consumer and Grids, which otherwise throw std::logic_error.
 */
#include "geo/SurveyGridRun.h"

#include <stdexcept>

#include "geo/CrsError.h"
#include "geo/RunProjection.h"
#include "mapping/SurfaceGridder.h"
#include "positioning/SampleSpacing.h"

namespace zelvane {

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
  // Reset after both consumers have dropped their pointers, which lead into zeros_.
  zeros_.reset();
}

void SurveyGridRun::Start(const SurveyTable& table, const LogHeader& header) {
  double lateral[kSensorCount];
  for (int s = 0; s < kSensorCount; ++s) lateral[s] = header.Offsets[s].x;
  settings_ = ResolveGridSettings(options_.grid, lateral, AlongTrackSpacing(table, header),
                                  RegisteredSurfaceInterpolator() != nullptr);

  try {
    ResolvedCrs resolved = ResolveCrsOfFirstLog(options_.crs, table, header);
    if (!resolved.note.empty()) notes_.push_back(std::move(resolved.note));
    transform_ = std::make_unique<ProjectedTransform>(Projection(resolved.epsg));
  } catch (const CrsError& e) {
    // A CRS failure does not stop the run: transform_ stays null, the GPS consumer gets
    // NoProjection, and Epsg and CrsName come back empty.
    projectionError_ = e.what();
  }
  CoordinateTransform* gpsTransform =
      transform_ ? static_cast<CoordinateTransform*>(transform_.get()) : &NoProjection();
  gps_ = std::make_unique<SurveyGridConsumer>(variant_, ArrangeMode::Gps, settings_, gpsTransform);
  enc_ = std::make_unique<SurveyGridConsumer>(variant_, ArrangeMode::Enc, settings_);
  // Passes on a count given before the consumers existed, when ExpectLogs could do no more than
  // store it.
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
  // Runs once per log, at the first request for either mode. Both consumers are told together, so
  // the order in which the modes are asked for does not matter.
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
  // The swap leaves notes_ empty, so a second call does not repeat a note.
  notes.swap(notes_);
  return notes;
}

}  // namespace zelvane
