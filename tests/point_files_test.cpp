// Point files: their names, their exact bytes, the same bytes from the saved tables and from
// the files written while the readings are placed, and what a failed save leaves on disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LogText.h"
#include "TestFiles.h"
#include "output/FileWriter.h"
#include "output/PointFileFormat.h"
#include "output/PointFiles.h"
#include "output/PointFilesWriter.h"
#include "positioning/Arrange.h"
#include "positioning/PlacementTee.h"
#include "survey/LoadSurveyLog.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

constexpr ConverterVariant k3C = ConverterVariant::ThreeComponent;
constexpr ConverterVariant kGrad = ConverterVariant::Gradiometer;

TEST(PointFileName, PrefixAndLogNameWithTxtExtension) {
  const struct {
    ConverterVariant variant;
    ArrangeMode mode;
    int table;
    const char* logName;
    const char* fileName;
  } cases[] = {
      {k3C, ArrangeMode::Enc, 0, "run07.csv", "ENC_HX_run07.txt"},
      {k3C, ArrangeMode::Enc, 1, "run07.csv", "ENC_HY_run07.txt"},
      {k3C, ArrangeMode::Enc, 2, "run07.csv", "ENC_HZ_run07.txt"},
      {k3C, ArrangeMode::Gps, 0, "run07.csv", "GPS_HX_run07.txt"},
      {k3C, ArrangeMode::Gps, 1, "run07.csv", "GPS_HY_run07.txt"},
      {k3C, ArrangeMode::Gps, 2, "run07.csv", "GPS_HZ_run07.txt"},
      {kGrad, ArrangeMode::Gps, 0, "run07.csv", "GPS_ABS_run07.txt"},
      {kGrad, ArrangeMode::Gps, 1, "run07.csv", "GPS_DIFF_run07.txt"},
      {kGrad, ArrangeMode::Enc, 0, "run07.csv", "ENC_ABS_run07.txt"},
      {kGrad, ArrangeMode::Enc, 1, "run07.csv", "ENC_DIFF_run07.txt"},
      {k3C, ArrangeMode::Enc, 0, "run07", "ENC_HX_run07.txt"},
      {k3C, ArrangeMode::Enc, 0, "a.b.csv", "ENC_HX_a.b.txt"},
      {k3C, ArrangeMode::Enc, 0, "run07.CSV", "ENC_HX_run07.txt"},
      {k3C, ArrangeMode::Enc, 0, "run07.txt", "ENC_HX_run07.txt"},
      {k3C, ArrangeMode::Enc, 0, "run07.", "ENC_HX_run07.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    EXPECT_EQ(PointFileName(c.variant, c.mode, c.table, c.logName), c.fileName);
  }
}

// Encoder tables of the worked example: sensor 0 and sensor 11 of one sample, with the Hx
// readings -12 and 7.
PointTableSet WorkedEncTables() {
  SurveyTable t(39);
  t.SetCell(2, 3, "1000");
  const char* hx[] = {"-12", "7"};
  const int sensors[] = {0, 11};
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 3; ++c)
      t.SetCell(ReadingColumn(k3C, sensors[i], c), 3, c == 0 ? hx[i] : std::to_string(c));
  t.SetRowCount(4);
  LogHeader h;
  h.ProfileNumber = 3;
  h.EncoderScale = 2.5;
  h.Offsets[0] = {0.0, 1.2};
  h.Offsets[11] = {3.3, 0.8};
  PointTableSet enc(k3C, ArrangeMode::Enc);
  EXPECT_TRUE(ArrangeToEnc(t, h, k3C, ArrangeOptions{}, enc).Completed());
  return enc;
}

