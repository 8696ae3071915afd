/*
 * Turns a RunReport into display text in two shapes: a tree for the whole run and a flat table for
 * one log. ReportOutline builds the "Run" node and calls LogNode for each log, which calls
 * SensorNode for each sensor; SensorTableOf draws on the same per-sensor data. Both shapes format
 * through the same small helpers, so a change to one of those shows in the tree and the table
 * alike. No state is kept between calls.
 */
#include "shell/ReportOutline.h"

#include <charconv>
#include <cmath>
#include <numeric>

#include "shell/ProcessingArguments.h"

namespace zelvane {

namespace {

// Fixed notation with `decimals` digits after the point, never in the user's locale.
std::string Fixed(double value, int decimals) {
  // Infinities and NaN have no useful digits, so a dash stands in for them.
  if (!std::isfinite(value)) return "-";
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, end.ptr);
  // Text made only of '-', '0' and '.' is a value that rounded to zero. It is rebuilt without its
  // sign: -0.004 with 2 decimals comes out of to_chars as "-0.00" and is returned as "0.00"; with
  // 0 decimals the result is "0".
  if (text.find_first_not_of("-0.") == std::string::npos)
    text = decimals ? "0." + std::string(decimals, '0') : "0";
  return text;
}

std::string Count(std::size_t n) { return std::to_string(n); }

std::size_t Sum(const PerSensorCounts& counts) {
  return std::accumulate(counts.begin(), counts.end(), std::size_t{0});
}

const char* const kThreeComponent[] = {"Hx", "Hy", "Hz"};
const char* const kGradiometer[] = {"H", "grad(H)"};

// A count other than 3 selects the gradiometer names, of which there are two, so `c` must stay
// below 2 there and below 3 otherwise.
const char* ComponentName(int components, int c) {
  return components == 3 ? kThreeComponent[c] : kGradiometer[c];
}

// "Hx 12, Hy -3, Hz 0"
std::string ComponentsText(const std::array<double, 3>& values, int components, int decimals) {
  std::string text;
  // The array has room for three values, but only the first `components` are shown; a gradiometer
  // run leaves the third out.
  for (int c = 0; c < components; ++c) {
    if (c) text += ", ";
    text += std::string(ComponentName(components, c)) + " " + Fixed(values[c], decimals);
  }
  return text;
}

// The lag part appears only when readings were left out, and the stop only when there was one: "52
// placed, 3 left out by the lag; stopped at row 19, column 4 ('x12'): " and then the message.
std::string ArrangementText(const ArrangementReport& arrangement) {
  std::string text = Count(arrangement.placed) + " placed";
  if (arrangement.leftOutByLag > 0)
    text += ", " + Count(arrangement.leftOutByLag) + " left out by the lag";
  if (arrangement.stop)
    text += "; stopped at row " + std::to_string(arrangement.stop->row) + ", column " +
            std::to_string(arrangement.stop->column) + " ('" + arrangement.stop->cellText +
            "'): " + arrangement.stop->message;
  return text;
}

// An estimate takes precedence over a note; the note is shown only when there is no estimate, and
// with neither the text says that none was asked for.
std::string LagEstimateText(const RunReport& report) {
  if (report.lagEstimated)
    return OptionNumberText(*report.lagEstimated) + " samples (correlation " +
           CorrelationText(report.lagPeak) + ", sharpness " + Fixed(report.lagSharpness, 2) + ", " +
           std::to_string(report.lagPairs) + (report.lagPairs == 1 ? " pair" : " pairs") +
           " of opposite passes)";
  if (!report.lagNote.empty()) return "no estimate: " + report.lagNote;
  return "not asked for";
}

std::string DirectionText(int direction) {
  return direction > 0 ? "count rising" : direction < 0 ? "count falling" : "count standing";
}

// A sensor flagged both dead and stuck is reported as dead, because that flag is tested first.
std::string SensorState(const SensorHealth& health) {
  if (health.dead) return "dead";
  if (health.stuck) return "stuck";
  return "ok";
}

// `k` counts from 0 and indexes the arrays of the log; the label counts from 1. The decimals
// differ by row to suit the quantity: none for levels, three for the slope per sample.
OutlineNode SensorNode(const LogReport& log, int k, int components) {
  const SensorHealth& h = log.sensors[k];
  OutlineNode node{"Sensor " + std::to_string(k + 1), SensorState(h), {}};
  node.children = {
      {"Readings repaired", Count(log.repaired[k]), {}},
      {"Readings left unrepaired (0 nT)", Count(log.unrepaired[k]), {}},
      {"Unrepaired readings left out", Count(log.leftOutUnrepaired[k]), {}},
      {"Spikes replaced", Count(log.spikes[k]), {}},
      {"Despike noise scale (nT)", ComponentsText(log.despikeNoise[k], components, 2), {}},
      {"Level removed, GPS (nT)", ComponentsText(log.levelGps[k], components, 0), {}},
      {"Level removed, encoder (nT)", ComponentsText(log.levelEnc[k], components, 0), {}},
      {"Slope removed (nT per sample)", ComponentsText(log.slope[k], components, 3), {}},
      {"Noise (nT)", ComponentsText(h.noise, components, 2), {}},
      {"Mean (nT)", ComponentsText(h.mean, components, 1), {}},
      {"Gaps", Count(h.gaps), {}},
      {"Longest gap (samples)", Count(h.longestGap), {}},
      {"Longest frozen stretch (samples)", Count(h.longestFrozen), {}},
  };
  return node;
}

// Builds the node of one log: the totals first, then the warnings, then a node per sensor. Counts
// held per sensor are summed here, while SensorNode shows them singly.
OutlineNode LogNode(const LogReport& log, int components) {
  OutlineNode node{
      log.log, "profile " + std::to_string(log.profile) + ", " + DirectionText(log.direction), {}};
  auto add = [&node](std::string label, std::string value) {
    node.children.push_back({std::move(label), std::move(value), {}});
  };
  add("Fixes filled before the first fix", Count(log.load.leadingFixesFilled));
  add("Fixes filled from the last fix", Count(log.load.laterFixesFilled));
  add("Coordinate cells densified", Count(log.densifiedFixes));
  add("Readings repaired (copied from the next sample)", Count(log.load.readingsRepaired));
  add("Readings left unrepaired (0 nT)", Count(Sum(log.unrepaired)));
  add("Unrepaired readings left out", Count(Sum(log.leftOutUnrepaired)));
  add("Spikes replaced", Count(Sum(log.spikes)));
  add("Lag", log.lag ? OptionNumberText(*log.lag) + " samples" : "none");
  add("Cart speed (m per sample)",
      "median " + Fixed(log.speedMedian, 3) + ", mean " + Fixed(log.speedMean, 3));
  add("GPS arrangement", ArrangementText(log.gps));
  add("Encoder arrangement", ArrangementText(log.enc));
  // The node is present even without warnings, with the value "0", so that the outline has the
  // same shape for each log.
  OutlineNode warnings{"Warnings", Count(log.warnings.size()), {}};
  for (const std::string& warning : log.warnings) warnings.children.push_back({warning, "", {}});
  node.children.push_back(std::move(warnings));
  OutlineNode sensors{"Sensors", "", {}};
  std::size_t flagged = 0;
  for (int k = 0; k < kSensorCount; ++k) {
    sensors.children.push_back(SensorNode(log, k, components));
    // One increment per sensor, so a sensor with both flags counts once in "dead or stuck".
    if (log.sensors[k].dead || log.sensors[k].stuck) ++flagged;
  }
  sensors.value = flagged ? Count(flagged) + " dead or stuck" : "none dead or stuck";
  node.children.push_back(std::move(sensors));
  return node;
}

}  // namespace

