// File > Export... and EXPORT: the window's GeoPackage read back through OGR and compared
// feature by feature with the converter's --gpkg of the same log and options; refused and
// failed writes; the command's state; the export of a whole folder run.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>
#include <signal.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ConverterRun.h"
#include "GuiTestSupport.h"
#include "TestFiles.h"
#include "shell/window/BackgroundJob.h"
#include "shell/window/CellText.h"
#include "shell/window/ProcessingDialog.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;
using zelvane::test::FakeDialogs;
using zelvane::test::MakeForm;
using zelvane::test::OpenThroughDialog;

// GDALClose is how a dataset is released; the default deleter would call delete instead.
// unique_ptr does not call it for a null dataset, so a failed open needs no special case.
struct GdalCloser {
  void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<GDALDataset, GdalCloser>;

// Registering the drivers again on later calls does no harm. The result is null when GDAL cannot
// open the path, so callers test it before use.
Dataset OpenVector(const std::string& path) {
  GDALAllRegister();
  return Dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
}

// 0 covers both a layer without a CRS and a CRS without an authority code. Equal zeros therefore
// do not prove equal systems, which is why ExpectSameGeoPackage also calls IsSame.
int EpsgOf(const OGRSpatialReference* srs) {
  if (srs == nullptr) return 0;
  const char* code = srs->GetAuthorityCode(nullptr);
  return code == nullptr ? 0 : std::atoi(code);
}

// Building a std::string from null is undefined, so an absent item becomes a visible text. An item
// absent from both files compares equal; absent from one, it shows up in the failure.
std::string Item(GDALDataset& file, const char* name) {
  const char* value = file.GetMetadataItem(name);
  return value == nullptr ? "<none>" : value;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Every layer, field, point and metadata item of the window's file equals the converter's,
// but for ZELVANE_OPTIONS (the one tells the command line, the other the window's choices).
// A window that projects its GPS layer has no converter twin (the converter's GPS layer is
// always WGS 84): then the encoder layer alone is compared.
void ExpectSameGeoPackage(const std::string& window, const std::string& converter,
                          bool gpsLayerProjected = false) {
  // A failed ASSERT leaves this function but not the calling test, which goes on with its own
  // checks.
  const Dataset mine = OpenVector(window);
  const Dataset theirs = OpenVector(converter);
  ASSERT_TRUE(mine) << window;
  ASSERT_TRUE(theirs) << converter;
  ASSERT_EQ(mine->GetLayerCount(), theirs->GetLayerCount());
  for (const char* item :
       {"ZELVANE_VERSION", "ZELVANE_VARIANT", "ZELVANE_CRS", "ZELVANE_GPS_PLACEMENT",
        "ZELVANE_HEADING_WINDOW_M", "ZELVANE_ENCODER_ORIGIN", "GPS_CRS", "ENC_CRS"}) {
    if (gpsLayerProjected && std::string(item) == "GPS_CRS") continue;
    SCOPED_TRACE(item);
    EXPECT_EQ(Item(*mine, item), Item(*theirs, item));
  }
  // The encoder layer is compared in both modes; the GPS layer joins it, in front, when the window
  // left it in WGS 84.
  std::vector<const char*> layers = {"enc_readings"};
  if (!gpsLayerProjected) layers.insert(layers.begin(), "gps_readings");
  for (const char* name : layers) {
    SCOPED_TRACE(name);
    OGRLayer* a = mine->GetLayerByName(name);
    OGRLayer* b = theirs->GetLayerByName(name);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A coded CRS against a missing one fails here. IsSame needs two systems, so it is skipped
    // when a layer has none.
    EXPECT_EQ(EpsgOf(a->GetSpatialRef()), EpsgOf(b->GetSpatialRef()));
    if (a->GetSpatialRef() != nullptr && b->GetSpatialRef() != nullptr) {
      EXPECT_TRUE(a->GetSpatialRef()->IsSame(b->GetSpatialRef()));
    }
    // The loop below reads both layers in step, so equal feature and field counts must hold before
    // it starts.
    ASSERT_EQ(a->GetFeatureCount(), b->GetFeatureCount());
    const int fields = b->GetLayerDefn()->GetFieldCount();
    ASSERT_EQ(a->GetLayerDefn()->GetFieldCount(), fields);
    a->ResetReading();
    b->ResetReading();
    // Features are paired by position, so the two files must also store them in the same order.
    for (GIntBig i = 0; i < b->GetFeatureCount(); ++i) {
      // GetNextFeature hands over ownership; the pair is freed at the end of each round.
      std::unique_ptr<OGRFeature> fa(a->GetNextFeature());
      std::unique_ptr<OGRFeature> fb(b->GetNextFeature());
      ASSERT_TRUE(fa && fb);
      for (int f = 0; f < fields; ++f) {
        ASSERT_STREQ(a->GetLayerDefn()->GetFieldDefn(f)->GetNameRef(),
                     b->GetLayerDefn()->GetFieldDefn(f)->GetNameRef());
        // The strings belong to their feature and may be replaced by its next GetFieldAsString
        // call. One call on each of two features keeps both pointers valid for the comparison.
        ASSERT_STREQ(fa->GetFieldAsString(f), fb->GetFieldAsString(f))
            << "feature " << i << " field " << b->GetLayerDefn()->GetFieldDefn(f)->GetNameRef();
      }
      // The points still belong to their features. Their coordinates are compared without a
      // tolerance, since both programs must reach the same doubles.
      const OGRPoint* pa = fa->GetGeometryRef()->toPoint();
      const OGRPoint* pb = fb->GetGeometryRef()->toPoint();
      ASSERT_EQ(pa->getX(), pb->getX()) << "feature " << i;
      ASSERT_EQ(pa->getY(), pb->getY()) << "feature " << i;
    }
  }
}

// A window with `log` loaded and both tables arranged with the options given.
std::unique_ptr<TForm1> ArrangedForm(ConverterVariant variant, const QString& log,
                                     bool averageHeading, bool levelSignals, FakeDialogs** fake) {
  // Order matters: the log is loaded first, and the check boxes are set before the two clicks that
  // arrange the tables with them. The fake belongs to the returned form and goes with it.
  auto form = MakeForm(variant, fake);
  OpenThroughDialog(*form, **fake, log);
  form->AvgHeadingCheckBox->setChecked(averageHeading);
  form->ArrSignalsCheckBox->setChecked(levelSignals);
  form->Button2Click();
  form->Button3Click();
  return form;
}

TEST(WindowExport, EnabledOnlyOnceATableIsArranged) {
  for (const ConverterVariant variant :
       {ConverterVariant::ThreeComponent, ConverterVariant::Gradiometer}) {
    SCOPED_TRACE(static_cast<int>(variant));
    FakeDialogs* fake = nullptr;
    auto form = MakeForm(variant, &fake);
    ASSERT_NE(form->ExportButton, nullptr);
    ASSERT_NE(form->ExportAction, nullptr);
    // Right of MAP; the standard controls and MAP keep their places.
    EXPECT_EQ(form->ExportButton->geometry(), QRect(752, 8, 73, 25));
    EXPECT_EQ(form->ExportButton->parentWidget(), form->Panel1);
    EXPECT_EQ(form->MapButton->geometry(), QRect(673, 8, 73, 25));
    EXPECT_EQ(form->Button6->geometry(), QRect(327, 8, 154, 25));
    EXPECT_EQ(form->ArrSignalsCheckBox->geometry(), QRect(504, 22, 161, 17));

    // Reads the button and the menu action afresh at each call; the two must agree at every step.
    const auto state = [&] {
      return std::pair{form->ExportButton->isEnabled(), form->ExportAction->isEnabled()};
    };
    EXPECT_EQ(state(), std::pair(false, false));
    // The handler is called directly, so it runs although the button is disabled. It is tried once
    // without a log and once with a log that is loaded but not arranged.
    form->ExportClick();
    OpenThroughDialog(*form, *fake, test::RunFixture(variant));
    EXPECT_EQ(state(), std::pair(false, false));
    form->ExportClick();
    // Told why, and no dialog opened.
    EXPECT_EQ(fake->messages.size(), 2);
    // value() yields an empty string when the message is missing, so a shortfall fails the check
    // instead of reading past the list.
    EXPECT_TRUE(fake->messages.value(1).startsWith("No arranged table to export yet"));
    EXPECT_TRUE(fake->exportOffers.empty());

    // One arranged table is enough to enable the export; the offer then names the encoder table
    // alone.
    form->Button3Click();
    EXPECT_EQ(state(), std::pair(true, true));
    form->ExportClick();  // no answer: cancelled
    ASSERT_EQ(fake->exportOffers.size(), 1u);
    EXPECT_TRUE(fake->exportOffers[0].wholeRunText.isEmpty());  // no folder run to offer
    EXPECT_TRUE(fake->exportOffers[0].currentLogText.contains("encoder"));
    EXPECT_FALSE(fake->exportOffers[0].currentLogText.contains("GPS"));

    // The arranged table belongs to the earlier log, so opening another one must switch the
    // command off again.
    OpenThroughDialog(*form, *fake, test::SecondFixture(variant));
    EXPECT_EQ(state(), std::pair(false, false));
  }
}

TEST(WindowExport, SameGeoPackageAsTheConverter) {
  using Crs = ExportChoice::GpsCrs;
  // gpsEpsg is 0 for the UTM row, whose code depends on where the log was recorded; the range
  // check below covers it. The UTM and EPSG rows project the window's GPS layer, so in those rows
  // it is not compared with the converter's.
  const struct {
    const char* name;
    ConverterVariant variant;
    bool averageHeading, levelSignals;
    Crs crs;
    const char* epsg;
    const char* origin;
    std::vector<std::string> converterOptions;
    int gpsEpsg;  // of the GPS layer
    GeolocationChoice positions = GeolocationChoice::Default;
  } cases[] = {
      {"3c, WGS 84",
       ConverterVariant::ThreeComponent,
       false,
       false,
       Crs::Wgs84,
       "",
       "",
       {"--variant", "3c"},
       4326},
      {"gradiometer, levels, averaged heading, UTM and an origin",
       ConverterVariant::Gradiometer,
       true,
       true,
       Crs::Utm,
       "",
       "500000,6000000,30",
       {"--variant", "gradiometer", "--avg-heading", "--level-signals", "--enc-origin",
        "500000,6000000,30"},
       0},
      {"3c, levels, EPSG code and an origin",
       ConverterVariant::ThreeComponent,
       false,
       true,
       Crs::Epsg,
       "3857",
       "0,0,-90",
       {"--variant", "3c", "--level-signals", "--crs", "EPSG:3857", "--enc-origin", "0,0,-90"},
       3857},
      {"3c, the specified placement everywhere",
       ConverterVariant::ThreeComponent,
       false,
       false,
       Crs::Wgs84,
       "",
       "",
       {"--variant", "3c", "--geolocation", "legacy"},
       4326,
       GeolocationChoice::Legacy},
      {"gradiometer, metre-true everywhere",
       ConverterVariant::Gradiometer,
       false,
       false,
       Crs::Wgs84,
       "",
       "",
       {"--variant", "gradiometer", "--geolocation", "true"},
       4326,
       GeolocationChoice::True},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const QString log = test::RunFixture(c.variant);
    FakeDialogs* fake = nullptr;
    // Form and fake are new for each row, so the message, error and offer lists checked below
    // start empty.
    auto form = ArrangedForm(c.variant, log, c.averageHeading, c.levelSignals, &fake);
    if (c.positions != GeolocationChoice::Default) {
      // Chosen in the settings after arranging: the tables are arranged again.
      ProcessingDialog* settings = form->ProcessingSettingsDialog();
      settings->SetPositions(c.positions);
      ASSERT_TRUE(settings->Apply());
    }
    ExportChoice choice;
    choice.geoPackage = Q(dir / "window.gpkg");
    choice.gpsCrs = c.crs;
    choice.epsg = c.epsg;
    choice.encoderOrigin = c.origin;
    // Queued before the click, because ExportClick asks for its choice while it runs.
    fake->exportAnswers.push_back(choice);
    form->ExportClick();
    // Checked first, with the recorded texts as output: a later failure to open the file would not
    // tell why.
    ASSERT_TRUE(fake->errors.isEmpty()) << fake->errors.join("\n").toStdString();
    ASSERT_TRUE(fake->messages.isEmpty()) << fake->messages.join("\n").toStdString();
    EXPECT_TRUE(form->StatusText().startsWith("EXPORT: ")) << form->StatusText().toStdString();
    // Proposed beside the log, named after it.
    ASSERT_EQ(fake->exportOffers.size(), 1u);
    // For run3c.csv the proposal is run3c.gpkg in the same folder; the choice queued above
    // overrides it with a path in the scratch folder.
    EXPECT_EQ(fake->exportOffers[0].proposed.geoPackage,
              Q(fs::path(NativePath(log)).replace_extension(".gpkg").string()));

    std::vector<std::string> args = c.converterOptions;
    // Both programs read the same log but write to separate targets, so neither can overwrite the
    // other's result.
    args.insert(args.end(),
                {"--output-dir", dir / "out", "--gpkg", dir / "converter.gpkg", NativePath(log)});
    const RunResult run = RunConverter(args, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;

    const Dataset file = OpenVector(dir / "window.gpkg");
    ASSERT_TRUE(file);
    OGRLayer* gps = file->GetLayerByName("gps_readings");
    OGRLayer* enc = file->GetLayerByName("enc_readings");
    ASSERT_NE(gps, nullptr);
    ASSERT_NE(enc, nullptr);
    EXPECT_EQ(file->GetLayerCount(), 2);
    // One feature per reading of the tables the window shows.
    EXPECT_EQ(gps->GetFeatureCount(), static_cast<GIntBig>(form->Session().gps.PlacedCount()));
    EXPECT_EQ(enc->GetFeatureCount(), static_cast<GIntBig>(form->Session().enc.PlacedCount()));
    // Guards against two nearly empty tables agreeing with each other.
    EXPECT_GT(gps->GetFeatureCount(), 100);
    if (c.gpsEpsg != 0) {
      EXPECT_EQ(EpsgOf(gps->GetSpatialRef()), c.gpsEpsg);
    }
    if (c.crs == Crs::Utm) {  // a WGS 84 UTM zone, north or south
      // The last two digits are the zone: 32633 is zone 33 north, 32733 zone 33 south.
      const int epsg = EpsgOf(gps->GetSpatialRef());
      EXPECT_TRUE((epsg >= 32601 && epsg <= 32660) || (epsg >= 32701 && epsg <= 32760)) << epsg;
    }
    // An encoder layer placed by an origin takes the CRS of the GPS layer; without an origin it
    // has no code, hence 0. For an empty text origin[0] is the terminating zero, and so false.
    EXPECT_EQ(EpsgOf(enc->GetSpatialRef()), c.origin[0] ? EpsgOf(gps->GetSpatialRef()) : 0);
    const bool gpsLayerProjected = c.crs != Crs::Wgs84;
    ExpectSameGeoPackage(dir / "window.gpkg", dir / "converter.gpkg", gpsLayerProjected);
    if (gpsLayerProjected) {
      // The comparison left this layer out; its CRS is still held to WGS 84, even in the row that
      // passes --crs.
      const Dataset converter = OpenVector(dir / "converter.gpkg");
      ASSERT_TRUE(converter);
      EXPECT_EQ(EpsgOf(converter->GetLayerByName("gps_readings")->GetSpatialRef()), 4326);
    }
    // Nothing but the two files and the converter's point files.
    EXPECT_EQ(ListNames(dir.Path()),
              (std::vector<std::string>{"converter.gpkg", "out", "window.gpkg"}));
  }
}

// The GeoTIFFs of the export are the converter's --grid files: the same names, CRS,
// geotransform and cell values.
TEST(WindowExport, SameGridsAsTheConverter) {
  const struct {
    const char* name;
    const char* cell;
    const char* origin;
    std::vector<std::string> converterOptions;
  } cases[] = {
      {"0.4 m cell", "0.4", "", {"--cell", "0.4"}},
      {"half-metre cell, placed encoder frame",
       "0.5",
       "500000,6000000,30",
       {"--cell", "0.5", "--enc-origin", "500000,6000000,30"}},
  };
  const ConverterVariant variant = ConverterVariant::ThreeComponent;
  const QString log = test::RunFixture(variant);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FakeDialogs* fake = nullptr;
    auto form = ArrangedForm(variant, log, false, false, &fake);
    ExportChoice choice;
    choice.geoPackage = Q(dir / "window.gpkg");
    // Naming a grid folder asks for the GeoTIFFs as well; the test above leaves it unset and finds
    // no grids.
    choice.gridFolder = Q(dir / "window-grids");
    choice.cellM = c.cell;
    choice.encoderOrigin = c.origin;
    fake->exportAnswers.push_back(choice);
    form->ExportClick();
    ASSERT_TRUE(fake->errors.isEmpty()) << fake->errors.join("\n").toStdString();

    std::vector<std::string> args{"--variant",    "3c",
                                  "--output-dir", dir / "out",
                                  "--gpkg",       dir / "converter.gpkg",
                                  "--grid",       dir / "converter-grids"};
    args.insert(args.end(), c.converterOptions.begin(), c.converterOptions.end());
    args.push_back(NativePath(log));
    const RunResult run = RunConverter(args, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;

    const std::vector<std::string> names = ListNames(dir.Path() / "converter-grids");
    // The fixed count keeps two empty folders from passing as equal.
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(ListNames(dir.Path() / "window-grids"), names);
    // The status line tells of the grids beside the GeoPackage.
    EXPECT_TRUE(form->StatusText().endsWith("; 6 grids (GeoTIFF) into " + choice.gridFolder))
        << form->StatusText().toStdString();
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const Dataset mine(GDALDataset::Open((dir.Path() / "window-grids" / name).c_str(),
                                           GDAL_OF_RASTER | GDAL_OF_READONLY));
      const Dataset theirs(GDALDataset::Open((dir.Path() / "converter-grids" / name).c_str(),
                                             GDAL_OF_RASTER | GDAL_OF_READONLY));
      ASSERT_TRUE(mine && theirs);
      // Sizes come first, because the cell loop below reads both buffers with one index.
      ASSERT_EQ(mine->GetRasterXSize(), theirs->GetRasterXSize());
      ASSERT_EQ(mine->GetRasterYSize(), theirs->GetRasterYSize());
      // The six terms hold the corner, the cell size and the rotation, so equal terms put each
      // cell at the same place on the ground.
      double a[6] = {}, b[6] = {};
      ASSERT_EQ(mine->GetGeoTransform(a), CE_None);
      ASSERT_EQ(theirs->GetGeoTransform(b), CE_None);
      for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], b[i]) << i;
      ASSERT_NE(mine->GetSpatialRef(), nullptr);
      EXPECT_TRUE(mine->GetSpatialRef()->IsSame(theirs->GetSpatialRef()));
      const int width = theirs->GetRasterXSize(), height = theirs->GetRasterYSize();
      // The cast comes before the product, which is then computed in size_t rather than int.
      std::vector<float> va(static_cast<std::size_t>(width) * height), vb(va.size());
      // The buffer has the raster's own width and height, so the values arrive without resampling;
      // the two closing zeros mean tightly packed rows.
      ASSERT_EQ(mine->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, width, height, va.data(), width,
                                                 height, GDT_Float32, 0, 0),
                CE_None);
      ASSERT_EQ(theirs->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, width, height, vb.data(), width,
                                                   height, GDT_Float32, 0, 0),
                CE_None);
      std::size_t valued = 0;
      for (std::size_t i = 0; i < va.size(); ++i) {
        // NaN marks a cell without a value and equals nothing, so it needs its own test. A cell
        // that is NaN in the window's file alone still fails, at the ASSERT_EQ below.
        if (std::isnan(vb[i])) {
          ASSERT_TRUE(std::isnan(va[i])) << "cell " << i;
          continue;
        }
        ++valued;
        ASSERT_EQ(va[i], vb[i]) << "cell " << i;
      }
      // Without this, grids made up of blank cells would pass.
      EXPECT_GT(valued, 10u);
      EXPECT_EQ(Item(*mine, "ZELVANE_CRS"), Item(*theirs, "ZELVANE_CRS"));
    }
  }
}

