// What the window shares with the converter around field processing: the converter options that
// repeat a window's settings, and the report as an outline and a sensor table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/ProcessingArguments.h"
#include "shell/ReportOutline.h"

namespace zelvane {
namespace {

// Builds option sets and one run report by hand and compares the argument list, outline, sensor
// table and JSON made from them with literal expectations. TwoLogs returns a new report on each
// call, so a test may change its copy without touching another. Find walks an outline by labels
// and the tests then compare the node's value. The expected texts quote the figures of TwoLogs in
// rounded form, so a figure changed there has to be changed in the tests that quote it.
constexpr auto k3C = ConverterVariant::ThreeComponent;
constexpr auto kGrad = ConverterVariant::Gradiometer;

// Whole vectors are compared, so the order of the arguments counts as much as their text. An
// option and its value are two elements, as in "--lag", "-2.25"; --despike is one element with its
// value joined on by '='.
TEST(ProcessingArguments, TheConverterOptionsOfTheSettings) {
  ProcessingOptions despiked;
  despiked.despike = DespikeSettings{9, 3.5};
  // Shared by two cases. With levelling on, the fraction 0.125 is written as a percentage,
  // "trimmed:12.5"; with levelling off, the method and the survey scope drop out and "--detrend"
  // is what remains.
  ProcessingOptions robust;
  robust.level = LevelMethod::Trimmed;
  robust.trimmedFraction = 0.125;
  robust.levelScope = LevelScope::Survey;
  robust.detrend = true;
  // The profile scope serves the trend lines as well as the levels, so detrending keeps
  // "--level-per profile" even without levelling. In passLevels neither is on, and the same scope
  // leaves no argument.
  ProcessingOptions passLines;
  passLines.levelScope = LevelScope::Profile;
  passLines.detrend = true;
  ProcessingOptions passLevels;
  passLevels.levelScope = LevelScope::Profile;
  ProcessingOptions lagged;
  lagged.lag = -2.25;
  lagged.skipUnrepaired = true;
  ProcessingOptions estimated;
  estimated.lagAuto = true;
  const struct Case {
    const char* name;
    ConverterVariant variant;
    bool averageHeading, levelSignals;
    ProcessingOptions processing;
    std::vector<std::string> expected;
    // Last and with a default: a case that omits it gets Default, which adds no --geolocation
    // argument.
    GeolocationChoice positions = GeolocationChoice::Default;
  } cases[] = {
      {"nothing on", k3C, false, false, {}, {"--variant", "3c"}},
      {"specified positions everywhere",
       k3C,
       false,
       false,
       {},
       {"--variant", "3c", "--geolocation", "legacy"},
       GeolocationChoice::Legacy},
      {"metre-true positions everywhere",
       kGrad,
       true,
       false,
       {},
       {"--variant", "gradiometer", "--avg-heading", "--geolocation", "true"},
       GeolocationChoice::True},
      {"check boxes",
       kGrad,
       true,
       true,
       {},
       {"--variant", "gradiometer", "--avg-heading", "--level-signals"}},
      {"despiked", k3C, false, false, despiked, {"--variant", "3c", "--despike=9,3.5"}},
      {"robust levels",
       k3C,
       false,
       true,
       robust,
       {"--variant", "3c", "--level-signals", "--level", "trimmed:12.5", "--level-per", "survey",
        "--detrend"}},
      // Without levelling, the level method and scope are not options of the run.
      {"levels without levelling", k3C, false, false, robust, {"--variant", "3c", "--detrend"}},
      {"a line per pass without levelling",
       k3C,
       false,
       false,
       passLines,
       {"--variant", "3c", "--level-per", "profile", "--detrend"}},
      {"a level per pass without levelling", k3C, false, false, passLevels, {"--variant", "3c"}},
      {"lagged",
       k3C,
       false,
       false,
       lagged,
       {"--variant", "3c", "--lag", "-2.25", "--skip-unrepaired"}},
      {"estimated lag",
       kGrad,
       false,
       false,
       estimated,
       {"--variant", "gradiometer", "--lag", "auto"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArrangeOptions arrange;
    arrange.averageHeading = c.averageHeading;
    arrange.levelSignals = c.levelSignals;
    arrange.geolocation.choice = c.positions;
    EXPECT_EQ(EquivalentArguments(c.variant, arrange, c.processing), c.expected);
  }
}

// The outline node reached by `labels` from `root`; fails the test when there is none.
const OutlineNode* Find(const OutlineNode& root, const std::vector<std::string>& labels) {
  // The result points into `root`, so the outline must outlive it. An empty path gives the root
  // itself.
  const OutlineNode* node = &root;
  for (const std::string& label : labels) {
    const OutlineNode* next = nullptr;
    for (const OutlineNode& child : node->children)
      if (child.label == label) next = &child;
    if (next == nullptr) {
      // ADD_FAILURE records the failure and lets the test run on, so callers check for null before
      // using the node.
      ADD_FAILURE() << "no node '" << label << "'";
      return nullptr;
    }
    node = next;
  }
  return node;
}

RunReport TwoLogs() {
  RunReport report;
  report.arguments = {"--variant", "3c", "--lag", "auto"};
  report.lagEstimated = 2.75;
  report.lagPeak = 0.934;
  report.lagSharpness = 0.0712;
  report.lagPairs = 1;
  LagPair used;
  used.earlierProfile = 0;
  used.laterProfile = 1;
  used.matched = true;
  used.lag = 2.75;
  used.peak = 0.934;
  used.sharpness = 0.0712;
  used.weight = 1;
  used.used = true;
  // Copied from `used`, so it stays matched and keeps sharpness 0.0712. With used = false the
  // outline writes "not used" and the note where the weight would stand.
  LagPair quiet = used;
  quiet.earlierProfile = 1;
  quiet.laterProfile = 2;
  quiet.lag = -4.5;
  quiet.peak = 0.21;
  quiet.weight = 0;
  quiet.used = false;
  quiet.note = "correlation below 0.50";
  // Not matched, so its lag and peak mean nothing: the outline gives the note without figures, and
  // the JSON gives null.
  LagPair apart;
  apart.earlierProfile = 2;
  apart.laterProfile = 3;
  apart.note = "the passes do not overlap enough";
  report.lagPairList = {used, quiet, apart};
  LogReport up;
  up.log = "line_00.csv";
  up.profile = 0;
  up.direction = 1;
  up.load.leadingFixesFilled = 4;
  up.load.laterFixesFilled = 17;
  // Source of the log's own count, 3, in the outline. The sensor table shows repaired[0] instead,
  // which is 2; the two are set independently here.
  up.load.readingsRepaired = 3;
  up.densifiedFixes = 120;
  up.repaired[0] = 2;
  up.unrepaired[0] = 1;
  // One entry per sensor: 1 for sensor 1 and 2 for sensor 12, which add up to the log's total of
  // 3.
  up.spikes = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  up.lag = 2.75;
  // Read with three components this is Hx, Hy and Hz; read with two it is H and grad(H), and the
  // third number is not shown.
  up.levelGps[0] = {48012, -37, 0};
  up.slope[0] = {0.0125, 0, 0};
  up.speedMedian = 0.17;
  up.speedMean = 0.1684;
  up.sensors[3].dead = true;
  up.sensors[5].stuck = true;
  up.sensors[0].noise = {1.234, 0.5, 0};
  up.sensors[5].longestFrozen = 42;
  up.despikeNoise[0] = {1.5, 2.25, 1};
  up.gps.placed = 1188;
  up.gps.leftOutByLag = 36;
  up.enc.placed = 400;
  up.enc.stop = PlacementStop{21, 4, "x12", "'x12' is not a valid integer"};
  up.warnings = {"despiking skipped: the window of 9 samples is longer than the log (5 samples)"};
  // Figures not set below are the same in both logs. The mean of sensor 1 is set in `back` alone
  // and counts as 0 in `up`, so the offset, odd minus even, is 10 - 0, 20 - 0 and 30 - 0.
  LogReport back = up;
  back.log = "line_01.csv";
  back.profile = 1;
  back.direction = -1;
  back.sensors[0].mean = {10, 20, 30};
  report.logs = {up, back};
  return report;
}

TEST(ReportOutline, WhatEachLogTells) {
  // The second argument is the number of field components per sensor, 3 here and 2 for a
  // gradiometer.
  const OutlineNode outline = ReportOutline(TwoLogs(), 3);
  ASSERT_EQ(outline.children.size(), 3u);
  // Precision depends on the place: the lag of 2.75 reads "2.75 samples" in the summary but "2.750
  // samples" for a pair, and the sharpness of 0.0712 reads 0.07 and 0.071.
  const struct Case {
    std::vector<std::string> path;
    std::string value;
  } cases[] = {
      {{"Run", "Options"}, "--variant 3c --lag auto"},
      {{"Run", "GPS positions"}, "point files legacy, maps and GIS files true"},
      {{"Run", "Lag estimate"},
       "2.75 samples (correlation 0.93, sharpness 0.07, 1 pair of opposite passes)"},
      {{"Run", "Lag estimate", "profiles 0/1"},
       "lag 2.750 samples, correlation 0.93, sharpness 0.071, weight 1.00"},
      {{"Run", "Lag estimate", "profiles 1/2"},
       "lag -4.500 samples, correlation 0.21, sharpness 0.071, not used (correlation below 0.50)"},
      {{"Run", "Lag estimate", "profiles 2/3"}, "not used (the passes do not overlap enough)"},
      {{"Run", "Logs"}, "2"},
      {{"Run", "Direction offset, odd minus even profiles (nT)", "Sensor 1"},
       "Hx 10.0, Hy 20.0, Hz 30.0"},
      {{"line_00.csv"}, "profile 0, count rising"},
      {{"line_01.csv"}, "profile 1, count falling"},
      {{"line_00.csv", "Fixes filled before the first fix"}, "4"},
      {{"line_00.csv", "Fixes filled from the last fix"}, "17"},
      {{"line_00.csv", "Coordinate cells densified"}, "120"},
      {{"line_00.csv", "Readings repaired (copied from the next sample)"}, "3"},
      {{"line_00.csv", "Readings left unrepaired (0 nT)"}, "1"},
      {{"line_00.csv", "Spikes replaced"}, "3"},
      {{"line_00.csv", "Lag"}, "2.75 samples"},
      {{"line_00.csv", "Cart speed (m per sample)"}, "median 0.170, mean 0.168"},
      {{"line_00.csv", "GPS arrangement"}, "1188 placed, 36 left out by the lag"},
      {{"line_00.csv", "Encoder arrangement"},
       "400 placed; stopped at row 21, column 4 ('x12'): 'x12' is not a valid integer"},
      {{"line_00.csv", "Warnings"}, "1"},
      {{"line_00.csv", "Sensors"}, "2 dead or stuck"},
      {{"line_00.csv", "Sensors", "Sensor 1"}, "ok"},
      {{"line_00.csv", "Sensors", "Sensor 4"}, "dead"},
      {{"line_00.csv", "Sensors", "Sensor 6"}, "stuck"},
      {{"line_00.csv", "Sensors", "Sensor 1", "Level removed, GPS (nT)"}, "Hx 48012, Hy -37, Hz 0"},
      {{"line_00.csv", "Sensors", "Sensor 1", "Slope removed (nT per sample)"},
       "Hx 0.013, Hy 0.000, Hz 0.000"},
      {{"line_00.csv", "Sensors", "Sensor 1", "Noise (nT)"}, "Hx 1.23, Hy 0.50, Hz 0.00"},
      {{"line_00.csv", "Sensors", "Sensor 12", "Spikes replaced"}, "2"},
      {{"line_00.csv", "Sensors", "Sensor 6", "Longest frozen stretch (samples)"}, "42"},
      {{"line_00.csv", "Sensors", "Sensor 1", "Despike noise scale (nT)"},
       "Hx 1.50, Hy 2.25, Hz 1.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.back());
    if (const OutlineNode* node = Find(outline, c.path)) {
      EXPECT_EQ(node->value, c.value);
    }
  }
  // "Warnings" holds the count as its value; the text of a warning is the label of a child.
  const OutlineNode* warning = Find(outline, {"line_00.csv", "Warnings"});
  ASSERT_NE(warning, nullptr);
  ASSERT_EQ(warning->children.size(), 1u);
  EXPECT_EQ(warning->children[0].label, TwoLogs().logs[0].warnings[0]);
}

// The report file carries the same figures: every pair of the lag estimate, the longest
// frozen stretch, and the despiking noise only when despiking ran.
TEST(ReportJson, PairsFrozenStretchesAndDespikeNoise) {
  RunReport report = TwoLogs();
  const struct Case {
    bool despiked;
    nlohmann::json noise;
  } cases[] = {{false, nullptr}, {true, {1.5, 2.25, 1.0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.despiked ? "despiked" : "not despiked");
    // Both cases share one report and despiking is not switched off again, so the case without it
    // has to come first.
    if (c.despiked) report.options.despike = DespikeSettings{};
    const nlohmann::json j = ReportJson(report, 3);
    // `j` is const, so operator[] cannot add a key: each key read here has to exist, and null
    // means a key that is present with a null value.
    const nlohmann::json& pairs = j["lag_estimate"]["per_pair"];
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0]["profiles"], nlohmann::json({0, 1}));
    EXPECT_EQ(pairs[0]["used"], true);
    EXPECT_EQ(pairs[0]["lag"], 2.75);
    EXPECT_EQ(pairs[0]["weight"], 1.0);
    EXPECT_EQ(pairs[1]["used"], false);
    EXPECT_EQ(pairs[1]["note"], "correlation below 0.50");
    EXPECT_EQ(pairs[2]["lag"], nullptr);
    EXPECT_EQ(pairs[2]["correlation_peak"], nullptr);
    EXPECT_EQ(j["logs"][0]["sensors"][5]["longest_frozen_samples"], 42);
    EXPECT_EQ(j["logs"][0]["sensors"][5]["stuck"], true);
    EXPECT_EQ(j["logs"][0]["sensors"][0]["despike_noise_nt"], c.noise);
  }
}

// The list of pairs stays filled throughout; with no estimate, the note decides the text. An empty
// note reads "not asked for", and the other case's note is quoted after "no estimate: ".
TEST(ReportOutline, LagEstimateAndDirectionOffsetWhenThereIsNone) {
  RunReport report = TwoLogs();
  const struct Case {
    const char* name;
    std::optional<double> estimate;
    std::string note;
    std::string text;
  } cases[] = {
      {"no estimate", std::nullopt, "a single pass: no opposite passes to compare",
       "no estimate: a single pass: no opposite passes to compare"},
      {"not asked", std::nullopt, "", "not asked for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    report.lagEstimated = c.estimate;
    report.lagNote = c.note;
    const OutlineNode outline = ReportOutline(report, 3);
    if (const OutlineNode* node = Find(outline, {"Run", "Lag estimate"})) {
      EXPECT_EQ(node->value, c.text);
    }
  }
  report.logs.pop_back();  // even profiles only
  // Profile 0 alone has no odd partner. The offset node still appears, with the reason as its
  // value and no sensors below it.
  const OutlineNode outline = ReportOutline(report, 2);
  const OutlineNode* offset =
      Find(outline, {"Run", "Direction offset, odd minus even profiles (nT)"});
  ASSERT_NE(offset, nullptr);
  EXPECT_EQ(offset->value, "none: needs odd and even profiles");
  EXPECT_TRUE(offset->children.empty());
  // Gradiometer components.
  const OutlineNode* level =
      Find(outline, {"line_00.csv", "Sensors", "Sensor 1", "Level removed, GPS (nT)"});
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->value, "H 48012, grad(H) -37");
}

// Row k belongs to sensor k + 1. Cell 1 is the state, cells 2 and 3 are the repaired and
// unrepaired readings and cell 5 the spikes, so rows[11][5] is the 2 spikes of sensor 12.
TEST(ReportOutline, SensorTableOfALog) {
  const SensorTable table = SensorTableOf(TwoLogs().logs[0], 3);
  ASSERT_EQ(table.rows.size(), 12u);
  ASSERT_EQ(table.columns.size(), table.rows[0].size());
  EXPECT_EQ(table.rows[0],
            (std::vector<std::string>{"1", "ok", "2", "1", "0", "1", "Hx 48012, Hy -37, Hz 0",
                                      "Hx 0, Hy 0, Hz 0", "Hx 1.23, Hy 0.50, Hz 0.00", "0", "0"}));
  EXPECT_EQ(table.rows[3][1], "dead");
  EXPECT_EQ(table.rows[11][5], "2");
}

}  // namespace
}  // namespace zelvane
