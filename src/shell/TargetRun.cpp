/*
 * Gathers placed readings across the logs of a run, separately for each arrangement mode, and
 * searches them for targets at the end. For each log, LogLoaded comes first and Consumer then
 * hands out the object to place into; Finish follows the last log, and RowsOf reads the lists it
 * made. The first log fixes the cell size and the projection for the whole run.
 */
#include "shell/TargetRun.h"

#include <algorithm>
#include <thread>

#include "geo/CrsChoice.h"
#include "geo/CrsError.h"
#include "geo/RunProjection.h"
#include "mapping/GridOptions.h"

namespace zelvane {
namespace {

constexpr double kLeastPickCellM = 0.1, kMostPickCellM = 0.25, kFallbackPickCellM = 0.15;

}  // namespace

double TargetPickCell(const LogHeader& header) {
  double lateral[kSensorCount];
  for (int s = 0; s < kSensorCount; ++s) lateral[s] = header.Offsets[s].x;
  const std::optional<double> spacing = MedianLateralSpacing(lateral);
  if (!spacing) return kFallbackPickCellM;
  return std::clamp(*spacing / 2, kLeastPickCellM, kMostPickCellM);
}

TargetRun::TargetRun(TargetRunSettings settings) : settings_(std::move(settings)) {}

void TargetRun::LogLoaded(const SurveyTable& table, const LogHeader& header) {
  // enc_ is created last in this block, so a non-null enc_ tells every method that both consumers
  // exist.
  if (enc_ == nullptr) {
    cellM_ = TargetPickCell(header);
    try {
      transform_ = std::make_unique<ProjectedTransform>(
          Projection(ResolveCrsOfFirstLog(ParseCrsChoice(settings_.crs), table, header).epsg));
    } catch (const CrsError& e) {
      // A failed projection does not end the run. The message is kept, GPS readings are taken
      // unprojected, and Finish skips the GPS targets but still finds the encoder ones.
      projectionError_ = e.what();
    }
    CoordinateTransform* gps =
        transform_ ? static_cast<CoordinateTransform*>(transform_.get()) : &NoProjection();
    gps_ = std::make_unique<targets::TargetReadings>(ArrangeMode::Gps, gps);
    enc_ = std::make_unique<targets::TargetReadings>(ArrangeMode::Enc);
  }
  // Only the address is kept, so the table must stay alive and hold this log until its
  // arrangements are done. The zero readings belong to the previous log, hence they are dropped
  // and both consumers detached from them.
  table_ = &table;
  zeros_.reset();
  gps_->WatchRepairsOf(nullptr);
  enc_->WatchRepairsOf(nullptr);
}

PlacementConsumer* TargetRun::Consumer(ArrangeMode mode) {
  if (enc_ == nullptr) return nullptr;
  // Found once per log, on the first arrangement that asks.
  if (!zeros_) {
    zeros_ = ZeroReadings::Of(*table_, settings_.variant);
    gps_->WatchRepairsOf(&*zeros_);
    enc_->WatchRepairsOf(&*zeros_);
  }
  return mode == ArrangeMode::Gps ? static_cast<PlacementConsumer*>(gps_.get()) : enc_.get();
}

void TargetRun::Finish(std::optional<double> encoderAzimuthDeg) {
  if (enc_ == nullptr) return;
  targets::DigListSettings settings;
  settings.variant = settings_.variant;
  settings.cellM = cellM_;
  settings.field = settings_.field;
  settings.gradientBaselineM = settings_.gradientBaselineM;
  settings.pickThreshold = settings_.pickThreshold;
  settings.latitudeDeg = gps_->MeanLatitude();
  targets::DigListSettings encSettings = settings;
  // A caller's azimuth wins over the one estimated from both sets of readings. With neither,
  // encSettings keeps its initial frame azimuth.
  if (!encoderAzimuthDeg) encoderAzimuthDeg = targets::EncoderFrameAzimuth(*gps_, *enc_);
  if (encoderAzimuthDeg) encSettings.frameAzimuthDeg = *encoderAzimuthDeg;
  // The two modes are independent: the encoder's targets are fitted beside the GPS ones.
  std::optional<targets::DigList> enc;
  std::thread encoder([&] { enc = targets::FindTargets(*enc_, encSettings); });
  try {
    if (transform_) gpsList_ = targets::FindTargets(*gps_, settings);
  } catch (...) {
    // The thread must be joined before the exception leaves: destroying a joinable std::thread
    // terminates the program, and the lambda uses locals of this function.
    encoder.join();
    throw;
  }
  encoder.join();
  encList_ = std::move(enc);
}

std::optional<int> TargetRun::GpsEpsg() const {
  if (!transform_) return std::nullopt;
  return transform_->Exact().EpsgCode();
}

std::string TargetRun::FrameName(ArrangeMode mode) const {
  if (mode == ArrangeMode::Enc) return "encoder frame";
  return transform_ ? "EPSG:" + std::to_string(transform_->Exact().EpsgCode()) : std::string();
}

std::vector<TargetRow> TargetRun::RowsOf(ArrangeMode mode) const {
  const std::optional<targets::DigList>& list = List(mode);
  std::vector<TargetRow> rows;
  if (!list) return rows;
  // The exact projection for the places a surveyor walks to.
  std::optional<Projection> exact;
  // Finish fills the GPS list only when transform_ exists, so it can be dereferenced once a list
  // is present. Encoder rows get no longitude or latitude.
  if (mode == ArrangeMode::Gps) exact.emplace(transform_->Exact().EpsgCode());
  for (const targets::Target& t : list->targets) {
    TargetRow row;
    row.id = static_cast<int>(rows.size()) + 1;
    row.x = t.x, row.y = t.y;
    if (exact) {
      const LonLat at = exact->Inverse(EastNorth{t.x, t.y});
      row.lon = at.lon, row.lat = at.lat;
    }
    row.depth = t.depth;
    row.moment = t.momentMagnitude;
    row.fit = t.fit;
    row.amplitude = t.amplitude;
    row.sigmaX = t.sigmaX, row.sigmaY = t.sigmaY, row.sigmaDepth = t.sigmaDepth;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace zelvane
