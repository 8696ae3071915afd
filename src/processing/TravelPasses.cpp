#include "processing/TravelPasses.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "survey/NumberParsing.h"

namespace zelvane {

namespace {

// Metres per degree of latitude on a sphere of the mean Earth radius: plenty for telling a
// turn, which needs metres, not millimetres.
constexpr double kMetresPerDegree = 6371000.0 * std::numbers::pi / 180.0;

struct Fix {
  int sample = 0;  // the first sample at this point
  TrackPoint at;
};

double Distance(const TrackPoint& a, const TrackPoint& b) {
  return std::hypot(a.eastM - b.eastM, a.northM - b.northM);
}

// One fix per run of equal points. A single fix that lies farther than kTurnBackM from the
// middle of its two neighbours, and farther from it than they lie from each other, is a jump
// of the receiver, not of the cart (which would have to go there and back between two fixes):
// it is taken as that middle. A sharp turn keeps its farthest fix.
std::vector<Fix> FixesOf(const std::vector<TrackPoint>& track) {
  std::vector<Fix> fixes;
  for (std::size_t i = 0; i < track.size(); ++i)
    if (fixes.empty() || !(track[i] == fixes.back().at))
      fixes.push_back({static_cast<int>(i), track[i]});
  const std::vector<Fix> logged = fixes;
  for (std::size_t j = 1; j + 1 < logged.size(); ++j) {
    const TrackPoint& before = logged[j - 1].at;
    const TrackPoint& after = logged[j + 1].at;
    const TrackPoint middle{(before.eastM + after.eastM) / 2, (before.northM + after.northM) / 2};
    const double off = Distance(logged[j].at, middle);
    if (off > kTurnBackM && off > Distance(before, after)) fixes[j].at = middle;
  }
  return fixes;
}

// Farthest distance of the track from its first point, metres.
double ExtentOf(const std::vector<TrackPoint>& track) {
  double farthest = 0;
  for (const TrackPoint& point : track)
    farthest = std::max(farthest, Distance(point, track.front()));
  return farthest;
}

}  // namespace

std::vector<SampleRange> PassesOfTrack(const std::vector<TrackPoint>& track) {
  const int samples = static_cast<int>(track.size());
  std::vector<SampleRange> passes;
  const std::vector<Fix> fixes = FixesOf(track);
  const double turnCosine = std::cos(kTurnAngleDeg * std::numbers::pi / 180.0);
  int passFirst = 0;
  std::size_t origin = 0;  // the fix the pass is measured from
  std::size_t farthest = 0;
  double farthestM = 0;
  int held = 0;
  // Each turn moves the origin forward to the farthest fix of the pass before, and the fixes
  // past it are looked at again for the new pass: at most twice each in practice.
  for (std::size_t j = 1; j < fixes.size(); ++j) {
    const TrackPoint& start = fixes[origin].at;
    const double fromStartM = Distance(fixes[j].at, start);
    if (fromStartM > farthestM) {
      farthestM = fromStartM;
      farthest = j;
      held = 0;
      continue;
    }
    const TrackPoint& end = fixes[farthest].at;
    const double ux = end.eastM - start.eastM, uy = end.northM - start.northM;
    const double vx = fixes[j].at.eastM - end.eastM, vy = fixes[j].at.northM - end.northM;
    const bool comingBack =
        farthestM - fromStartM >= kTurnBackM &&
        ux * vx + uy * vy < turnCosine * std::hypot(ux, uy) * std::hypot(vx, vy);
    held = comingBack ? held + 1 : 0;
    if (held < kTurnFixes) continue;
    const int next = fixes[farthest + 1].sample;
    passes.push_back({passFirst, next});
    passFirst = next;
    origin = farthest;
    farthestM = 0;
    held = 0;
    j = farthest;  // the loop steps to the fix after the turn
  }
  passes.push_back({passFirst, samples});
  return passes;
}

std::vector<SampleRange> PassesOfCount(const std::vector<std::optional<std::int32_t>>& counts,
                                       double metresPerCount) {
  std::vector<TrackPoint> track(counts.size());
  std::optional<std::int32_t> last;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i]) last = counts[i];
    track[i].eastM = last ? static_cast<double>(*last) * metresPerCount : 0;
  }
  // Samples before the first readable count stand where it does.
  const auto first = std::find_if(counts.begin(), counts.end(), [](const auto& c) { return c; });
  if (first != counts.end())
    for (auto i = counts.begin(); i != first; ++i)
      track[static_cast<std::size_t>(i - counts.begin())].eastM =
          static_cast<double>(**first) * metresPerCount;
  return PassesOfTrack(track);
}

LogPasses PassesOfLog(const SurveyTable& table, const LogHeader& header) {
  const int samples = table.RowCount() > 3 ? table.RowCount() - 3 : 0;
  LogPasses result;
  result.passes = {{0, samples}};
  if (samples < 2) return result;

  std::vector<TrackPoint> track(static_cast<std::size_t>(samples));
  bool readable = true;
  std::optional<double> firstLat, firstLon;
  double eastPerDegree = kMetresPerDegree;
  for (int i = 0; i < samples && readable; ++i) {
    const auto lat = TryParseNumber(table.Cell(0, i + 3));
    const auto lon = TryParseNumber(table.Cell(1, i + 3));
    if (!lat || !lon) {
      readable = false;
      break;
    }
    if (!firstLat) {
      firstLat = lat;
      firstLon = lon;
      eastPerDegree = kMetresPerDegree * std::cos(*lat * std::numbers::pi / 180.0);
    }
    track[static_cast<std::size_t>(i)] = {(*lon - *firstLon) * eastPerDegree,
                                          (*lat - *firstLat) * kMetresPerDegree};
  }
  if (readable && ExtentOf(track) >= kTurnBackM) {
    result.source = PassSource::GpsTrack;
    result.passes = PassesOfTrack(track);
    return result;
  }

  const double metresPerCount = std::fabs(header.EncoderScale) / 1000.0;
  if (!(metresPerCount > 0) || !std::isfinite(metresPerCount)) return result;
  std::vector<std::optional<std::int32_t>> counts(static_cast<std::size_t>(samples));
  std::optional<std::int32_t> low, high;
  for (int i = 0; i < samples; ++i) {
    counts[static_cast<std::size_t>(i)] = TryParseInteger(table.Cell(2, i + 3));
    if (const auto c = counts[static_cast<std::size_t>(i)]) {
      low = low ? std::min(*low, *c) : *c;
      high = high ? std::max(*high, *c) : *c;
    }
  }
  if (!low || (static_cast<double>(*high) - *low) * metresPerCount < kTurnBackM) return result;
  result.source = PassSource::EncoderCount;
  result.passes = PassesOfCount(counts, metresPerCount);
  return result;
}

std::string PassSourceName(PassSource source) {
  switch (source) {
    case PassSource::GpsTrack:
      return "gps track";
    case PassSource::EncoderCount:
      return "encoder count";
    case PassSource::WholeLog:
      break;
  }
  return "whole log";
}

}  // namespace zelvane
