#include "targets/DigList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <span>
#include <utility>

#include "mapping/CellCentroids.h"
#include "mapping/FinishGrid.h"
#include "mapping/SurveyGrid.h"
#include "targets/DipoleFit.h"
#include "targets/EnhancementGrids.h"
#include "targets/PickCandidates.h"
#include "targets/RobustSpread.h"

namespace zelvane::targets {
namespace {

// Half the span over which a reading's heading is taken along its sensor's track: long enough
// to ride over the GPS track's jitter, short enough to follow a turn.
constexpr double kHeadingHalfSpanM = 0.5;
// The readings a dipole is fitted to: those within this distance of its pick.
constexpr double kFitWindowM = 2.5;
// A fit is a target when it explains this much of its window, or when what it explains stands
// this far out of what it leaves (the ratio of the two mean squares per parameter and per
// reading: a weak target over many readings), and stays near its pick.
constexpr double kLeastFit = 0.5;
constexpr double kLeastSignificance = 20;
constexpr double kDipoleParameters = 6;  // position, depth and moment
// The field continued this far upward before the analytic signal is picked: enough to calm the
// noise between the tracks, little enough that a shallow source 0.2 m below the sensors, whose
// anomaly is no wider than their spacing, still stands out.
constexpr double kPickContinuationM = 0.3;
constexpr double kLeastDepthM = 0.02, kMostDepthM = 4.0;
// How much Hx and Hy count against Hz in the first fit of a three-component window.
constexpr double kFirstHorizontalWeight = 0.02;
// The smallest noise a component is weighed by, in its units: quantised whole readings.
constexpr double kLeastComponentNoise = 0.3;
// Two fits closer than this are one target (the stronger pick's).
constexpr double kSameTargetM = 0.6;
// A measured three-component mean field this strong has a direction worth trusting, nT.
constexpr double kLeastMeasuredFieldNt = 10000;
// Cells of the picking grid farther than this from every reading are blank.
constexpr double kPickBlankM = 0.6;

// The readings of each log's sensor, in the order they were placed: one track each.
std::vector<std::vector<std::uint32_t>> TracksOf(const std::vector<StoredReading>& readings) {
  std::map<std::pair<int, int>, std::vector<std::uint32_t>> tracks;
  for (std::uint32_t i = 0; i < readings.size(); ++i)
    tracks[{readings[i].log, readings[i].sensor}].push_back(i);
  std::vector<std::vector<std::uint32_t>> out;
  out.reserve(tracks.size());
  for (auto& [key, track] : tracks) out.push_back(std::move(track));
  return out;
}

double Distance(const StoredReading& a, const StoredReading& b) {
  return std::hypot(double{a.x} - b.x, double{a.y} - b.y);
}

// The direction of travel of every reading, radians clockwise from +y: along its track, from
// the reading kHeadingHalfSpanM behind to the one as far ahead.
std::vector<double> HeadingsOf(const std::vector<StoredReading>& readings,
                               const std::vector<std::vector<std::uint32_t>>& tracks) {
  std::vector<double> heading(readings.size(), 0.0);
  for (const std::vector<std::uint32_t>& track : tracks) {
    std::size_t back = 0, ahead = 0;
    for (std::size_t i = 0; i < track.size(); ++i) {
      const StoredReading& here = readings[track[i]];
      while (back < i && Distance(readings[track[back + 1]], here) >= kHeadingHalfSpanM) ++back;
      if (ahead < i) ahead = i;
      while (ahead + 1 < track.size() && Distance(readings[track[ahead]], here) < kHeadingHalfSpanM)
        ++ahead;
      const StoredReading& from = readings[track[back]];
      const StoredReading& to = readings[track[ahead]];
      const double dx = double{to.x} - from.x, dy = double{to.y} - from.y;
      heading[track[i]] =
          (dx == 0 && dy == 0) ? (i > 0 ? heading[track[i - 1]] : 0.0) : std::atan2(dx, dy);
    }
  }
  return heading;
}

// Every reading less its track's median, component by component.
std::vector<std::array<double, 3>> Levelled(const std::vector<StoredReading>& readings,
                                            const std::vector<std::vector<std::uint32_t>>& tracks,
                                            int components) {
  std::vector<std::array<double, 3>> levelled(readings.size());
  std::vector<double> values;
  for (const std::vector<std::uint32_t>& track : tracks) {
    for (int c = 0; c < components; ++c) {
      values.clear();
      for (std::uint32_t i : track) values.push_back(readings[i].values[c]);
      const double median = MedianOf(values, values.size());
      for (std::uint32_t i : track) levelled[i][c] = readings[i].values[c] - median;
    }
  }
  return levelled;
}

// The main field's unit vector in the map frame, and where it came from.
std::pair<Vector3, std::string> MainField(const TargetReadings& store,
                                          const DigListSettings& settings,
                                          const std::vector<double>& heading) {
  if (settings.field) return {FieldUnitVector(*settings.field, settings.frameAzimuthDeg), "given"};
  if (settings.variant == ConverterVariant::ThreeComponent && !store.Readings().empty()) {
    // The readings turned from the cart's frame into the map's and averaged.
    double x = 0, y = 0, z = 0;
    const std::vector<StoredReading>& readings = store.Readings();
    for (std::size_t i = 0; i < readings.size(); ++i) {
      const double c = std::cos(heading[i]), s = std::sin(heading[i]);
      const double hx = readings[i].values[0], hy = readings[i].values[1];
      x += hx * c + hy * s;
      y += -hx * s + hy * c;
      z += readings[i].values[2];
    }
    const double n = static_cast<double>(readings.size());
    const double total = std::sqrt(x * x + y * y + z * z) / n;
    if (total >= kLeastMeasuredFieldNt)
      return {Vector3{x / n / total, y / n / total, z / n / total}, "measured"};
  }
  const double latitude = settings.latitudeDeg.value_or(0);
  char text[64];
  std::snprintf(text, sizeof text, "axial dipole at %.1f %s", std::fabs(latitude),
                latitude < 0 ? "S" : "N");
  return {FieldUnitVector(AxialDipoleField(latitude), settings.frameAzimuthDeg), text};
}

// Readings sorted into square buckets, for the readings around a place.
class ReadingBuckets {
 public:
  ReadingBuckets(const std::vector<StoredReading>& readings, double sideM)
      : readings_(readings), side_(sideM) {
    for (std::uint32_t i = 0; i < readings.size(); ++i)
      buckets_[KeyOf(readings[i].x, readings[i].y)].push_back(i);
  }
  // The readings within `radius` of (x, y).
  std::vector<std::uint32_t> Near(double x, double y, double radius) const {
    std::vector<std::uint32_t> near;
    const auto [cx, cy] = KeyOf(x, y);
    const int reach = static_cast<int>(std::ceil(radius / side_));
    for (std::int64_t i = cx - reach; i <= cx + reach; ++i)
      for (std::int64_t j = cy - reach; j <= cy + reach; ++j)
        if (auto it = buckets_.find({i, j}); it != buckets_.end())
          for (std::uint32_t r : it->second)
            if (std::hypot(readings_[r].x - x, readings_[r].y - y) <= radius) near.push_back(r);
    return near;
  }