TEST(SavePointFiles, ExactBytes) {
  TempDir dir;
  const PointTableSet enc = WorkedEncTables();
  const std::vector<std::string> written = SavePointFiles(enc, "run07.csv", dir.Str());
  const std::vector<std::string> names{"ENC_HX_run07.txt", "ENC_HY_run07.txt", "ENC_HZ_run07.txt"};
  ASSERT_EQ(written.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(written[i], dir / names[i]);
  EXPECT_EQ(ListNames(dir.Path()), names);
  EXPECT_EQ(ReadFile(dir.Path() / "ENC_HX_run07.txt"),
            "X,m;Y,m;Hx,nT;\r\n9.9;2.1;-12;\r\n13.2;2.5;7;\r\n");
  EXPECT_EQ(ReadFile(dir.Path() / "ENC_HY_run07.txt"),
            "X,m;Y,m;Hy,nT;\r\n9.9;2.1;1;\r\n13.2;2.5;1;\r\n");
  EXPECT_EQ(ReadFile(dir.Path() / "ENC_HZ_run07.txt"),
            "X,m;Y,m;Hz,nT;\r\n9.9;2.1;2;\r\n13.2;2.5;2;\r\n");

  // saving again gives the same bytes
  SavePointFiles(enc, "run07.csv", dir.Str());
  EXPECT_EQ(ReadFile(dir.Path() / "ENC_HX_run07.txt"),
            "X,m;Y,m;Hx,nT;\r\n9.9;2.1;-12;\r\n13.2;2.5;7;\r\n");
  EXPECT_EQ(ListNames(dir.Path()), names);
}

TEST(SavePointFiles, CaptionOnlyAndEmptiedTables) {
  TempDir dir;
  {
    SCOPED_TRACE("an arrangement that placed nothing");
    SurveyTable t(27);
    t.SetCell(0, 2, "Latitude,S");
    t.SetCell(1, 2, "Longitude,W");
    t.SetCell(0, 3, "55.0");
    t.SetCell(1, 3, "37.0");
    t.SetRowCount(4);
    PointTableSet gps(kGrad, ArrangeMode::Gps);
    EXPECT_TRUE(ArrangeToGps(t, LogHeader{}, kGrad, ArrangeOptions{}, gps).Completed());
    SavePointFiles(gps, "caption", dir.Str());
    EXPECT_EQ(ReadFile(dir.Path() / "GPS_ABS_caption.txt"), "Longitude,W;Latitude,S;H,nT;\r\n");
    EXPECT_EQ(ReadFile(dir.Path() / "GPS_DIFF_caption.txt"),
              "Longitude,W;Latitude,S;grad(H),nT/m;\r\n");
  }
  {
    SCOPED_TRACE("emptied tables: an empty caption row and one empty row");
    PointTableSet enc = WorkedEncTables();
    enc.Clear();
    SavePointFiles(enc, "cleared.csv", dir.Str());
    for (const char* name : {"ENC_HX_cleared.txt", "ENC_HY_cleared.txt", "ENC_HZ_cleared.txt"})
      EXPECT_EQ(ReadFile(dir.Path() / name), ";;;\r\n;;;\r\n") << name;
  }
}

TEST(SavePointFiles, FolderThatIsAFileFails) {
  TempDir dir;
  WriteFile(dir.Path() / "plain", "not a folder");
  const PointTableSet enc = WorkedEncTables();
  EXPECT_THROW(SavePointFiles(enc, "run07.csv", dir / "plain"), FileWriteError);
  EXPECT_THROW(SavePointFiles(enc, "run07.csv", dir / "missing"), FileWriteError);
  EXPECT_EQ(ListNames(dir.Path()), std::vector<std::string>{"plain"});
  EXPECT_EQ(ReadFile(dir.Path() / "plain"), "not a folder");
}

// A southern, western, reversive log of `samples` rows with offsets on four sensors and
// counts on both sides of zero.
std::string SurveyLogText(ConverterVariant v, int samples) {
  std::vector<std::string> lines;
  for (int i = 0; i <= samples; ++i) {  // the last line lies past the counted rows
    const std::string lat = "5530." + std::to_string(1000 + (i / 3) % 9000);
    const std::string lon = "3712." + std::to_string(2000 + (i / 2) % 8000);
    lines.push_back(
        DataLine(v, lat, lon, std::to_string(25 * i - 400), std::to_string(48000 + i % 977)));
  }
  return LogText(v, RunValuesLine("7", "2.5", "1", {"10", "20", "-30", "40", "0", "0", "55", "-5"}),
                 lines, "\r\n", CaptionLine(v, "Latitude,S", "Longitude,W"));
}

// One format for every writer: the files written while the readings are placed hold the
// bytes SAVE FILES writes from the tables of the same placement, also when the placement
// stopped and past the size at which the writers hand their buffers on.
TEST(PointFileFormat, StreamedFilesEqualSavedTables) {
  const struct {
    const char* label;
    int samples;
    ArrangeOptions options;
    int editColumn, editRow;  // a cell written after loading (-1: none)
  } cases[] = {
      {"plain", 40, {}, -1, -1},
      {"both options", 40, {true, true}, -1, -1},
      {"stopped by a reading", 40, {}, 8, 20},
      {"stopped before the first reading", 40, {}, 3, 3},
      {"larger than the write buffers", 5000, {false, true}, -1, -1},
  };
  for (const auto& c : cases) {
    for (ConverterVariant v : {k3C, kGrad}) {
      for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
        SCOPED_TRACE(::testing::Message()
                     << c.label << (mode == ArrangeMode::Gps ? ", GPS" : ", encoder")
                     << (v == k3C ? ", 3c" : ", gradiometer"));
        SurveyTable table(CellsPerLine(v));
        LogHeader header;
        ASSERT_EQ(LoadSurveyBytes(SurveyLogText(v, c.samples), v, table, header),
                  LoadOutcome::Loaded);
        if (c.editColumn >= 0) table.SetCell(c.editColumn, c.editRow, "x12");
        TempDir streamed, saved;
        PointTableSet tables(v, mode);
        PointFilesWriter files(v, mode, streamed.Str(), "day.csv");
        PlacementTee tee{&tables, &files};
        const ArrangeOutcome outcome = mode == ArrangeMode::Gps
                                           ? ArrangeToGps(table, header, v, c.options, tee)
                                           : ArrangeToEnc(table, header, v, c.options, tee);
        EXPECT_EQ(outcome.Completed(), c.editColumn < 0);
        files.Commit();
        const std::vector<std::string> written = SavePointFiles(tables, "day.csv", saved.Str());
        ASSERT_EQ(written.size(), static_cast<std::size_t>(ComponentCount(v)));
        EXPECT_EQ(ListNames(streamed.Path()), ListNames(saved.Path()));
        for (int t = 0; t < ComponentCount(v); ++t) {
          const std::string name = PointFileName(v, mode, t, "day.csv");
          const std::string bytes = ReadFile(saved.Path() / name);
          EXPECT_EQ(ReadFile(streamed.Path() / name), bytes) << name;
          // every placed reading and the caption row, nothing else
          EXPECT_EQ(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')),
                    outcome.placed + 1)
              << name;
        }
      }
    }
  }
}

