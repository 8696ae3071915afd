/*
 * Works out the direction of travel at the samples of a log, with positions in metres to match.
 * TravelOfLog picks the frame by where the passes came from: coordinates give headings and
 * east/north metres about an origin the caller carries between logs; otherwise the encoder count
 * gives one heading per pass, 0 or pi. SensorPlace then turns a sample and a sensor into a point
 * of that frame, so it needs a LogTravel already filled. NaN marks samples without a heading or
 * position.
 */
#include "processing/TravelHeadings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "positioning/TrueGeolocation.h"
#include "processing/TravelPasses.h"
#include "survey/NumberParsing.h"

namespace zelvane {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMetresPerRadian = 6371000.0;

// The track frame: headings along the track, the antenna in metres from the origin.
void AlongTrack(const SurveyTable& table, const LogHeader& header, double headingWindowM,
                TrackOrigin& origin, LogTravel& travel) {
  const int samples = travel.Samples();
  std::vector<double> lat, lon;
  for (int i = 0; i < samples; ++i) {
    const auto rowLat = TryParseNumber(table.Cell(0, i + 3));
    const auto rowLon = TryParseNumber(table.Cell(1, i + 3));
    // Later samples keep NaN even if their cells can be read, so entry i of lat and lon is sample
    // i without holes.
    if (!rowLat || !rowLon) break;
    lat.push_back(*rowLat * header.LatitudeSign);
    lon.push_back(*rowLon * header.LongitudeSign);
  }
  if (lat.empty()) return;
  // Set by the first log with a position and reused after it, so that logs sharing the origin
  // share one metre grid.
  if (!origin.latitude) {
    origin.latitude = lat.front();
    origin.longitude = lon.front();
  }
  const std::vector<double> headings = TrueHeadings(lat, lon, headingWindowM, false);
  const double rad = std::numbers::pi / 180;
  const double eastScale = kMetresPerRadian * std::cos(*origin.latitude * rad);
  travel.eastM.assign(static_cast<std::size_t>(samples), kNaN);
  travel.northM.assign(static_cast<std::size_t>(samples), kNaN);
  for (std::size_t i = 0; i < lat.size(); ++i) {
    travel.heading[i] = headings[i];
    travel.eastM[i] = (lon[i] - *origin.longitude) * rad * eastScale;
    travel.northM[i] = (lat[i] - *origin.latitude) * rad * kMetresPerRadian;
  }
}

// The count frame: each pass's direction along the count.
void AlongCount(const SurveyTable& table, const std::vector<SampleRange>& passes,
                LogTravel& travel) {
  travel.alongM.assign(travel.heading.size(), kNaN);
  for (const SampleRange& pass : passes) {
    std::optional<std::int32_t> first, last;
    for (int i = pass.first; i < pass.end; ++i)
      if (const auto count = TryParseInteger(table.Cell(2, i + 3))) {
        travel.alongM[static_cast<std::size_t>(i)] =
            static_cast<double>(travel.encoder->Along(static_cast<Extended>(*count)));
        if (!first) first = count;
        last = count;
      }
    // A pass ending on the count it began with has no direction: its positions stay, its headings
    // remain NaN. Counts from 100 to 250 give 0, from 250 to 100 pi.
    if (!first || *first == *last) continue;
    const double heading = *last > *first ? 0 : std::numbers::pi;
    for (int i = pass.first; i < pass.end; ++i)
      if (std::isfinite(travel.alongM[static_cast<std::size_t>(i)]))
        travel.heading[static_cast<std::size_t>(i)] = heading;
  }
}

}  // namespace

std::string HeadingFrameName(HeadingFrame frame) {
  return frame == HeadingFrame::Track ? "gps track" : "encoder count";
}

// Headings are radians clockwise from north: at pi/2 (east) an offset of x 1, y 2 lands 2 m west
// and 1 m south of the antenna.
std::pair<double, double> LogTravel::SensorPlace(int sample, int sensor) const {
  const auto i = static_cast<std::size_t>(sample);
  if (frame == HeadingFrame::Count)
    return {static_cast<double>(encoder->x[sensor]),
            alongM[i] + static_cast<double>(encoder->yOffset[sensor])};
  // x metres to the right of travel, y metres behind the antenna.
  const double s = std::sin(heading[i]), c = std::cos(heading[i]);
  const SensorOffset& offset = offsets[sensor];
  return {eastM[i] + offset.x * c - offset.y * s, northM[i] - offset.x * s - offset.y * c};
}

LogTravel TravelOfLog(const SurveyTable& table, const LogHeader& header, double headingWindowM,
                      TrackOrigin& origin) {
  LogTravel travel;
  travel.offsets = header.Offsets;
  const int samples = table.RowCount() > 3 ? table.RowCount() - 3 : 0;
  travel.heading.assign(static_cast<std::size_t>(samples), kNaN);
  const LogPasses passes = PassesOfLog(table, header);
  if (passes.source == PassSource::GpsTrack) {
    travel.frame = HeadingFrame::Track;
    AlongTrack(table, header, headingWindowM, origin, travel);
    return travel;
  }
  travel.encoder = EncoderFrameOfLog(header);
  if (!travel.encoder) return travel;
  travel.frame = HeadingFrame::Count;
  AlongCount(table, passes.passes, travel);
  return travel;
}

double HeadingCellOf(const LogHeader& header) {
  double low = header.Offsets[0].x, high = low;
  for (const SensorOffset& offset : header.Offsets) {
    low = std::min(low, offset.x);
    high = std::max(high, offset.x);
  }
  // Twelve sensors span eleven spacings, so the reach is widened by one: offsets spread over 5.5 m
  // reach 6 m and give a 12 m cell. Offsets with the same x give 1.0.
  const double reach = (high - low) * kSensorCount / (kSensorCount - 1);
  return reach > 0 ? 2 * reach : 1.0;
}

}  // namespace zelvane