// Choices the converter refuses as options: the converter's reason in a message, no file and
// no error box.
TEST(WindowExport, RefusedChoicesTellTheConvertersReason) {
  using Crs = ExportChoice::GpsCrs;
  // Each row spoils one choice and leaves the others acceptable, so the message can have one
  // cause.
  const struct {
    const char* name;
    Crs crs;
    const char* epsg;
    const char* origin;
    const char* cell;
    const char* blank;
    std::vector<std::string> converterOptions;
  } cases[] = {
      {"geographic EPSG code", Crs::Epsg, "4326", "", "", "", {"--crs", "EPSG:4326"}},
      {"unknown EPSG code", Crs::Epsg, "999999", "", "", "", {"--crs", "EPSG:999999"}},
      {"origin of two numbers", Crs::Utm, "", "1,2", "", "", {"--enc-origin", "1,2"}},
      {"negative cell", Crs::Wgs84, "", "", "-1", "", {"--cell", "-1"}},
      {"negative blanking", Crs::Wgs84, "", "", "", "-2", {"--blank", "-2"}},
  };
  const ConverterVariant variant = ConverterVariant::ThreeComponent;
  const QString log = test::RunFixture(variant);
  FakeDialogs* fake = nullptr;
  // One form serves the whole table: a refused export must leave it ready for the next one.
  auto form = ArrangedForm(variant, log, false, false, &fake);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The fake lives across rows, so the previous row's message has to go before the count of 1
    // below.
    fake->messages.clear();
    ExportChoice choice;
    choice.geoPackage = Q(dir / "run.gpkg");
    choice.gpsCrs = c.crs;
    choice.epsg = c.epsg;
    choice.encoderOrigin = c.origin;
    // Set in every row, so that the cell and the blanking distance have grids to apply to. This
    // folder must not appear either, which the empty listing below confirms.
    choice.gridFolder = Q(dir / "grids");
    choice.cellM = c.cell;
    choice.blankM = c.blank;
    fake->exportAnswers.push_back(choice);
    form->ExportClick();
    ASSERT_EQ(fake->messages.size(), 1);
    EXPECT_TRUE(fake->errors.isEmpty());
    // Has to come before the converter's run, which is given the same folder for its output.
    EXPECT_TRUE(ListNames(dir.Path()).empty());

    std::vector<std::string> args{"--variant",      "3c",     "--output-dir", dir / "out", "--gpkg",
                                  dir / "run.gpkg", "--grid", dir / "grids"};
    args.insert(args.end(), c.converterOptions.begin(), c.converterOptions.end());
    args.push_back(NativePath(log));
    const RunResult run = RunConverter(args, dir.Path());
    // Status 1 is a refused option; the failed writes of the next test end with 3.
    EXPECT_EQ(run.status, 1);
    // Its first line, before the usage: "zelvane-convert: [--option: ]<reason>".
    const std::string told = run.err.substr(0, run.err.find('\n'));
    const std::string reason = NativePath(fake->messages[0]);
    // Keeps the subtraction below from wrapping. A reason of 50 characters in a line of 75 is
    // compared from position 25, so a prefix naming the option does not matter.
    ASSERT_GE(told.size(), reason.size()) << run.err;
    EXPECT_EQ(told.substr(told.size() - reason.size()), reason) << run.err;
    // rfind with position 0 can match at the start only, so this is a starts-with test.
    EXPECT_EQ(told.rfind("zelvane-convert: ", 0), 0u) << run.err;
  }
}

