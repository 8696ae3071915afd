// Densification of the GPS track: runs of repeated coordinate texts are interpolated, the
// repeats at the end of the table extrapolated with the column's most recent step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "positioning/DensifyGpsTrack.h"
#include "survey/NumberParsing.h"

namespace zelvane {
namespace {

// A table whose data rows 3.. hold the given texts in column `column`; the other coordinate
// column changes on every row. A text equal to the first one lies past the counted rows.
SurveyTable ColumnTable(int column, const std::vector<std::string>& texts) {
  SurveyTable t(39);
  t.SetCell(0, 2, "Latitude,N");
  t.SetCell(1, 2, "Longitude,E");
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const int r = static_cast<int>(i) + 3;
    t.SetCell(column, r, texts[i]);
    t.SetCell(1 - column, r, std::to_string(20 + i) + ".00000000");
  }
  const int past = static_cast<int>(texts.size()) + 3;
  t.SetCell(column, past, texts.front());
  t.SetCell(1 - column, past, texts.front());
  t.SetRowCount(past);
  return t;
}

std::vector<std::string> ColumnTexts(const SurveyTable& t, int column) {
  std::vector<std::string> texts;
  for (int r = 3; r < t.RowCount(); ++r) texts.emplace_back(t.Cell(column, r));
  return texts;
}

struct DensifyCase {
  const char* label;
  std::vector<std::string> before;
  std::vector<std::string> after;
};

TEST(DensifyGpsTrack, RewritesRunsOfRepeatedTexts) {
  const DensifyCase cases[] = {
      {"worked example: interpolation, one-row changes, extrapolated tail",
       {"10.00000000", "10.00000000", "10.00000000", "10.00000300", "10.00000400", "10.00000400",
        "10.00000400"},
       {"10.00000000", "10.00000100", "10.00000200", "10.00000300", "10.00000400", "10.00000500",
        "10.00000600"}},
      {"one data row", {"55.5"}, {"55.5"}},
      {"two equal rows: a single repeated last row stays", {"55.5", "55.5"}, {"55.5", "55.5"}},
      {"three equal rows: step 0 in the fixed form",
       {"55.5", "55.5", "55.5"},
       {"55.5", "55.50000000", "55.50000000"}},
      {"six equal rows",
       {"55.5", "55.5", "55.5", "55.5", "55.5", "55.5"},
       {"55.5", "55.50000000", "55.50000000", "55.50000000", "55.50000000", "55.50000000"}},
      {"rows that change one after another",
       {"1.5", "1.6", "1.7", "1.8"},
       {"1.5", "1.6", "1.7", "1.8"}},
      {"a formatting difference is a change",
       {"55.10000000", "55.1", "55.2"},
       {"55.10000000", "55.1", "55.2"}},
      {"descending run",
       {"20.00000000", "20.00000000", "20.00000000", "19.99999700"},
       {"20.00000000", "19.99999900", "19.99999800", "19.99999700"}},
      {"the tail keeps the step of a run far back",
       {"1.0", "1.0", "1.2", "1.3", "1.5", "1.5", "1.5"},
       {"1.0", "1.10000000", "1.2", "1.3", "1.5", "1.60000000", "1.70000000"}},
      {"a single repeat at the end after a run stays",
       {"1.0", "1.0", "3.0", "3.0"},
       {"1.0", "2.00000000", "3.0", "3.0"}},
      {"the rounding of the rewritten texts",
       {"37.123456780", "37.123456780", "37.123456790"},
       {"37.123456780", "37.12345679", "37.123456790"}},
  };
  for (const DensifyCase& c : cases) {
    for (int column : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << c.label << ", column " << column);
      SurveyTable t = ColumnTable(column, c.before);
      const std::vector<std::string> other = ColumnTexts(t, 1 - column);
      DensifyGpsTrack(t);
      EXPECT_EQ(ColumnTexts(t, column), c.after);
      // the other column changes on every row and stays as it is
      EXPECT_EQ(ColumnTexts(t, 1 - column), other);
      // header rows and the row past the counted ones are never touched
      EXPECT_EQ(t.Cell(0, 2), "Latitude,N");
      EXPECT_EQ(t.Cell(column, t.RowCount()), c.before.front());
    }
  }
}

TEST(DensifyGpsTrack, ColumnsAreIndependent) {
  SurveyTable t(27);
  const char* lat[] = {"55.00000000", "55.00000000", "55.00000000", "55.00000300", "55.00000400"};
  const char* lon[] = {"37.00000000", "37.00001000", "37.00001000", "37.00001000", "37.00001000"};
  for (int i = 0; i < 5; ++i) {
    t.SetCell(0, i + 3, lat[i]);
    t.SetCell(1, i + 3, lon[i]);
  }
  t.SetRowCount(8);
  DensifyGpsTrack(t);
  // latitude: interpolated between rows 3 and 6; longitude: a run from row 4 to the end with
  // no earlier run, so step 0
  const std::vector<std::string> latAfter{"55.00000000", "55.00000100", "55.00000200",
                                          "55.00000300", "55.00000400"};
  const std::vector<std::string> lonAfter{"37.00000000", "37.00001000", "37.00001000",
                                          "37.00001000", "37.00001000"};
  EXPECT_EQ(ColumnTexts(t, 0), latAfter);
  EXPECT_EQ(ColumnTexts(t, 1), lonAfter);
}

TEST(DensifyGpsTrack, ParseFailureKeepsEarlierRewrites) {
  {
    SCOPED_TRACE("empty latitude after a run");
    SurveyTable t(39);
    const char* lat[] = {"10.0", "10.0", "10.2", "", "10.4"};
    const char* lon[] = {"37.0", "37.0", "37.0", "37.0", "37.1"};
    for (int i = 0; i < 5; ++i) {
      t.SetCell(0, i + 3, lat[i]);
      t.SetCell(1, i + 3, lon[i]);
    }
    t.SetRowCount(8);
    EXPECT_THROW(DensifyGpsTrack(t), ConversionError);
    EXPECT_EQ(t.Cell(0, 4), "10.10000000");  // rewritten before the failure
    EXPECT_EQ(t.Cell(0, 6), "");
    EXPECT_EQ(t.Cell(0, 7), "10.4");
    EXPECT_EQ(t.Cell(1, 4), "37.0");  // the longitude pass never ran
  }
  {
    SCOPED_TRACE("unreadable longitude after the latitude pass");
    SurveyTable t(39);
    const char* lat[] = {"10.0", "10.0", "10.2", "10.3"};
    const char* lon[] = {"37.0", "37.0", "37.2", "37,3"};
    for (int i = 0; i < 4; ++i) {
      t.SetCell(0, i + 3, lat[i]);
      t.SetCell(1, i + 3, lon[i]);
    }
    t.SetRowCount(7);
    EXPECT_THROW(DensifyGpsTrack(t), ConversionError);
    EXPECT_EQ(t.Cell(0, 4), "10.10000000");
    EXPECT_EQ(t.Cell(1, 4), "37.10000000");
    EXPECT_EQ(t.Cell(1, 6), "37,3");
  }
  {
    SCOPED_TRACE("row 3 itself unreadable");
    SurveyTable t(39);
    t.SetCell(0, 3, "x");
    t.SetCell(1, 3, "37.0");
    t.SetCell(0, 4, "x");
    t.SetCell(1, 4, "37.0");
    t.SetRowCount(5);
    EXPECT_THROW(DensifyGpsTrack(t), ConversionError);
  }
}

}  // namespace
}  // namespace zelvane