OutlineNode ReportOutline(const RunReport& report, int components) {
  OutlineNode root;
  OutlineNode run{"Run", "version " + std::string(ZELVANE_VERSION), {}};
  std::string options;
  for (const std::string& argument : report.arguments)
    options += (options.empty() ? "" : " ") + argument;
  run.children.push_back({"Options", options, {}});
  const GeolocationChoice choice = report.geolocation.choice;
  // The two tests differ on purpose of the choice: True turns both on and Legacy turns both off,
  // while a choice that is neither gives false for the point files and true for the maps and GIS
  // files.
  run.children.push_back(
      {"GPS positions",
       std::string("point files ") + GeolocationName(choice == GeolocationChoice::True) +
           ", maps and GIS files " + GeolocationName(choice != GeolocationChoice::Legacy),
       {}});
  OutlineNode lag{"Lag estimate", LagEstimateText(report), {}};
  for (const LagPair& pair : report.lagPairList) {
    const std::string text = LagPairText(pair);
    // LagPairText has to put ": " between its two parts. The text is cut at the first one, and
    // colon + 2 skips both characters: "a: b" gives label "a" and value "b".
    const std::size_t colon = text.find(": ");
    lag.children.push_back({text.substr(0, colon), text.substr(colon + 2), {}});
  }
  run.children.push_back(lag);
  OutlineNode offset{"Direction offset, odd minus even profiles (nT)", "", {}};
  // An empty result means that no offset could be formed; the node then explains this in its value
  // and has no children.
  if (const auto offsets = DirectionOffset(report.logs, components)) {
    for (int k = 0; k < kSensorCount; ++k)
      offset.children.push_back(
          {"Sensor " + std::to_string(k + 1), ComponentsText((*offsets)[k], components, 1), {}});
  } else {
    offset.value = "none: needs odd and even profiles";
  }
  run.children.push_back(std::move(offset));
  run.children.push_back({"Logs", Count(report.logs.size()), {}});
  root.children.push_back(std::move(run));
  for (const LogReport& log : report.logs) root.children.push_back(LogNode(log, components));
  return root;
}

SensorTable SensorTableOf(const LogReport& log, int components) {
  SensorTable table;
  // The cells of each row below follow this order by position alone, so a column added, removed or
  // moved here needs the same change in push_back.
  table.columns = {"Sensor",    "State",         "Repaired",   "Unrepaired", "Left out",   "Spikes",
                   "Level GPS", "Level encoder", "Noise (nT)", "Gaps",       "Longest gap"};
  for (int k = 0; k < kSensorCount; ++k) {
    const SensorHealth& h = log.sensors[k];
    table.rows.push_back({std::to_string(k + 1), SensorState(h), Count(log.repaired[k]),
                          Count(log.unrepaired[k]), Count(log.leftOutUnrepaired[k]),
                          Count(log.spikes[k]), ComponentsText(log.levelGps[k], components, 0),
                          ComponentsText(log.levelEnc[k], components, 0),
                          ComponentsText(h.noise, components, 2), Count(h.gaps),
                          Count(h.longestGap)});
  }
  return table;
}

}  // namespace zelvane