// Sets the soft limit on the size of a written file for the life of the object; a write past it
// fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  // The signal is ignored before the limit drops, since its default action would end the test
  // process. Lowering the soft limit alone leaves the hard limit as it was, so the old value can
  // be put back. The limit holds for the whole process and not for one file, so the object should
  // live no longer than the write under test.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit is lifted before the old handler returns, so no write meets the small limit with the
  // default action in place.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previousHandler_);
  }

 private:
  // The process's state from before construction, handed back by the destructor.
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

// A GeoPackage that cannot be written: the converter's message in the error box, and whatever
// stood at the target before is left as it was, with no temporary file beside it.
TEST(WindowExport, UnwritableTargetKeepsTheEarlierFile) {
  // Three ways to fail: no folder to write into, a folder in the file's place, and a write that
  // breaks off midway. The last allows 48 * 1024 = 49152 bytes and counts on the GeoPackage
  // outgrowing that.
  const struct {
    const char* name;
    const char* target;        // under the scratch folder
    const char* earlier;       // file put at the target before; null: none
    bool targetIsFolder;       // a folder stands at the target
    long fileSizeLimit;        // bytes; 0: none
    bool sameTextAsConverter;  // the disk-full text names the temporary file
  } cases[] = {
      {"folder missing", "missing/run.gpkg", nullptr, false, 0, true},
      {"a folder at the target", "run.gpkg", nullptr, true, 0, true},
      {"disk full", "run.gpkg", "an earlier GeoPackage", false, 48 * 1024, false},
  };
  const ConverterVariant variant = ConverterVariant::ThreeComponent;
  const QString log = test::RunFixture(variant);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Kept apart from the converter's output folder, so the listings before and after show the
    // target's surroundings alone.
    const fs::path files = dir.Path() / "files";
    fs::create_directories(files);
    const std::string target = (files / c.target).string();
    if (c.targetIsFolder) fs::create_directories(target);
    if (c.earlier != nullptr) WriteFile(target, c.earlier);
    // Taken once the blocking folder or the earlier file is in place, so these belong to the
    // expected listing.
    const std::vector<std::string> before = ListNames(files);

    FakeDialogs* fake = nullptr;
    auto form = ArrangedForm(variant, log, false, false, &fake);
    ExportChoice choice;
    choice.geoPackage = Q(target);
    fake->exportAnswers.push_back(choice);
    {
      // The block ends the limit right after the click, before anything else in the process
      // writes. A null pointer leaves the limit alone.
      std::unique_ptr<FileSizeLimit> limit;
      if (c.fileSizeLimit > 0) limit = std::make_unique<FileSizeLimit>(c.fileSizeLimit);
      form->ExportClick();
    }
    ASSERT_EQ(fake->errors.size(), 1) << fake->messages.join("\n").toStdString();
    const std::string error = NativePath(fake->errors[0]);
    // The text begins with the path the user chose, even where the write failed on a temporary
    // file.
    EXPECT_EQ(error.rfind(target + ": ", 0), 0u) << error;
    EXPECT_EQ(form->StatusText(), fake->errors[0]);
    // The busy cursor must be gone before the box opens and must not linger after it.
    EXPECT_FALSE(fake->busyAtMessage);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ListNames(files), before);
    // The listing compares names alone; the content shows that the earlier file was neither
    // truncated nor overwritten.
    if (c.earlier != nullptr) {
      EXPECT_EQ(ReadFile(target), c.earlier);
    }
    if (c.targetIsFolder) {
      EXPECT_TRUE(fs::is_directory(target));
    }

    // The converter runs as a process of its own, so the limit is passed to it; 0 means none.
    const RunResult run = RunConverter(
        {"--variant", "3c", "--output-dir", dir / "out", "--gpkg", target, NativePath(log)},
        dir.Path(), c.fileSizeLimit);
    EXPECT_EQ(run.status, 3) << run.err;
    if (c.sameTextAsConverter) {
      EXPECT_EQ(run.err, "zelvane-convert: " + error + "\n");
    }
  }
}

