/*
 * Measures the health of each sensor from a log's readings and writes what a run did as a JSON
 * report. SensorHealthOf works on one log's readings; the per-log means it yields, once stored in
 * the LogReports, are what DirectionOffset compares between odd and even profiles. WriteReport has
 * ReportJson build the whole document, which gathers the options, lag pairs, logs, heading fits,
 * coverage and targets through small helpers that each return one JSON value. CorrelationText and
 * LagPairText word the lag figures as plain text. The report functions change nothing in the run
 * they are given.
 */
#include "processing/RepairReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "output/FileWriter.h"
#include "processing/Despike.h"
#include "processing/SensorHalves.h"

namespace zelvane {

namespace {

// NoiseLevel with the differences in a buffer kept from series to series.
double NoiseLevelInto(const std::vector<std::int32_t>& series, std::vector<std::int64_t>& steps) {
  // One reading has no difference to a neighbour, so its noise is given as 0.
  if (series.size() < 2) return 0;
  steps.resize(series.size() - 1);
  // The subtraction is done in 64 bits because the difference of two 32-bit readings may not fit
  // in 32.
  for (std::size_t i = 1; i < series.size(); ++i)
    steps[i - 1] = std::llabs(static_cast<std::int64_t>(series[i]) - series[i - 1]);
  // With an even number of differences this picks the upper of the two middle ones: for 1, 2, 4, 9
  // it is 4. nth_element reorders the buffer, which is harmless because the next series overwrites
  // it.
  const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
  std::nth_element(steps.begin(), middle, steps.end());
  // The median of absolute differences is scaled to a standard deviation, then divided by the root
  // of 2 because a difference of two independent readings varies that much more than one reading.
  // Working on differences keeps a slow drift from counting as noise.
  return static_cast<double>(*middle) * kMadToSigma / std::sqrt(2.0);
}

}  // namespace

double NoiseLevel(const std::vector<std::int32_t>& series) {
  std::vector<std::int64_t> steps;
  return NoiseLevelInto(series, steps);
}

// Each sensor is walked once, sample by sample, to find gaps and frozen runs and to collect its
// series, and the means and noise are then taken from that series. The two halves share only the
// result array, where each writes the elements of its own sensors.
std::array<SensorHealth, kSensorCount> SensorHealthOf(const LogReadings& readings) {
  std::array<SensorHealth, kSensorCount> health{};
  const int components = readings.Components();
  ForEachSensorHalf([&](int firstSensor, int endSensor) {
    // The components of a sensor are gathered together: the readings of one sample lie side by
    // side, those of one sensor far apart.
    std::array<std::vector<std::int32_t>, 3> series;
    // Buffers belong to the half, not to the function, so the halves never write to the same one;
    // they keep their capacity from sensor to sensor.
    std::vector<std::int64_t> steps;
    for (int k = firstSensor; k < endSensor; ++k) {
      SensorHealth& h = health[k];
      std::size_t run = 0;
      std::size_t frozen = 0;  // successive usable samples with the same whole reading
      int previous = -1;       // the last usable sample of the frozen run
      for (int c = 0; c < components; ++c) series[c].clear();
      for (int i = 0; i < readings.Samples(); ++i) {
        const std::uint8_t state = readings.State(i, k);
        // Means and noise leave out what was marked left out, but gaps and frozen runs below
        // ignore that mark. An unrepaired reading that is not left out therefore enters the mean
        // and still counts as a gap.
        if ((state & (LogReadings::kReadable | LogReadings::kLeftOut)) == LogReadings::kReadable)
          for (int c = 0; c < components; ++c) series[c].push_back(readings.Value(i, k, c));
        const bool usable = (state & LogReadings::kReadable) && !(state & LogReadings::kUnrepaired);
        if (usable) {
          run = 0;
          // A gap resets previous to -1, so a frozen run never reaches across it: 5, 5, gap, 5
          // gives a longest run of 2, not 3.
          bool same = previous >= 0 && previous == i - 1;
          for (int c = 0; c < components && same; ++c)
            same = readings.Value(i, k, c) == readings.Value(previous, k, c);
          // A reading that differs from the one before starts a new run of length 1, so any sensor
          // with a usable sample has a longest run of at least 1.
          frozen = same ? frozen + 1 : 1;
          h.longestFrozen = std::max(h.longestFrozen, frozen);
          previous = i;
          continue;
        }
        previous = -1;
        // The counter is zero only at the first unusable sample after a usable one or at the start
        // of the log, so each gap is counted once. Good, bad, bad, good, bad gives 2 gaps with a
        // longest of 2.
        if (run++ == 0) ++h.gaps;
        h.longestGap = std::max(h.longestGap, run);
      }
      const std::size_t n = series[0].size();
      // A sensor with nothing in its series is dead; its means and noise keep the zeros they were
      // initialised with and stuck stays false.
      h.dead = n == 0;
      if (n == 0) continue;
      for (int c = 0; c < components; ++c) {
        const std::vector<std::int32_t>& values = series[c];
        double sum = 0;
        std::size_t longestSame = 0, same = 0;
        for (std::size_t j = 0; j < n; ++j) {
          sum += values[j];
          // This run is counted along the series, which has closed up over the samples left out,
          // unlike the frozen run above.
          same = (j > 0 && values[j] == values[j - 1]) ? same + 1 : 1;
          longestSame = std::max(longestSame, same);
        }
        h.mean[c] = sum / static_cast<double>(n);
        h.noise[c] = NoiseLevelInto(values, steps);
        // A single component that never changes makes the whole sensor dead, even if the others
        // move. One reading alone proves nothing, hence n > 1.
        if (longestSame == n && n > 1) h.dead = true;
      }
      // A dead sensor is only dead; a frozen stretch within a live one makes it stuck.
      h.stuck = !h.dead && h.longestFrozen > kFrozenSamples;
    }
  });
  return health;
}

// Averages the per-log means of the odd and of the even profiles for each sensor and component,
// and subtracts. Every log weighs the same whatever its length: odd means of 10 and 14 against an
// even mean of 6 give 12 - 6 = 6.
std::optional<PerComponent> DirectionOffset(const std::vector<LogReport>& logs, int components) {
  PerComponent odd{}, even{};
  int odds = 0, evens = 0;
  for (const LogReport& log : logs) {
    // Comparing with 0 rather than 1 also classes negative odd numbers as odd, since -3 % 2 is -1
    // in C++.
    const bool isOdd = log.profile % 2 != 0;
    (isOdd ? odds : evens)++;
    for (int k = 0; k < kSensorCount; ++k)
      for (int c = 0; c < components; ++c) (isOdd ? odd : even)[k][c] += log.sensors[k].mean[c];
  }
  // Both directions are needed for a difference, and the check also keeps the divisions below from
  // dividing by zero.
  if (odds == 0 || evens == 0) return std::nullopt;
  PerComponent offset{};
  for (int k = 0; k < kSensorCount; ++k)
    for (int c = 0; c < components; ++c) offset[k][c] = odd[k][c] / odds - even[k][c] / evens;
  return offset;
}

namespace {

using nlohmann::json;

// The arrays always have room for three components, so only the first ones the log really has are
// listed.
json Components(const std::array<double, 3>& values, int components) {
  json list = json::array();
  for (int c = 0; c < components; ++c) list.push_back(values[c]);
  return list;
}

json StopJson(const ArrangementReport& arrangement) {
  json j{{"placed", arrangement.placed}, {"left_out_by_lag", arrangement.leftOutByLag}};
  if (arrangement.stop) {
    j["stopped"] = {{"row", arrangement.stop->row},
                    {"column", arrangement.stop->column},
                    {"cell", arrangement.stop->cellText},
                    {"why", arrangement.stop->message}};
  } else {
    // An explicit null keeps the key present, so a reader can tell an arrangement that did not
    // stop from a missing entry.
    j["stopped"] = nullptr;
  }
  return j;
}

std::string LevelName(const ProcessingOptions& o) {
  switch (o.level) {
    case LevelMethod::Median:
      return "median";
    case LevelMethod::Trimmed:
      // The fraction is turned back into the percentage of the option text, and to_string prints
      // six decimals: 0.1 becomes "trimmed:10.000000".
      return "trimmed:" + std::to_string(o.trimmedFraction * 100);
    case LevelMethod::Mean:
      break;
  }
  return "mean";
}

std::string ScopeName(LevelScope scope) {
  return scope == LevelScope::Survey ? "survey" : scope == LevelScope::Profile ? "profile" : "log";
}

json OptionsJson(const RunReport& report) {
  const ProcessingOptions& o = report.options;
  json j;
  j["arguments"] = report.arguments;
  // Both branches are wrapped in json because the conditional operator needs one common type; the
  // same holds for the other null entries of the report.
  j["despike"] = o.despike
                     ? json{{"window", o.despike->window}, {"threshold", o.despike->threshold}}
                     : json(nullptr);
  j["level"] = LevelName(o);
  j["level_per"] = ScopeName(o.levelScope);
  j["detrend"] = o.detrend;
  // The automatic lag is tested first, so the report says "auto" even if a number is set as well.
  // The estimated value is listed under the lag estimate.
  j["lag"] = o.lagAuto ? json("auto") : o.lag ? json(*o.lag) : json(nullptr);
  j["skip_unrepaired"] = o.skipUnrepaired;
  // Listed only when asked for: the reports of runs without it stay as they were.
  if (o.headingCorrection) j["heading_correction"] = true;
  return j;
}

// The despiked flag tells a despike noise that was not computed, listed as null, from one that was
// measured as zero.
json LogJson(const LogReport& log, int components, bool despiked) {
  json j;
  j["log"] = log.log;
  j["profile"] = log.profile;
  j["direction"] = log.direction;
  j["fixes"] = {{"filled_before_first_fix", log.load.leadingFixesFilled},
                {"filled_from_last_fix", log.load.laterFixesFilled},
                {"densified_cells", log.densifiedFixes}};
  j["readings_repaired"] = log.load.readingsRepaired;
  j["lag"] = log.lag ? json(*log.lag) : json(nullptr);
  j["speed_m_per_sample"] = {{"median", log.speedMedian}, {"mean", log.speedMean}};
  j["gps"] = StopJson(log.gps);
  j["enc"] = StopJson(log.enc);
  j["warnings"] = log.warnings;
  j["passes_from"] = PassSourceName(log.passSource);
  json passes = json::array();
  for (const PassReport& pass : log.passes) {
    json levelGps = json::array(), levelEnc = json::array(), slope = json::array();
    for (int k = 0; k < kSensorCount; ++k) {
      levelGps.push_back(Components(pass.levelGps[k], components));
      levelEnc.push_back(Components(pass.levelEnc[k], components));
      slope.push_back(Components(pass.slope[k], components));
    }
    // Sample 0 is data row 3, and the end of a pass is exclusive. A pass over samples 0 to 100
    // exclusive is listed as rows 3 to 102 with 100 samples.
    passes.push_back({{"first_row", pass.samples.first + 3},
                      {"last_row", pass.samples.end - 1 + 3},
                      {"samples", pass.samples.end - pass.samples.first},
                      {"level_removed_gps", levelGps},
                      {"level_removed_enc", levelEnc},
                      {"slope_removed_nt_per_sample", slope}});
  }
  j["passes"] = passes;
  // With several passes the levels and slopes are those of each pass, listed above.
  const bool onePass = log.passes.size() <= 1;
  // Gives null for a log of several passes, where one figure per log would have no single meaning;
  // a log with one pass or none lists its own figures.
  auto perLog = [&](const std::array<double, 3>& values) {
    return onePass ? Components(values, components) : json(nullptr);
  };
  json sensors = json::array();
  for (int k = 0; k < kSensorCount; ++k) {
    const SensorHealth& h = log.sensors[k];
    // Sensors are counted from 0 in the code and from 1 in the report.
    sensors.push_back({{"sensor", k + 1},
                       {"repaired", log.repaired[k]},
                       {"unrepaired", log.unrepaired[k]},
                       {"unrepaired_left_out", log.leftOutUnrepaired[k]},
                       {"spikes_replaced", log.spikes[k]},
                       {"despike_noise_nt",
                        despiked ? Components(log.despikeNoise[k], components) : json(nullptr)},
                       {"level_removed_gps", perLog(log.levelGps[k])},
                       {"level_removed_enc", perLog(log.levelEnc[k])},
                       {"slope_removed_nt_per_sample", perLog(log.slope[k])},
                       {"dead", h.dead},
                       {"stuck", h.stuck},
                       {"longest_frozen_samples", h.longestFrozen},
                       {"noise_nt", Components(h.noise, components)},
                       {"mean_nt", Components(h.mean, components)},
                       {"gaps", h.gaps},
                       {"longest_gap_samples", h.longestGap}});
  }
  j["sensors"] = sensors;
  return j;
}

}  // namespace

// Gives two decimals whatever the locale, since to_chars always writes a point, and "-" for NaN or
// infinity.
std::string CorrelationText(double correlation) {
  if (!std::isfinite(correlation)) return "-";
  char text[32];
  const auto end =
      std::to_chars(text, text + sizeof text, correlation, std::chars_format::fixed, 2);
  std::string result(text, end.ptr);
  // A tiny negative rounds to zero without a sign.
  if (result == "-0.00") result = "0.00";
  return result;
}

// Words one pair on one line, such as "profiles 3/4: lag 1.250 samples, correlation 0.93,
// sharpness 0.120, weight 0.40".
std::string LagPairText(const LagPair& pair) {
  const auto fixed = [](double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::string(text);
  };
  std::string text = "profiles " + std::to_string(pair.earlierProfile) + "/" +
                     std::to_string(pair.laterProfile) + ": ";
  // The figures of an unmatched pair mean nothing, so only the note is given. A pair that matched
  // but was not used keeps its figures and has the note in place of the weight.
  if (!pair.matched) return text + "not used (" + pair.note + ")";
  text += "lag " + fixed(pair.lag, 3) + " samples, correlation " + CorrelationText(pair.peak) +
          ", sharpness " + fixed(pair.sharpness, 3);
  return text +
         (pair.used ? ", weight " + fixed(pair.weight, 2) : ", not used (" + pair.note + ")");
}

// One fit is listed with its grid figures and, per sensor, the terms of each component. The axis
// is converted from radians to degrees here; the terms are passed on as they are.
json HeadingJson(const HeadingFitReport& heading, int components) {
  const HeadingFit& fit = heading.fit;
  json j{{"headings", HeadingFrameName(heading.frame)},
         {"fitted", fit.fitted},
         {"note", fit.note},
         {"records", fit.records},
         {"cell_m", fit.cellM},
         {"cells", fit.cells},
         {"cells_with_opposite_headings", fit.cellsCompared},
         {"iterations", fit.iterations},
         {"one_axis", fit.oneAxis},
         {"axis_deg", fit.axis * 180 / 3.14159265358979323846}};
  json sensors = json::array();
  for (int k = 0; k < kSensorCount; ++k) {
    json terms = json::array();
    for (int c = 0; c < components; ++c) {
      const HeadingTerms& t = fit.sensors[k].components[c];
      terms.push_back({{"a", t.a}, {"b", t.b}, {"c", t.c}, {"amplitude", t.Amplitude()}});
    }
    sensors.push_back({{"sensor", k + 1}, {"records", fit.sensors[k].records}, {"terms", terms}});
  }
  j["sensors"] = sensors;
  return j;
}

json ReportJson(const RunReport& report, int components) {
  json j;
  j["version"] = ZELVANE_VERSION;
  j["options"] = OptionsJson(report);
  // One choice decides two entries: the point files get the true placement only when it is asked
  // for, while maps and GIS get it unless the legacy one is chosen. With a choice that is neither,
  // the two differ.
  const GeolocationChoice choice = report.geolocation.choice;
  j["placement"] = {{"point_files", GeolocationName(choice == GeolocationChoice::True)},
                    {"maps_and_gis", GeolocationName(choice != GeolocationChoice::Legacy)},
                    {"heading_window_m", report.geolocation.headingWindow}};
  json lag;
  // This section is written even when no lag was estimated, so that the note and the pairs can
  // explain why.
  lag["estimated"] = report.lagEstimated ? json(*report.lagEstimated) : json(nullptr);
  lag["correlation_peak"] = report.lagPeak;
  lag["sharpness"] = report.lagSharpness;
  lag["pairs"] = report.lagPairs;
  lag["note"] = report.lagNote;
  json pairs = json::array();
  for (const LagPair& pair : report.lagPairList) {
    json p{{"profiles", {pair.earlierProfile, pair.laterProfile}}, {"used", pair.used}};
    // Null marks a pair that was not compared, since a plain 0 would read as a measured lag or
    // correlation.
    p["lag"] = pair.matched ? json(pair.lag) : json(nullptr);
    p["correlation_peak"] = pair.matched ? json(pair.peak) : json(nullptr);
    p["sharpness"] = pair.matched ? json(pair.sharpness) : json(nullptr);
    p["contrast"] = pair.matched ? json(pair.contrast) : json(nullptr);
    p["weight"] = pair.weight;
    p["note"] = pair.note;
    pairs.push_back(p);
  }
  lag["per_pair"] = pairs;
  j["lag_estimate"] = lag;
  json logs = json::array();
  for (const LogReport& log : report.logs) {
    logs.push_back(LogJson(log, components, report.options.despike.has_value()));
    // The entry is added to the log pushed just before, so it must follow that push. An empty
    // frame name is listed as null.
    if (report.options.headingCorrection)
      logs.back()["heading_correction"] = {
          {"headings", log.headingFrame.empty() ? json(nullptr) : json(log.headingFrame)},
          {"readings_corrected", log.headingCorrected}};
  }
  j["logs"] = logs;
  if (report.options.headingCorrection) {
    json headings = json::array();
    for (const HeadingFitReport& heading : report.headings)
      headings.push_back(HeadingJson(heading, components));
    j["heading_correction"] = headings;
  }
  // The offset is worked out from the finished logs and is null when the profiles are all odd or
  // all even.
  if (const auto offset = DirectionOffset(report.logs, components)) {
    json list = json::array();
    for (int k = 0; k < kSensorCount; ++k) list.push_back(Components((*offset)[k], components));
    j["direction_offset_odd_minus_even"] = list;
  } else {
    j["direction_offset_odd_minus_even"] = nullptr;
  }
  // Coverage and targets are left out altogether when empty, unlike the offset above, which is
  // then null.
  if (!report.coverage.empty()) {
    json coverage;
    for (const CoverageReport& mode : report.coverage) {
      json gaps = json::array();
      for (const CoverageGapReport& gap : mode.gaps)
        gaps.push_back(
            {{"area_m2", gap.areaM2}, {"width_m", gap.widthM}, {"centre", {gap.xM, gap.yM}}});
      // The mode's name is the key, so modes need distinct names; a second one of the same name
      // would replace the first.
      coverage[mode.mode] = {{"frame", mode.frame},
                             {"tolerance_m", mode.toleranceM},
                             {"cell_m", mode.cellM},
                             {"percent", mode.percent},
                             {"outline_m2", mode.outlineM2},
                             {"covered_m2", mode.coveredM2},
                             {"gaps", gaps}};
    }
    j["coverage"] = coverage;
  }
  if (!report.targets.empty()) {
    json targets;
    for (const TargetsReport& mode : report.targets) {
      json list = json::array();
      for (const TargetRow& t : mode.targets) {
        json row = {{"id", t.id},
                    {"x", t.x},
                    {"y", t.y},
                    {"depth_m", t.depth},
                    {"moment_am2", t.moment},
                    {"fit", t.fit},
                    {"amplitude_nt", t.amplitude},
                    {"sigma_x_m", t.sigmaX},
                    {"sigma_y_m", t.sigmaY},
                    {"sigma_depth_m", t.sigmaDepth}};
        // Longitude and latitude are added only as a pair; a target with just one of them, or
        // neither, has no such keys.
        if (t.lon && t.lat) row["lon"] = *t.lon, row["lat"] = *t.lat;
        list.push_back(row);
      }
      targets[mode.mode] = {{"frame", mode.frame},
                            {"candidates", mode.candidates},
                            {"threshold_nt_per_m", mode.threshold},
                            {"threshold", mode.thresholdGiven ? "given" : "from the noise"},
                            {"noise_nt_per_m", mode.noise},
                            {"field_direction", mode.field},
                            {"targets", list}};
    }
    j["targets"] = targets;
  }
  return j;
}

void WriteReport(const std::string& path, const RunReport& report, int components) {
  ReplacingFileWriter file(path);
  // The whole text is built before Write is called. dump writes NaN and infinity as null and
  // throws on strings that are not valid UTF-8, in which case Commit is never reached.
  file.Write(ReportJson(report, components).dump(2) + "\n");
  file.Commit();
}

}  // namespace zelvane
