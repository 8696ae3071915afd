// Number texts and a whole conversion under a locale whose decimal separator is a comma:
// the tables and files must not change with the process locale.
//
// The suite needs a comma-decimal locale on the machine. It installs nothing: it tries a
// list of common ones and skips when none exists. The CI job installs `locales` and
// generates de_DE.UTF-8 before the tests run, so there the suite always runs.

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>
#include <vector>

#include "LogText.h"
#include "TestFiles.h"
#include "output/PointFiles.h"
#include "positioning/Arrange.h"
#include "shell/FolderRun.h"
#include "shell/SurveySession.h"
#include "survey/NumberFormat.h"
#include "survey/NumberParsing.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

const char* const kCommaLocales[] = {"de_DE.UTF-8", "de_DE.utf8",  "de_DE",       "de_DE@euro",
                                     "fr_FR.UTF-8", "fr_FR.utf8",  "ru_RU.UTF-8", "ru_RU.utf8",
                                     "nl_NL.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8", "pl_PL.UTF-8"};

// Puts the process into the first comma-decimal locale found; returns its name or "".
std::string EnterCommaLocale() {
  for (const char* name : kCommaLocales) {
    if (!std::setlocale(LC_ALL, name)) continue;
    if (std::string(std::localeconv()->decimal_point) == ",") {
      try {
        std::locale::global(std::locale(name));
      } catch (const std::exception&) {
        // the C locale functions already use the comma, which is what matters most
      }
      return name;
    }
  }
  std::setlocale(LC_ALL, "C");
  return "";
}

void LeaveCommaLocale() {
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
}

// Converts one three-component log (both arrangements, both options on) and returns the
// bytes of every file written, in name order, followed by the folder run's combined files.
std::vector<std::string> ConvertAll(const TempDir& dir, const std::string& logText,
                                    const std::string& outName) {
  const fs::path source = dir.Path() / (outName + "-src");
  const fs::path out = dir.Path() / (outName + "-out");
  WriteFile(source / "run07.csv", logText);
  fs::create_directories(out);

  SurveySession session(ConverterVariant::ThreeComponent);
  EXPECT_EQ(OpenLog(session, (source / "run07.csv").string()).outcome, LoadOutcome::Loaded);
  const ArrangeOptions options{true, true};
  EXPECT_TRUE(ArrangeToGps(session.table, session.header, session.variant, options, session.gps)
                  .Completed());
  EXPECT_TRUE(ArrangeToEnc(session.table, session.header, session.variant, options, session.enc)
                  .Completed());
  SavePointFiles(session.gps, session.currentLogName, out.string());
  SavePointFiles(session.enc, session.currentLogName, out.string());

  SurveySession folderSession(ConverterVariant::ThreeComponent);
  const FolderRunResult run =
      ArrangeAllInFolder(folderSession, source.string(), out.string(), "all.txt", options);
  EXPECT_EQ(run.end, FolderRunEnd::Finished);

  std::vector<std::string> files;
  for (const std::string& name : ListNames(out)) {
    files.push_back(name);
    files.push_back(ReadFile(out / name));
  }
  return files;
}

std::string SmallLog() {
  const ConverterVariant v = ConverterVariant::ThreeComponent;
  std::vector<std::string> offsets(24, "0");
  offsets[1] = "120";   // sensor 0: (0, 1.2 m)
  offsets[22] = "330";  // sensor 11: (3.3 m, 0.8 m)
  offsets[23] = "80";
  return LogText(v, RunValuesLine("3", "2.5", "0", offsets),
                 {DataLine(v, "5530.1234", "3710.5678", "1000", "15"),
                  DataLine(v, "5530.2234", "3710.5678", "1400", "-16"),
                  DataLine(v, "5530.3234", "3710.7678", "1800", "17"),
                  DataLine(v, "5530.4234", "3710.8678", "2200", "18")});
}

class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = EnterCommaLocale();
    if (name_.empty()) GTEST_SKIP() << "no comma-decimal locale installed";
  }
  void TearDown() override { LeaveCommaLocale(); }
  std::string name_;
};

TEST_F(CommaLocale, ParsesWithThePoint) {
  SCOPED_TRACE(name_);
  EXPECT_EQ(ParseNumber("12.5"), 12.5);
  EXPECT_EQ(ParseNumber(" -0.25e1 "), -2.5);
  EXPECT_EQ(ParseNumber("5530.1234"), 5530.1234);
  EXPECT_FALSE(TryParseNumber("12,5").has_value());
  EXPECT_FALSE(TryParseNumber("1.000,5").has_value());
  EXPECT_EQ(ParseInteger("+007"), 7);
  EXPECT_FALSE(TryParseInteger("1.000").has_value());
}

TEST_F(CommaLocale, FormatsWithThePoint) {
  SCOPED_TRACE(name_);
  EXPECT_EQ(FormatCoordinate(DegreesFromDdmm(5530.1234)), "55.50205667");
  EXPECT_EQ(FormatCoordinate(0.5), "0.50000000");
  EXPECT_EQ(FormatCoordinate(-123456.123456789), "-123456.12345700");
  EXPECT_EQ(FormatGeneral(9.9L), "9.9");
  EXPECT_EQ(FormatGeneral(-2.5L), "-2.5");
  EXPECT_EQ(FormatGeneral(1.5e20L), "1.5E20");
  EXPECT_EQ(FormatGeneral(1e-5L), "1E-5");
  EXPECT_EQ(FormatGeneral(1234567.5L), "1234567.5");  // no thousands separator either
  EXPECT_EQ(FormatInteger(-1234567), "-1234567");
}

TEST(CommaLocaleConversion, FilesEqualThoseOfTheCLocale) {
  TempDir dir;
  LeaveCommaLocale();
  const std::vector<std::string> plain = ConvertAll(dir, SmallLog(), "c");
  // 6 point files and 7 combined files, each name followed by its bytes
  ASSERT_EQ(plain.size(), 26u);
  auto bytesOf = [&](const std::string& file) {
    for (std::size_t i = 0; i < plain.size(); i += 2)
      if (plain[i] == file) return plain[i + 1];
    return std::string();
  };
  // the encoder worked example of sensor 0 (level (15 - 16 + 17) / 3 = 5 subtracted) and
  // the converted first fix
  const std::string encHead = "X,m;Y,m;Hx,nT;\r\n9.9;2.1;10;\r\n";
  EXPECT_EQ(bytesOf("ENC_HX_run07.txt").substr(0, encHead.size()), encHead);
  EXPECT_EQ(bytesOf("ALL_all.txt").find("\r\n55.50205667;37.17613000;1000;15;15;"),
            bytesOf("ALL_all.txt").find("\r\n"));

  const std::string name = EnterCommaLocale();
  if (name.empty()) GTEST_SKIP() << "no comma-decimal locale installed";
  SCOPED_TRACE(name);
  const std::vector<std::string> comma = ConvertAll(dir, SmallLog(), "comma");
  LeaveCommaLocale();
  ASSERT_EQ(comma.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); i += 2) {
    SCOPED_TRACE(plain[i]);
    EXPECT_EQ(comma[i], plain[i]);
    EXPECT_EQ(comma[i + 1], plain[i + 1]);
  }
}

}  // namespace
}  // namespace zelvane