 private:
  std::pair<std::int64_t, std::int64_t> KeyOf(double x, double y) const {
    return {static_cast<std::int64_t>(std::floor(x / side_)),
            static_cast<std::int64_t>(std::floor(y / side_))};
  }
  const std::vector<StoredReading>& readings_;
  double side_;
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::uint32_t>> buckets_;
};

// The levelled field component the targets are picked on (Hz, or H), gridded.
Grid PickingGrid(const std::vector<StoredReading>& readings,
                 const std::vector<std::array<double, 3>>& levelled, int component, double cellM) {
  GridSettings settings;
  settings.cellM = cellM;
  settings.blankM = kPickBlankM;
  settings.gridder = Gridder::Surface;
  SurveyGrid grid(settings);
  CellCentroids centroids(cellM);
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const std::optional<SurveyGrid::CellIndex> cell = grid.CellOf(readings[i].x, readings[i].y);
    if (!cell) continue;
    grid.AddToCell(*cell, static_cast<std::int32_t>(std::lround(levelled[i][component])));
    centroids.Add(*cell, readings[i].x, readings[i].y);
  }
  std::vector<SurveyGrid> tables;
  tables.push_back(std::move(grid));
  return std::move(FinishGrids(tables, kGridCellBudget, &centroids).front());
}

// Each component's noise differs: the horizontal components of a three-component cart read the
// main field (some 16,000 nT) turned by every yaw of the cart, which its track does not show,
// and grad(H) is in other units than H. A first fit measures each component's residual, a
// second weighs the components by it. The first leans on Hz, which no yaw turns.
DipoleFitResult FitWeighted(std::span<const FitReading> window, DipoleFitSettings settings,
                            const Candidate& candidate) {
  DipoleFitStart start;
  start.x = candidate.xM, start.y = candidate.yM;
  if (settings.variant == ConverterVariant::ThreeComponent)
    settings.componentWeights = {kFirstHorizontalWeight, kFirstHorizontalWeight, 1};
  const DipoleFitResult first = FitDipole(window, settings, start);
  // A refused window (too few readings, no anomaly) has nothing to weigh by.
  if (first.readingsUsed == 0 || first.residualRms == 0) return first;
  for (int c = 0; c < 3; ++c)
    settings.componentWeights[c] = 1 / std::max(first.componentRms[c], kLeastComponentNoise);
  if (first.converged) start = {first.x, first.y, first.depth};
  return FitDipole(window, settings, start);
}

}  // namespace

