// Whole conversions by the command-line converter, compared byte for byte with the expected
// files of each case in data/golden/<case>:
//   input/    the log or the source folder,
//   args      the arguments, one per line ({in}: the input folder, {out}: the output folder),
//   status    line 1 the exit status, line 2 a text standard error must contain (may be empty),
//   expected/ every file the run writes (nothing else may appear).
// A second suite checks that the converter writes what SAVE FILES writes for the same tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ConverterRun.h"
#include "TestFiles.h"
#include "output/PointFiles.h"
#include "positioning/Arrange.h"
#include "shell/SurveySession.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

const fs::path kGolden = fs::path(ZELVANE_TEST_DATA) / "golden";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Substitute(std::string arg, const std::string& in, const std::string& out) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{in}", in}, {"{out}", out}})
    for (std::size_t p = arg.find(key); p != std::string::npos; p = arg.find(key, p + value.size()))
      arg.replace(p, key.size(), value);
  return arg;
}

// Runs the converter with the case's arguments, writing into `out`.
RunResult RunCase(const fs::path& caseDir, const fs::path& out, const fs::path& scratch) {
  std::vector<std::string> args;
  for (const std::string& arg : Lines(ReadFile(caseDir / "args")))
    if (!arg.empty()) args.push_back(Substitute(arg, (caseDir / "input").string(), out.string()));
  return RunConverter(args, scratch);
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kGolden))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string CaseLabel(const ::testing::TestParamInfo<std::string>& info) {
  std::string s = info.param;
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

class GoldenCase : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenCase, OutputsMatchByteForByte) {
  const fs::path caseDir = kGolden / GetParam();
  TempDir out, scratch;
  const RunResult run = RunCase(caseDir, out.Path(), scratch.Path());

  const std::vector<std::string> status = Lines(ReadFile(caseDir / "status"));
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(run.status, std::stoi(status[0])) << run.err;
  if (status.size() > 1 && !status[1].empty()) {
    EXPECT_NE(run.err.find(status[1]), std::string::npos)
        << "stderr: " << run.err << "\nexpected to contain: " << status[1];
  }

  const fs::path expectedDir = caseDir / "expected";
  const std::vector<std::string> expected =
      fs::exists(expectedDir) ? ListNames(expectedDir) : std::vector<std::string>{};
  EXPECT_EQ(ListNames(out.Path()), expected);
  for (const std::string& name : expected) {
    SCOPED_TRACE(name);
    if (!fs::exists(out.Path() / name)) continue;
    const std::string want = ReadFile(expectedDir / name);
    const std::string got = ReadFile(out.Path() / name);
    if (got == want) continue;
    // report the first differing line rather than two whole files
    const std::vector<std::string> w = Lines(want), g = Lines(got);
    std::size_t i = 0;
    while (i < w.size() && i < g.size() && w[i] == g[i]) ++i;
    ADD_FAILURE() << "files differ at line " << i + 1
                  << "\n  expected: " << (i < w.size() ? w[i] : "<end>")
                  << "\n  actual:   " << (i < g.size() ? g[i] : "<end>") << "\n  (" << w.size()
                  << " vs " << g.size() << " lines)";
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenCase, ::testing::ValuesIn(CaseNames()), CaseLabel);

// ---------------------------------------------------------------------------------------
// The converter's point files are those SAVE FILES writes for the same arranged tables.

class RoundTrip : public ::testing::TestWithParam<std::string> {};

std::vector<std::string> SingleLogCases() {
  std::vector<std::string> names;
  for (const std::string& name : CaseNames()) {
    const std::vector<std::string> args = Lines(ReadFile(kGolden / name / "args"));
    const std::vector<std::string> status = Lines(ReadFile(kGolden / name / "status"));
    if (std::find(args.begin(), args.end(), "--folder") == args.end() && !status.empty() &&
        status[0] == "0")
      names.push_back(name);
  }
  return names;
}

TEST_P(RoundTrip, ConverterFilesEqualSavedTables) {
  const fs::path caseDir = kGolden / GetParam();
  ConverterVariant variant = ConverterVariant::ThreeComponent;
  ArrangeOptions options;
  std::string log;
  const std::vector<std::string> args = Lines(ReadFile(caseDir / "args"));
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--variant" && i + 1 < args.size() && args[i + 1] == "gradiometer")
      variant = ConverterVariant::Gradiometer;
    if (args[i] == "--avg-heading") options.averageHeading = true;
    if (args[i] == "--level-signals") options.levelSignals = true;
    if (args[i].rfind("{in}/", 0) == 0) log = Substitute(args[i], (caseDir / "input").string(), "");
  }
  ASSERT_FALSE(log.empty());

  TempDir converted, saved, scratch;
  const RunResult run = RunCase(caseDir, converted.Path(), scratch.Path());
  ASSERT_EQ(run.status, 0) << run.err;

  SurveySession session(variant);
  ASSERT_EQ(OpenLog(session, log).outcome, LoadOutcome::Loaded);
  ArrangeToGps(session.table, session.header, session.variant, options, session.gps);
  ArrangeToEnc(session.table, session.header, session.variant, options, session.enc);
  SavePointFiles(session.gps, session.currentLogName, saved.Str());
  SavePointFiles(session.enc, session.currentLogName, saved.Str());

  const std::vector<std::string> names = ListNames(saved.Path());
  EXPECT_EQ(ListNames(converted.Path()), names);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(2 * ComponentCount(variant)));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(converted.Path() / name), ReadFile(saved.Path() / name));
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, RoundTrip, ::testing::ValuesIn(SingleLogCases()), CaseLabel);

}  // namespace
}  // namespace zelvane