// After a folder run the window offers to export the whole run; the file then holds every log
// of the folder in one layer per mode, as the converter's folder run writes it.
TEST(WindowExport, WholeFolderRunAsTheConverterWritesIt) {
  const struct {
    const char* name;
    ConverterVariant variant;
    bool levelSignals;
    const char* origin;
    std::vector<std::string> converterOptions;
  } cases[] = {
      {"3c", ConverterVariant::ThreeComponent, false, "", {"--variant", "3c"}},
      {"gradiometer, levels, origin",
       ConverterVariant::Gradiometer,
       true,
       "1000,2000,45",
       {"--variant", "gradiometer", "--level-signals", "--enc-origin", "1000,2000,45"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const QDir source(Q(dir / "source"));
    fs::create_directories(dir.Path() / "source");
    fs::create_directories(dir.Path() / "combined");
    // The copies get fixed names, which come back in the log field checked at the end. The source
    // folder holds these two files alone, hence the "2 logs" in the texts below.
    const QString first = test::CopyFixture(test::RunFixture(c.variant), source, "a.csv");
    test::CopyFixture(test::SecondFixture(c.variant), source, "b.csv");

    FakeDialogs* fake = nullptr;
    auto form = MakeForm(c.variant, &fake);
    // The open log gives the window its folder: nothing else in this test names the source folder
    // to it.
    OpenThroughDialog(*form, *fake, first);
    form->ArrSignalsCheckBox->setChecked(c.levelSignals);
    fake->saveAnswers << Q(dir / "combined/day.txt");
    ExportChoice choice;
    choice.wholeRun = true;
    choice.geoPackage = Q(dir / "window.gpkg");
    choice.encoderOrigin = c.origin;
    // Already queued when the folder run starts: if that command opened the export dialog, it
    // would take this answer and exportOffers would no longer be empty.
    fake->exportAnswers.push_back(choice);
    form->Button6Click();
    // The folder command ends without a question; the status line offers the export.
    EXPECT_TRUE(fake->questions.isEmpty()) << fake->questions.join("\n").toStdString();
    EXPECT_EQ(fake->exportOffers.size(), 0u);
    EXPECT_TRUE(form->StatusText().contains("EXPORT offers the whole run (2 logs)"))
        << form->StatusText().toStdString();
    form->ExportClick();

    ASSERT_TRUE(fake->errors.isEmpty()) << fake->errors.join("\n").toStdString();
    ASSERT_TRUE(fake->messages.isEmpty()) << fake->messages.join("\n").toStdString();
    ASSERT_EQ(fake->exportOffers.size(), 1u);
    EXPECT_TRUE(fake->exportOffers[0].proposed.wholeRun);
    // The proposal follows the combined file: day.txt gives day.gpkg beside it.
    EXPECT_EQ(fake->exportOffers[0].proposed.geoPackage, Q(dir / "combined/day.gpkg"));
    EXPECT_TRUE(fake->exportOffers[0].wholeRunText.contains("2 logs"));

    std::vector<std::string> args = c.converterOptions;
    args.insert(args.end(), {"--folder", dir / "source", "--combined", "day", "--output-dir",
                             dir / "out", "--gpkg", dir / "converter.gpkg"});
    const RunResult run = RunConverter(args, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    // The GPS layer stays in WGS 84 in both rows, so both layers are compared in full.
    ExpectSameGeoPackage(dir / "window.gpkg", dir / "converter.gpkg");
    const Dataset file = OpenVector(dir / "window.gpkg");
    ASSERT_TRUE(file);
    OGRLayer* gps = file->GetLayerByName("gps_readings");
    ASSERT_NE(gps, nullptr);
    std::set<std::string> logs;
    // The set drops repeats, since many features carry the same log name; what is left shows that
    // both logs reached the layer.
    for (auto& feature : *gps) logs.insert(feature->GetFieldAsString("log"));
    EXPECT_EQ(logs, (std::set<std::string>{"a.csv", "b.csv"}));

    // Another folder run: still no question and no dialog until EXPORT is clicked.
    fake->saveAnswers << Q(dir / "combined/day.txt");
    form->Button6Click();
    EXPECT_TRUE(fake->questions.isEmpty());
    // Still the one offer from the ExportClick above; the second run added none.
    EXPECT_EQ(fake->exportOffers.size(), 1u);
  }
}

// The job runs off the window's thread: the window's event loop turns meanwhile and shows the
// job's lines; what the job throws comes back to the window's thread.
TEST(BackgroundJob, WindowTurnsWhileTheJobRunsAndGetsItsLines) {
  // Atomic because the job's thread polls it while the window's thread sets it.
  std::atomic<bool> lineSeen{false};
  QStringList shown;
  const auto job = [&](const JobProgress& progress) {
    progress("step 1");
    // Only the window's thread can set the flag, by showing the line.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline keeps a window that never shows the line from hanging the test for good; the
    // job then ends after 10 seconds.
    while (!lineSeen && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  RunWithProgress(
      nullptr, "job", job,
      [&](const QString& line) {
        shown << line;
        lineSeen = true;
      },
      std::chrono::milliseconds(10));
  EXPECT_TRUE(lineSeen);
  // The line arrives once, neither lost nor repeated.
  EXPECT_EQ(shown, QStringList{"step 1"});

  // The type has to survive the crossing between threads as well as the text: anything but a
  // runtime_error would escape this handler.
  try {
    RunWithProgress(
        nullptr, "job", [](const JobProgress&) { throw std::runtime_error("no room left"); },
        [](const QString&) {});
    ADD_FAILURE() << "the job's exception was lost";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no room left");
  }
}

TEST(BackgroundJob, CancelStopsTheJobAtItsNextReport) {
  int reports = 0;
  bool finishedAlone = false;
  // The job has no stop flag of its own: a cancel reaches it as an exception out of progress,
  // which skips the last line. finishedAlone turns true only if the 20 seconds run out first.
  const auto job = [&](const JobProgress& progress) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      progress("row " + std::to_string(++reports));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    finishedAlone = true;
  };
  // Cancel as a user would, once the dialog is up.
  QTimer press;
  // The timer fires while RunWithProgress turns the event loop. It repeats every 20 ms because the
  // dialog may not be up at the first tick.
  press.setInterval(20);
  QObject::connect(&press, &QTimer::timeout, [] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
        if (auto* cancel = dialog->findChild<QPushButton*>()) cancel->click();
  });
  press.start();
  EXPECT_THROW(RunWithProgress(
                   nullptr, "job", job, [](const QString&) {}, std::chrono::milliseconds(10),
                   std::chrono::milliseconds(50)),
               JobCancelled);
  // A false flag shows that the job left its loop early; the positive count shows that it had
  // started at all.
  EXPECT_FALSE(finishedAlone);
  EXPECT_GT(reports, 0);
}

}  // namespace
}  // namespace zelvane

int main(int argc, char** argv) {
  // Widgets need a QApplication, so it is created before the first test and outlives the last;
  // that is why these tests have a main of their own.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