DigList FindTargets(const TargetReadings& store, const DigListSettings& settings) {
  DigList list;
  const std::vector<StoredReading>& readings = store.Readings();
  const bool three = settings.variant == ConverterVariant::ThreeComponent;
  const int components = ComponentCount(settings.variant);
  const std::vector<std::vector<std::uint32_t>> tracks = TracksOf(readings);
  const std::vector<double> heading = HeadingsOf(readings, tracks);
  const std::vector<std::array<double, 3>> levelled = Levelled(readings, tracks, components);
  std::tie(list.fieldUnit, list.fieldSource) = MainField(store, settings, heading);

  const Grid field = PickingGrid(readings, levelled, three ? 2 : 0, settings.cellM);
  if (field.Empty()) {
    list.notes.push_back("no targets: too few readings to grid");
    return list;
  }
  EnhancementOptions enhancement;
  enhancement.continuationM = kPickContinuationM;
  const Grid signal = ComputeEnhancementGrids(field, enhancement).analyticSignal;
  PickOptions pick;
  pick.thresholdNtPerM = settings.pickThreshold;
  const CandidatePicks picks = PickCandidates(signal, pick);
  list.candidates = static_cast<int>(picks.candidates.size());
  list.threshold = picks.thresholdNtPerM;
  list.noise = picks.noiseSigmaNtPerM;
  list.thresholdFromUser = settings.pickThreshold.has_value();

  DipoleFitSettings fitSettings;
  fitSettings.variant = settings.variant;
  fitSettings.fieldUnit = list.fieldUnit;
  fitSettings.gradientBaselineM = settings.gradientBaselineM;
  const ReadingBuckets buckets(readings, 1.0);
  std::vector<FitReading> window;
  for (const Candidate& candidate : picks.candidates) {
    window.clear();
    for (std::uint32_t i : buckets.Near(candidate.xM, candidate.yM, kFitWindowM)) {
      FitReading r;
      r.x = readings[i].x, r.y = readings[i].y;
      r.headingRad = heading[i];
      r.sensor = readings[i].sensor;
      r.values = levelled[i];
      window.push_back(r);
    }
    const DipoleFitResult fit = FitWeighted(window, fitSettings, candidate);
    // The share explained of Hz, which no yaw of the cart turns, or of the whole gradiometer
    // reading.
    const double quality = three ? fit.componentFit[2] : fit.fit;
    const double rows = static_cast<double>(fit.readingsUsed) * (three ? 1 : 2);
    const double significance =
        quality < 1 ? quality / (1 - quality) * (rows - kDipoleParameters) / kDipoleParameters
                    : HUGE_VAL;
    if (!fit.converged || (quality < kLeastFit && significance < kLeastSignificance) ||
        fit.depth < kLeastDepthM || fit.depth > kMostDepthM ||
        std::hypot(fit.x - candidate.xM, fit.y - candidate.yM) > kFitWindowM)
      continue;
    const bool known = std::any_of(list.targets.begin(), list.targets.end(), [&](const Target& t) {
      return std::hypot(t.x - store.OriginX() - fit.x, t.y - store.OriginY() - fit.y) <
             kSameTargetM;
    });
    if (known) continue;
    Target target;
    target.x = fit.x + store.OriginX();
    target.y = fit.y + store.OriginY();
    target.depth = fit.depth;
    target.moment = fit.moment;
    target.momentMagnitude = fit.momentMagnitude;
    target.fit = quality;
    target.amplitude = fit.amplitudeNt;
    target.sigmaX = fit.sigmaX, target.sigmaY = fit.sigmaY, target.sigmaDepth = fit.sigmaDepth;
    target.analyticSignal = candidate.strengthNtPerM;
    target.readings = fit.readingsUsed;
    list.targets.push_back(target);
  }
  return list;
}

std::optional<double> EncoderFrameAzimuth(const TargetReadings& gps, const TargetReadings& enc) {
  // Each log's first and last reading of a sensor in one store.
  const auto ends = [](const TargetReadings& store) {
    std::map<int, std::pair<StoredReading, StoredReading>> ends;
    for (const StoredReading& r : store.Readings()) {
      if (r.sensor != 0) continue;
      auto [it, fresh] = ends.try_emplace(r.log, r, r);
      if (!fresh) it->second.second = r;
    }
    return ends;
  };
  const auto gpsEnds = ends(gps), encEnds = ends(enc);
  double sumSin = 0, sumCos = 0;
  for (const auto& [log, g] : gpsEnds) {
    const auto e = encEnds.find(log);
    if (e == encEnds.end()) continue;
    const double gx = double{g.second.x} - g.first.x, gy = double{g.second.y} - g.first.y;
    const double ex = double{e->second.second.x} - e->second.first.x,
                 ey = double{e->second.second.y} - e->second.first.y;
    const double length = std::hypot(gx, gy);
    if (length < 5 || std::hypot(ex, ey) < 5) continue;  // a log too short to say
    const double turn = std::atan2(gx, gy) - std::atan2(ex, ey);
    sumSin += length * std::sin(turn);
    sumCos += length * std::cos(turn);
  }
  if (sumSin == 0 && sumCos == 0) return std::nullopt;
  return std::atan2(sumSin, sumCos) * 180 / std::numbers::pi;
}

}  // namespace zelvane::targets
