// The CRS a user names: "utm" or "EPSG:<code>" of a projected CRS in metres, checked against
// PROJ's register, and the EPSG code a choice comes to for a run.

#include <gtest/gtest.h>

#include <string>

#include "geo/CrsChoice.h"
#include "geo/CrsError.h"

namespace zelvane {
namespace {

// Follows a user's CRS choice from text to the EPSG code used for a run. ParseCrsChoice turns the
// text into a CrsChoice or throws a CrsError whose message is meant for the user, and it is run
// both with a ProjContext handed in and without one. ResolveCrs then combines the choice with the
// extent of the first track and gives a code and a note, empty when there is nothing to report.
// The messages are compared in full, so a change of wording has to be made in these tables as
// well.
TEST(ParseCrsChoice, AcceptsUtmAndProjectedEpsgCodes) {
  const struct {
    const char* text;
    CrsChoice::Kind kind;
    // Stays 0 for utm, since the zone is not known until ResolveCrs sees a track.
    int epsg;
    // Text() gives one spelling per choice: epsg:32633 and EPSG:032633 both come back as
    // EPSG:32633, with the prefix in capitals and the leading zero gone.
    const char* canonical;
  } cases[] = {
      {"utm", CrsChoice::Kind::Utm, 0, "utm"},
      {"UTM", CrsChoice::Kind::Utm, 0, "utm"},
      {"Utm", CrsChoice::Kind::Utm, 0, "utm"},
      {"EPSG:32633", CrsChoice::Kind::Epsg, 32633, "EPSG:32633"},
      {"epsg:32633", CrsChoice::Kind::Epsg, 32633, "EPSG:32633"},
      {"Epsg:32723", CrsChoice::Kind::Epsg, 32723, "EPSG:32723"},
      {"EPSG:032633", CrsChoice::Kind::Epsg, 32633, "EPSG:32633"},
      {"EPSG:2056", CrsChoice::Kind::Epsg, 2056, "EPSG:2056"},     // Swiss LV95
      {"EPSG:3035", CrsChoice::Kind::Epsg, 3035, "EPSG:3035"},     // northing first
      {"EPSG:31468", CrsChoice::Kind::Epsg, 31468, "EPSG:31468"},  // another datum
      {"EPSG:5041", CrsChoice::Kind::Epsg, 5041, "EPSG:5041"},     // polar
  };
  const ProjContext context;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Both overloads must agree, so the same three checks run on the result of each.
    for (const CrsChoice& choice : {ParseCrsChoice(c.text, context), ParseCrsChoice(c.text)}) {
      EXPECT_EQ(choice.kind, c.kind);
      EXPECT_EQ(choice.epsg, c.epsg);
      EXPECT_EQ(choice.Text(), c.canonical);
    }
  }
}

// Malformed text is quoted just as typed and followed by the hint, so "epsg:" keeps its small
// letters. Text with a well-formed code is reported in the canonical spelling without the hint, as
// epsg:4326 shows. The code 99999999999 does not fit a 32-bit int, yet it must be refused as
// unknown with its digits intact, not wrapped to another code.
TEST(ParseCrsChoice, RefusesWithAMessageForTheUser) {
  const std::string hint = ": give utm or EPSG:<code> of a projected CRS, such as EPSG:32633";
  const struct {
    const char* text;
    std::string message;
  } cases[] = {
      {"EPSG:", "'EPSG:' has no code" + hint},
      {"epsg:", "'epsg:' has no code" + hint},
      {"EPSG:abc", "'EPSG:abc' has a code that is not a number" + hint},
      {"EPSG:-32633", "'EPSG:-32633' has a code that is not a number" + hint},
      {"EPSG:+32633", "'EPSG:+32633' has a code that is not a number" + hint},
      {"EPSG: 32633", "'EPSG: 32633' has a code that is not a number" + hint},
      {"EPSG:32633 ", "'EPSG:32633 ' has a code that is not a number" + hint},
      {"EPSG:326.33", "'EPSG:326.33' has a code that is not a number" + hint},
      {"foo", "'foo' is not a CRS choice" + hint},
      {"", "'' is not a CRS choice" + hint},
      {" utm", "' utm' is not a CRS choice" + hint},
      {"utm32", "'utm32' is not a CRS choice" + hint},
      {"EPSG32633", "'EPSG32633' is not a CRS choice" + hint},
      {"ESRI:102100", "'ESRI:102100' is not a CRS choice" + hint},
      {"EPS", "'EPS' is not a CRS choice" + hint},
      {"EPSG:99999", "EPSG:99999 is not a known coordinate reference system"},
      {"EPSG:0", "EPSG:0 is not a known coordinate reference system"},
      {"EPSG:99999999999", "EPSG:99999999999 is not a known coordinate reference system"},
      {"EPSG:4326", "EPSG:4326 is not a projected CRS: maps and grids need metres"},
      {"epsg:4326", "EPSG:4326 is not a projected CRS: maps and grids need metres"},
      {"EPSG:4978", "EPSG:4978 is not a projected CRS: maps and grids need metres"},  // geocentric
      {"EPSG:5773",
       "EPSG:5773 is not a projected CRS: maps and grids need metres"},  // heights only
      {"EPSG:2229", "EPSG:2229 measures in US survey foot, not metres: maps and grids need metres"},
      {"EPSG:5972",
       "EPSG:5972 is a compound CRS with heights: name its horizontal part (EPSG:25832) instead"},
  };
  const ProjContext context;
  for (const auto& c : cases) {
    // The quotes make the empty text and the leading or trailing spaces visible in a failure
    // report.
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    try {
      ParseCrsChoice(c.text, context);
      ADD_FAILURE() << "accepted";
    } catch (const CrsError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    // For the overload without a context the type of the error is checked, not its message.
    EXPECT_THROW(ParseCrsChoice(c.text), CrsError);
  }
}

TEST(ResolveCrs, UtmFollowsTheFirstTrackAndEpsgStaysAsNamed) {
  // The middle is 6.0 E, and a zone holds its western edge, so utm comes to zone 32 although half
  // the extent lies in zone 31.
  const LonLatExtent nearZoneEdge{5.9, 6.1, 45, 45.1};
  const LonLatExtent rio{-43.3, -43.1, -23, -22.8};
  const struct {
    const char* label;
    // An empty initialiser stands for utm, so a default CrsChoice has to keep that meaning.
    CrsChoice choice;
    LonLatExtent firstTrack;
    int epsg;
    const char* note;
  } cases[] = {
      {"utm inside a zone", {}, rio, 32723, ""},
      {"utm over a zone edge",
       {},
       nearZoneEdge,
       32632,
       "the survey spans UTM zones 31N and 32N; all of it is projected in zone 32N (EPSG:32632)"},
      {"named code, track elsewhere", {CrsChoice::Kind::Epsg, 3035}, rio, 3035, ""},
      {"named zone over a zone edge", {CrsChoice::Kind::Epsg, 32631}, nearZoneEdge, 32631, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A named code is returned whatever the track: 3035 stays 3035 for a track near 43 W 23 S, and
    // the note stays empty even where a named zone's edge is crossed.
    const ResolvedCrs resolved = ResolveCrs(c.choice, c.firstTrack);
    EXPECT_EQ(resolved.epsg, c.epsg);
    EXPECT_EQ(resolved.note, c.note);
  }
}

}  // namespace
}  // namespace zelvane