// A data line written in one piece holds the bytes of the appended one, at the widest values.
TEST(PointFileFormat, DataLineInOnePiece) {
  const struct {
    const char* xy;
    std::int32_t value;
    const char* line;
  } cases[] = {
      {"37.20000000;55.50000000;", 0, "37.20000000;55.50000000;0;\r\n"},
      {"7.5;-120;", -1, "7.5;-120;-1;\r\n"},
      {"0;0;", 2147483647, "0;0;2147483647;\r\n"},
      {"-179.99999999;-89.99999999;", -2147483647 - 1,
       "-179.99999999;-89.99999999;-2147483648;\r\n"},
      {"", 48623, "48623;\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    char line[64];
    std::fill(std::begin(line), std::end(line), '#');
    const char* end = WriteDataLine(line, c.xy, c.value);
    EXPECT_EQ(std::string(static_cast<const char*>(line), end), c.line);
    EXPECT_EQ(*end, '#');  // nothing written past the end it gives
    std::string appended = c.xy;
    AppendValueAndLineEnd(appended, c.value);
    EXPECT_EQ(appended, c.line);
  }
}

class WriteFault : public ::testing::Test {
 protected:
  void TearDown() override { SetWriteFaultAfterBytes(-1); }
};

// The disk "fills" five bytes into the second file: the first file is complete on disk, the
// second keeps its earlier version instead of a truncated one, the third is not written.
TEST_F(WriteFault, SecondFileFailsFirstStaysCompleteEarlierVersionsStay) {
  TempDir dir;
  const std::vector<std::string> names{"ENC_HX_run07.txt", "ENC_HY_run07.txt", "ENC_HZ_run07.txt"};
  for (const std::string& name : names) WriteFile(dir.Path() / name, "earlier " + name + "\r\n");
  const PointTableSet enc = WorkedEncTables();
  const std::string hx = "X,m;Y,m;Hx,nT;\r\n9.9;2.1;-12;\r\n13.2;2.5;7;\r\n";

  // the "disk" fills five bytes into the second file
  SetWriteFaultAfterBytes(static_cast<long long>(hx.size()) + 5);
  EXPECT_THROW(SavePointFiles(enc, "run07.csv", dir.Str()), FileWriteError);
  SetWriteFaultAfterBytes(-1);

  EXPECT_EQ(ReadFile(dir.Path() / names[0]), hx);
  EXPECT_EQ(ReadFile(dir.Path() / names[1]), "earlier ENC_HY_run07.txt\r\n");
  EXPECT_EQ(ReadFile(dir.Path() / names[2]), "earlier ENC_HZ_run07.txt\r\n");
  EXPECT_EQ(ListNames(dir.Path()), names);  // no temporary file left behind

  // The tables are unchanged: with room on the disk the same save completes every file.
  SavePointFiles(enc, "run07.csv", dir.Str());
  EXPECT_EQ(ReadFile(dir.Path() / names[0]), hx);
  EXPECT_EQ(ReadFile(dir.Path() / names[1]).rfind("X,m;Y,m;Hy,nT;\r\n", 0), 0u);
  EXPECT_EQ(ReadFile(dir.Path() / names[2]).rfind("X,m;Y,m;Hz,nT;\r\n", 0), 0u);
}

TEST(SavePointFiles, SecondTargetThatCannotBeReplaced) {
  TempDir dir;
  WriteFile(dir.Path() / "ENC_HZ_run07.txt", "earlier\r\n");
  fs::create_directories(dir.Path() / "ENC_HY_run07.txt" / "inside");
  const PointTableSet enc = WorkedEncTables();
  EXPECT_THROW(SavePointFiles(enc, "run07.csv", dir.Str()), FileWriteError);
  EXPECT_EQ(ReadFile(dir.Path() / "ENC_HX_run07.txt"),
            "X,m;Y,m;Hx,nT;\r\n9.9;2.1;-12;\r\n13.2;2.5;7;\r\n");
  EXPECT_EQ(ReadFile(dir.Path() / "ENC_HZ_run07.txt"), "earlier\r\n");  // never reached
  EXPECT_EQ(ListNames(dir.Path()),
            (std::vector<std::string>{"ENC_HX_run07.txt", "ENC_HY_run07.txt", "ENC_HZ_run07.txt"}));
}

TEST_F(WriteFault, FirstFileFailsNothingWritten) {
  TempDir dir;
  const PointTableSet enc = WorkedEncTables();
  SetWriteFaultAfterBytes(3);
  EXPECT_THROW(SavePointFiles(enc, "run07.csv", dir.Str()), FileWriteError);
  SetWriteFaultAfterBytes(-1);
  EXPECT_TRUE(ListNames(dir.Path()).empty());
}

}  // namespace
}  // namespace zelvane
