#include "TargetList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <thread>

#if ZELVANE_HAVE_EXPORT
#include "export/EncoderFrameCrs.h"
#endif
#include "geo/CrsChoice.h"
#include "geo/CrsError.h"
#include "geo/RunProjection.h"
#include "mapping/GridOptions.h"
#include "output/FileWriter.h"

namespace zelvane {
namespace {

// The picking grid's cell: half the sensors' spacing, within what a dipole's anomaly needs.
constexpr double kLeastPickCellM = 0.1, kMostPickCellM = 0.25, kFallbackPickCellM = 0.15;

double PickCell(const LogHeader& header) {
  double lateral[kSensorCount];
  for (int s = 0; s < kSensorCount; ++s) lateral[s] = header.Offsets[s].x;
  const std::optional<double> spacing = MedianLateralSpacing(lateral);
  if (!spacing) return kFallbackPickCellM;
  return std::clamp(*spacing / 2, kLeastPickCellM, kMostPickCellM);
}

// A number as the CSV gives it: fixed decimals, '.' whatever the locale.
std::string Fixed(double value, int decimals) {
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  std::string s(text, end.ptr);
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
  return s;
}

}  // namespace

TargetList::TargetList(const ConverterArguments& args) : args_(args) {}

void TargetList::LogLoaded(const SurveyTable& table, const LogHeader& header) {
  if (enc_ == nullptr) {
    cellM_ = PickCell(header);
    try {
      transform_ = std::make_unique<ProjectedTransform>(
          Projection(ResolveCrsOfFirstLog(ParseCrsChoice(args_.crs), table, header).epsg));
    } catch (const CrsError& e) {
      projectionError_ = e.what();
    }
    CoordinateTransform* gps =
        transform_ ? static_cast<CoordinateTransform*>(transform_.get()) : &NoProjection();
    gps_ = std::make_unique<targets::TargetReadings>(ArrangeMode::Gps, gps);
    enc_ = std::make_unique<targets::TargetReadings>(ArrangeMode::Enc);
  }
  table_ = &table;
  zeros_.reset();
  gps_->WatchRepairsOf(nullptr);
  enc_->WatchRepairsOf(nullptr);
}

PlacementConsumer* TargetList::Consumer(ArrangeMode mode) {
  if (enc_ == nullptr) return nullptr;
  if (!zeros_) {
    zeros_ = ZeroReadings::Of(*table_, args_.variant);
    gps_->WatchRepairsOf(&*zeros_);
    enc_->WatchRepairsOf(&*zeros_);
  }
  return mode == ArrangeMode::Gps ? static_cast<PlacementConsumer*>(gps_.get()) : enc_.get();
}

void TargetList::Finish() {
  if (enc_ == nullptr) return;
  targets::DigListSettings settings;
  settings.variant = args_.variant;
  settings.cellM = cellM_;
  if (args_.fieldDirection)
    settings.field =
        targets::FieldAngles{args_.fieldDirection->inclination, args_.fieldDirection->declination};
  settings.gradientBaselineM = args_.gradientBaselineM;
  settings.pickThreshold = args_.pickThreshold;
  settings.latitudeDeg = gps_->MeanLatitude();
  targets::DigListSettings encSettings = settings;
  // The encoder frame turned to north: by the user's origin, else by the GPS track.
#if ZELVANE_HAVE_EXPORT
  if (args_.haveEncoderOrigin)
    encSettings.frameAzimuthDeg = ParseEncoderOrigin(args_.encoderOrigin).azimuthDeg;
  else
#endif
      if (const std::optional<double> azimuth = targets::EncoderFrameAzimuth(*gps_, *enc_))
    encSettings.frameAzimuthDeg = *azimuth;
  // The two modes are independent: the encoder's targets are fitted beside the GPS ones.
  std::optional<targets::DigList> enc;
  std::thread encoder([&] { enc = targets::FindTargets(*enc_, encSettings); });
  try {
    if (transform_) gpsList_ = targets::FindTargets(*gps_, settings);
  } catch (...) {
    encoder.join();
    throw;
  }
  encoder.join();
  encList_ = std::move(enc);
}

std::optional<int> TargetList::GpsEpsg() const {
  if (!transform_) return std::nullopt;
  return transform_->Exact().EpsgCode();
}

std::string TargetList::FrameName(ArrangeMode mode) const {
  if (mode == ArrangeMode::Enc) return "encoder frame";
  return transform_ ? "EPSG:" + std::to_string(transform_->Exact().EpsgCode()) : std::string();
}

std::vector<TargetRow> TargetList::RowsOf(ArrangeMode mode) const {
  const std::optional<targets::DigList>& list = mode == ArrangeMode::Gps ? gpsList_ : encList_;
  std::vector<TargetRow> rows;
  if (!list) return rows;
  // The exact projection for the places a surveyor walks to.
  std::optional<Projection> exact;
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

void TargetList::Write() const {
  std::string text = "id,mode,x,y,lon,lat,depth,moment,fit,amplitude,sigma_x,sigma_y,sigma_depth\n";
  for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    for (const TargetRow& row : RowsOf(mode)) {
      text += std::to_string(row.id) + (mode == ArrangeMode::Gps ? ",gps," : ",enc,");
      text += Fixed(row.x, 3) + "," + Fixed(row.y, 3) + ",";
      text += (row.lon ? Fixed(*row.lon, 8) : "") + "," + (row.lat ? Fixed(*row.lat, 8) : "");
      text += "," + Fixed(row.depth, 3) + "," + Fixed(row.moment, 5) + "," + Fixed(row.fit, 3) +
              "," + Fixed(row.amplitude, 2) + "," + Fixed(row.sigmaX, 3) + "," +
              Fixed(row.sigmaY, 3) + "," + Fixed(row.sigmaDepth, 3) + "\n";
    }
  }
  ReplacingFileWriter file(args_.targetsPath);
  file.Write(text);
  file.Commit();
}

void TargetList::AddTo(RunReport& report) const {
  for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    const std::optional<targets::DigList>& list = mode == ArrangeMode::Gps ? gpsList_ : encList_;
    if (!list) continue;
    TargetsReport entry;
    entry.mode = mode == ArrangeMode::Gps ? "gps" : "enc";
    entry.frame = FrameName(mode);
    entry.candidates = list->candidates;
    entry.threshold = list->threshold;
    entry.noise = list->noise;
    entry.thresholdGiven = list->thresholdFromUser;
    entry.field = list->fieldSource;
    entry.targets = RowsOf(mode);
    report.targets.push_back(std::move(entry));
  }
}

std::string TargetList::SummaryText() const {
  std::string text = "targets:";
  if (gpsList_) text += " GPS " + std::to_string(gpsList_->targets.size());
  if (gpsList_ && encList_) text += ",";
  if (encList_) text += " encoder " + std::to_string(encList_->targets.size());
  if (!gpsList_ && !projectionError_.empty()) text += " (GPS: " + projectionError_ + ")";
  return text + " (" + args_.targetsPath + ")";
}

std::unique_ptr<TargetList> MakeTargetList(const ConverterArguments& args) {
  if (!args.haveTargets) return nullptr;
  return std::make_unique<TargetList>(args);
}

}  // namespace zelvane
