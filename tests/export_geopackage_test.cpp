// The GeoPackage of placed readings, read back through OGR: layers and their CRSs, one feature
// per placed reading with its fields, the encoder frame local or placed by an origin, the
// metadata, the spatial index, and nothing left behind when writing fails.

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "ExportChild.h"
#include "LogText.h"
#include "RecordingConsumer.h"
#include "TestFiles.h"
#include "export/ExportError.h"
#include "export/GeoPackageWriter.h"
#include "geo/Projection.h"
#include "positioning/Arrange.h"
#include "positioning/PlacementTee.h"
#include "survey/LoadSurveyLog.h"
#include "survey/NumberParsing.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

constexpr ConverterVariant k3C = ConverterVariant::ThreeComponent;
constexpr ConverterVariant kGrad = ConverterVariant::Gradiometer;

// The value encodes its own origin, so a reading stored under the wrong row, sensor or component
// shows up as a mismatch. Row 3, sensor 0, component 0 gives -4000; row 6, sensor 11, component 2
// gives 6000 + 110 + 2 - 7000 = -888. The logs built here thus hold negative values throughout.
std::int32_t Reading(int row, int sensor, int component) {
  return 1000 * row + 10 * sensor + component - 7000;
}

// Four samples near 55.5 N 37.2 E moving north-east, sensors spread across the cart; the last
// line closes the log. Profile 3, 2.5 mm per count, one direction.
std::string SmallLog(ConverterVariant v, const std::string& profile = "3") {
  // The offsets go in pairs, across then along, in sensor order. Across runs from -55 to 55 cm in
  // steps of 10; along alternates between 20 and -20 cm, so neighbouring sensors differ in both
  // directions.
  std::vector<std::string> offsets;
  for (int k = 0; k < kSensorCount; ++k) {
    offsets.push_back(std::to_string(10 * k - 55));  // across, cm
    offsets.push_back(k % 2 == 0 ? "20" : "-20");    // along, cm
  }
  // Degrees and minutes run together: 5530.0010 is 55 degrees 30.0010 minutes. The tests rely on
  // the counts: 40 counts between samples are 0.1 m at 2.5 mm per count.
  const char* lat[] = {"5530.0000", "5530.0010", "5530.0020", "5530.0030"};
  const char* lon[] = {"3712.0000", "3712.0010", "3712.0020", "3712.0030"};
  const char* count[] = {"100", "140", "180", "220"};
  std::vector<std::string> lines;
  for (int i = 0; i < 4; ++i) {
    // The cells run sensor by sensor with the components innermost. Data rows are numbered from 3,
    // hence i + 3: the four samples are rows 3 to 6, the numbers expected back in log_row.
    std::vector<std::string> readings;
    for (int k = 0; k < kSensorCount; ++k)
      for (int c = 0; c < ComponentCount(v); ++c)
        readings.push_back(std::to_string(Reading(i + 3, k, c)));
    lines.push_back(DataLineCells(lat[i], lon[i], count[i], readings));
  }
  // The closing line is row 7 and yields no placed reading, which is why the tests expect 4
  // samples x 12 sensors = 48 features per layer and a last log_row of 6.
  lines.push_back(DataLine(v, "5530.0040", "3712.0040", "260", "1"));
  return LogText(v, RunValuesLine(profile, "2.5", "0", offsets), lines);
}

// Holds the table and the header together because both arrangements read both. The table is sized
// for the variant's cells per line before the bytes are loaded into it. A failed load is recorded
// without stopping, as a fatal gtest assertion cannot be used in a constructor.
struct LoadedLog {
  LoadedLog(ConverterVariant v, const std::string& text) : table(CellsPerLine(v)) {
    EXPECT_EQ(LoadSurveyBytes(text, v, table, header), LoadOutcome::Loaded);
  }
  SurveyTable table;
  LogHeader header;
};

// Arranges the log both ways into the writer and into recorders of what was placed.
struct Placed {
  RecordingConsumer gps, enc;
};
// SetLog comes first, since the log name and profile it passes are what the features are later
// expected to carry. Each tee sends one arrangement to the writer and to a recorder, giving the
// tests an independent list to compare the file with. Commit is left to the caller, so several
// logs can go into one writer and a test can also abandon it.
Placed ArrangeInto(GeoPackageWriter& writer, ConverterVariant v, const std::string& logName,
                   const std::string& text) {
  LoadedLog log(v, text);
  Placed placed;
  writer.SetLog(logName, log.header.ProfileNumber);
  PlacementTee gpsTee{&writer, &placed.gps};
  EXPECT_TRUE(ArrangeToGps(log.table, log.header, v, ArrangeOptions{}, gpsTee).Completed());
  PlacementTee encTee{&writer, &placed.enc};
  EXPECT_TRUE(ArrangeToEnc(log.table, log.header, v, ArrangeOptions{}, encTee).Completed());
  return placed;
}

// GDAL datasets are released through GDALClose, so the unique_ptr needs its own deleter.
struct DatasetCloser {
  void operator()(GDALDataset* d) const { GDALClose(GDALDataset::ToHandle(d)); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

// Naming the GPKG driver alone keeps another driver from accepting the file. A file that cannot be
// opened gives a null pointer, which callers assert on before use.
Dataset OpenVector(const std::string& path) {
  GDALAllRegister();
  const char* drivers[] = {"GPKG", nullptr};
  return Dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
}

// One integer the native SQL of the GeoPackage gives.
long long SqlInteger(GDALDataset& dataset, const std::string& sql) {
  // A failed statement and an empty result both give -1, a value that none of the counts expected
  // by the callers can match. The result layer belongs to the dataset and has to go back through
  // ReleaseResultSet, so the number is taken out first.
  OGRLayer* result = dataset.ExecuteSQL(sql.c_str(), nullptr, nullptr);
  if (result == nullptr) return -1;
  std::unique_ptr<OGRFeature> row(result->GetNextFeature());
  const long long value = row ? row->GetFieldAsInteger64(0) : -1;
  dataset.ReleaseResultSet(result);
  return value;
}

// Resetting first makes a repeated call start from the first feature again. Filters set on the
// layer still apply. GetNextFeature hands over ownership, which the unique_ptrs take.
std::vector<std::unique_ptr<OGRFeature>> FeaturesOf(OGRLayer& layer) {
  std::vector<std::unique_ptr<OGRFeature>> features;
  layer.ResetReading();
  while (OGRFeature* f = layer.GetNextFeature()) features.emplace_back(f);
  return features;
}

// The order matters: entry c is compared with r.values[c], so these names must follow the order of
// the components in a reading.
std::vector<std::string> ComponentFields(ConverterVariant v) {
  if (v == k3C) return {"hx", "hy", "hz"};
  return {"h", "grad_h"};
}

const char* VariantName(ConverterVariant v) { return v == k3C ? "3c" : "gradiometer"; }

// Every feature holds what its reading held; geometry as the given positions.
template <typename PositionOf>
void ExpectFeaturesAre(OGRLayer& layer, const std::vector<PlacedReading>& readings,
                       ConverterVariant v, const std::string& logName, int profile,
                       PositionOf&& positionOf, double tolerance) {
  // Features and readings are paired by index, so the file must return them in the order they were
  // placed. The size check guards the indexing below; a fatal failure here leaves this helper but
  // not the test that called it.
  const auto features = FeaturesOf(layer);
  ASSERT_EQ(features.size(), readings.size());
  const std::vector<std::string> components = ComponentFields(v);
  // Five fields are common to both variants: sensor, log_row, profile, log and quality. With the
  // components that makes 8 for three components and 7 for the gradiometer, so a stray extra field
  // fails here.
  EXPECT_EQ(layer.GetLayerDefn()->GetFieldCount(), 5 + static_cast<int>(components.size()));
  for (std::size_t i = 0; i < readings.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "feature " << i);
    const OGRFeature& f = *features[i];
    const PlacedReading& r = readings[i];
    // Sensors count from 0 in memory and from 1 in the file.
    EXPECT_EQ(f.GetFieldAsInteger("sensor"), r.sensor + 1);
    EXPECT_EQ(f.GetFieldAsInteger("log_row"), r.row);
    EXPECT_EQ(f.GetFieldAsInteger("profile"), profile);
    EXPECT_EQ(std::string(f.GetFieldAsString("log")), logName);
    for (std::size_t c = 0; c < components.size(); ++c)
      EXPECT_EQ(f.GetFieldAsInteger(components[c].c_str()), r.values[c]) << components[c];
    EXPECT_EQ(f.GetFieldAsInteger64("quality"), static_cast<long long>(r.quality));
    const OGRGeometry* g = f.GetGeometryRef();
    ASSERT_NE(g, nullptr);
    // Flattening drops the Z and M flags from the type, so this checks for a point whatever its
    // dimensions.
    ASSERT_EQ(wkbFlatten(g->getGeometryType()), wkbPoint);
    // The caller supplies the expected position in the layer's own CRS. A tolerance of 0 demands
    // exactly the same doubles back, while projected layers allow for rounding.
    const auto [x, y] = positionOf(r);
    EXPECT_NEAR(g->toPoint()->getX(), x, tolerance);
    EXPECT_NEAR(g->toPoint()->getY(), y, tolerance);
  }
}

// X is fixed per sensor and kept as decimal text in the frame, so it is parsed; Y follows from the
// logged count. Y is narrowed to double, as the geometry stores doubles, which lets the comparison
// be exact.
std::pair<double, double> EncoderXY(const EncoderFrame& frame, const PlacedReading& r) {
  return {*TryParseNumber(frame.xText[r.sensor]),
          static_cast<double>(frame.Y(r.encoderCount, r.sensor))};
}

TEST(GeoPackageWriter, HoldsEveryPlacedReadingInBothLayers) {
  for (ConverterVariant v : {k3C, kGrad}) {
    SCOPED_TRACE(VariantName(v));
    TempDir dir;
    const std::string path = dir / "survey.gpkg";
    Placed placed;
    {
      // The settings here are the survey name, no EPSG code, no encoder origin, no extra metadata
      // and 100000 features per transaction, far above the 96 placed. The inner scope destroys the
      // writer before the file is opened for reading.
      GeoPackageWriter writer(path, GeoPackageSettings{"run07.csv", {}, {}, {}, 100000});
      placed = ArrangeInto(writer, v, "run07.csv", SmallLog(v));
      EXPECT_EQ(writer.Features(ArrangeMode::Gps), 48u);
      EXPECT_EQ(writer.Features(ArrangeMode::Enc), 48u);
      writer.Commit();
    }
    // Checked after the writer is gone: no temporary or journal file may remain beside the result.
    EXPECT_EQ(ListNames(dir.Path()), std::vector<std::string>{"survey.gpkg"});
    Dataset ds = OpenVector(path);
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->GetLayerCount(), 2);

    OGRLayer* gps = ds->GetLayerByName(kGpsLayerName);
    ASSERT_NE(gps, nullptr);
    ASSERT_EQ(placed.gps.readings.size(), 48u);
    EXPECT_EQ(gps->GetFeatureCount(), 48);
    const OGRSpatialReference* gpsSrs = gps->GetSpatialRef();
    ASSERT_NE(gpsSrs, nullptr);
    // With no EPSG code in the settings the GPS layer stays in geographic WGS 84, and its X is
    // longitude and its Y latitude.
    EXPECT_STREQ(gpsSrs->GetAuthorityCode(nullptr), "4326");
    ExpectFeaturesAre(
        *gps, placed.gps.readings, v, "run07.csv", 3,
        [](const PlacedReading& r) {
          return std::pair{r.mapLongitude, r.mapLatitude};
        },
        0);
    OGREnvelope extent;
    // The loose bounds of a hundredth of a degree catch swapped axes: a latitude in X would be
    // near 55.5 instead of 37.2.
    ASSERT_EQ(gps->GetExtent(&extent), OGRERR_NONE);
    EXPECT_GT(extent.MinX, 37.19);
    EXPECT_LT(extent.MaxX, 37.21);
    EXPECT_GT(extent.MinY, 55.49);
    EXPECT_LT(extent.MaxY, 55.51);

    OGRLayer* enc = ds->GetLayerByName(kEncLayerName);
    ASSERT_NE(enc, nullptr);
    EXPECT_EQ(enc->GetFeatureCount(), 48);
    const OGRSpatialReference* encSrs = enc->GetSpatialRef();
    ASSERT_NE(encSrs, nullptr);
    EXPECT_TRUE(encSrs->IsLocal());
    EXPECT_STREQ(encSrs->GetName(), "Zelvane encoder frame: run07.csv");
    EXPECT_EQ(encSrs->GetLinearUnits(nullptr), 1.0);
    const EncoderFrame frame = *placed.enc.start->frame;
    ExpectFeaturesAre(
        *enc, placed.enc.readings, v, "run07.csv", 3,
        [&](const PlacedReading& r) { return EncoderXY(frame, r); }, 0);
    // Profile 3 with the outermost sensor 0.55 m across: X from 1.10 to 2.20 m; Y from
    // 100 * 2.5 mm - 0.4 m to 220 * 2.5 mm.
    ASSERT_EQ(enc->GetExtent(&extent), OGRERR_NONE);
    // X spans 1.10 m, the distance between the outermost sensors at -55 and 55 cm. Y spans 0.70 m:
    // 120 counts x 2.5 mm = 0.30 m of travel plus the 0.40 m between the two along offsets.
    EXPECT_NEAR(extent.MinX, 1.1, 1e-9);
    EXPECT_NEAR(extent.MaxX, 2.2, 1e-9);
    EXPECT_NEAR(extent.MinY, -0.15, 1e-9);
    EXPECT_NEAR(extent.MaxY, 0.55, 1e-9);
  }
}

// The two arrangements of a log may run at once, their readings taking turns (one at a time);
// a reading placed between two counts (a lag correction) lies at its interpolated count.
TEST(GeoPackageWriter, ArrangementsTakingTurnsKeepTheirLayersAndLaggedPositions) {
  const ConverterVariant v = k3C;
  Placed recorded;
  {
    // This first run serves to record genuine readings, start data and outcomes. Its own file is
    // never committed and goes away with the scratch folder.
    TempDir scratch;
    GeoPackageWriter first(scratch / "first.gpkg",
                           GeoPackageSettings{"run07.csv", {}, {}, {}, 100000});
    recorded = ArrangeInto(first, v, "run07.csv", SmallLog(v));
  }
  // The frame is dereferenced further down, so a recording without one has to stop the test here.
  ASSERT_TRUE(recorded.enc.start && recorded.enc.start->frame);
  std::vector<PlacedReading> enc = recorded.enc.readings;
  const struct {
    std::size_t reading;
    Extended countShift;  // counts added to the logged count
  } lags[] = {{0, 0.5L}, {1, -0.25L}, {17, 13.75L}, {47, -40.0L}};
  // The shifts cover both signs, fractions of a count and a full sample step of 40 counts, and
  // include the first and the last reading. The other 44 readings stay as recorded.
  for (const auto& lag : lags)
    enc[lag.reading].interpolatedCount =
        static_cast<Extended>(enc[lag.reading].encoderCount) + lag.countShift;

  TempDir dir;
  const std::string path = dir / "turns.gpkg";
  {
    // Neither the 48 readings of a layer nor the 96 of both are a multiple of 7, so transactions
    // end in the middle of the alternating stream and the last one is partly filled.
    GeoPackageWriter writer(path, GeoPackageSettings{"run07.csv", {}, {}, {}, 7});
    writer.SetLog("run07.csv", 3);
    // Rebuilds the start message from its recorded copy. The frame is passed as a pointer into the
    // recording, so the argument must be a reference to something that outlives the call; a copy
    // taken by value would leave it dangling.
    const auto startOf = [](const RecordingConsumer::Start& s) {
      return PlacementStart{s.variant,  s.mode,     s.xCaption,
                            s.yCaption, s.capacity, s.frame ? &*s.frame : nullptr};
    };
    // Both arrangements are open before the first reading arrives. Place is given nothing but the
    // reading, so the writer cannot simply use the layer of the latest Begin.
    writer.Begin(startOf(*recorded.gps.start));
    writer.Begin(startOf(*recorded.enc.start));
    ASSERT_EQ(recorded.gps.readings.size(), enc.size());
    for (std::size_t i = 0; i < enc.size(); ++i) {
      writer.Place(enc[i]);
      writer.Place(recorded.gps.readings[i]);
    }
    writer.Finish(*recorded.gps.finished);
    writer.Finish(*recorded.enc.finished);
    writer.Commit();
  }
  Dataset ds = OpenVector(path);
  ASSERT_TRUE(ds);
  OGRLayer* gps = ds->GetLayerByName(kGpsLayerName);
  OGRLayer* encLayer = ds->GetLayerByName(kEncLayerName);
  ASSERT_NE(gps, nullptr);
  ASSERT_NE(encLayer, nullptr);
  ExpectFeaturesAre(
      *gps, recorded.gps.readings, v, "run07.csv", 3,
      [](const PlacedReading& r) {
        return std::pair{r.mapLongitude, r.mapLatitude};
      },
      0);
  const EncoderFrame frame = *recorded.enc.start->frame;
  // Expected Y uses EncoderPosition rather than encoderCount, so the four shifted readings are
  // checked at their interpolated counts.
  ExpectFeaturesAre(
      *encLayer, enc, v, "run07.csv", 3,
      [&](const PlacedReading& r) {
        return std::pair{*TryParseNumber(frame.xText[r.sensor]),
                         static_cast<double>(frame.Y(r.EncoderPosition(), r.sensor))};
      },
      0);
  // 2.5 mm per count: the first reading moved half a count along the profile.
  const auto features = FeaturesOf(*encLayer);
  // Measured against the unshifted count, so this does not depend on EncoderPosition being right:
  // 0.5 count x 2.5 mm = 0.00125 m.
  EXPECT_NEAR(features[0]->GetGeometryRef()->toPoint()->getY() -
                  static_cast<double>(frame.Y(enc[0].encoderCount, enc[0].sensor)),
              0.00125, 1e-12);
}

TEST(GeoPackageWriter, ProjectsTheGpsLayerAndPlacesTheEncoderFrameByItsOrigin) {
  // An EPSG code projects the GPS layer, but the encoder layer joins that CRS when an origin is
  // given as well; the first case checks that it otherwise stays local. The angles of 30 and -90
  // degrees tell the two senses of rotation apart.
  const struct {
    const char* label;
    std::optional<int> epsg;
    std::optional<EncoderOrigin> origin;
    const char* gpsCode;
    const char* encCode;  // nullptr: the local engineering CRS
  } cases[] = {
      {"UTM 37N, local encoder frame", 32637, std::nullopt, "32637", nullptr},
      {"UTM 37N, encoder origin", 32637, EncoderOrigin{400000, 6150000, 30}, "32637", "32637"},
      {"Pulkovo / Gauss-Kruger 7, encoder origin", 28407, EncoderOrigin{7400000, 6150000, -90},
       "28407", "28407"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string path = dir / "survey.gpkg";
    Placed placed;
    {
      GeoPackageWriter writer(path,
                              GeoPackageSettings{"run07.csv", c.epsg, c.origin, {}, 10, true});
      placed = ArrangeInto(writer, k3C, "run07.csv", SmallLog(k3C));
      writer.Commit();
    }
    Dataset ds = OpenVector(path);
    ASSERT_TRUE(ds);
    OGRLayer* gps = ds->GetLayerByName(kGpsLayerName);
    ASSERT_NE(gps, nullptr);
    EXPECT_STREQ(gps->GetSpatialRef()->GetAuthorityCode(nullptr), c.gpsCode);
    // Expected positions are projected again from the recorded longitude and latitude, and must
    // agree within a millimetre.
    Projection projection(*c.epsg);
    ExpectFeaturesAre(
        *gps, placed.gps.readings, k3C, "run07.csv", 3,
        [&](const PlacedReading& r) {
          const EastNorth p = projection.Forward(LonLat{r.mapLongitude, r.mapLatitude});
          return std::pair{p.east, p.north};
        },
        1e-3);

    OGRLayer* enc = ds->GetLayerByName(kEncLayerName);
    ASSERT_NE(enc, nullptr);
    const OGRSpatialReference* encSrs = enc->GetSpatialRef();
    ASSERT_NE(encSrs, nullptr);
    if (c.encCode == nullptr) {
      EXPECT_TRUE(encSrs->IsLocal());
      continue;
    }
    EXPECT_STREQ(encSrs->GetAuthorityCode(nullptr), c.encCode);
    const EncoderFrame frame = *placed.enc.start->frame;
    // The azimuth turns clockwise from north, so +Y moves by (sin, cos) and +X by (cos, -sin) in
    // east and north. At -90 degrees, x = 1.1 and y = 0.55 land 0.55 m west and 1.1 m north of the
    // origin. The tolerance of a micrometre leaves room for rounding in coordinates of several
    // million metres.
    const double az = c.origin->azimuthDeg * M_PI / 180;
    ExpectFeaturesAre(
        *enc, placed.enc.readings, k3C, "run07.csv", 3,
        [&](const PlacedReading& r) {
          const auto [x, y] = EncoderXY(frame, r);
          return std::pair{c.origin->eastM + x * std::cos(az) + y * std::sin(az),
                           c.origin->northM - x * std::sin(az) + y * std::cos(az)};
        },
        1e-6);
  }
}

TEST(GeoPackageWriter, AFolderRunGathersEveryLogInOneLayer) {
  TempDir dir;
  const std::string path = dir / "all.gpkg";
  const struct {
    const char* name;
    const char* profile;
  } logs[] = {{"a.csv", "3"}, {"b.csv", "4"}, {"c.csv", "-2"}};
  std::vector<Placed> placed;
  {
    // The name in the settings is that of the whole survey and ends up in the encoder CRS, while
    // the name given through SetLog changes with each log. Transactions of 50 do not line up with
    // the 48 readings per layer of a log, so they straddle logs.
    GeoPackageWriter writer(path, GeoPackageSettings{"all.txt", {}, {}, {}, 50});
    for (const auto& log : logs)
      placed.push_back(ArrangeInto(writer, kGrad, log.name, SmallLog(kGrad, log.profile)));
    writer.Commit();
  }
  Dataset ds = OpenVector(path);
  ASSERT_TRUE(ds);
  for (const char* layerName : {kGpsLayerName, kEncLayerName}) {
    SCOPED_TRACE(layerName);
    OGRLayer* layer = ds->GetLayerByName(layerName);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetFeatureCount(), 3 * 48);
    for (std::size_t i = 0; i < std::size(logs); ++i) {
      SCOPED_TRACE(logs[i].name);
      // The filter governs both the count and the features read next, and setting it for the next
      // log replaces it. The three logs are otherwise alike, so the profile number, including the
      // negative one, shows that a name was stored with its own header's data.
      layer->SetAttributeFilter(("log = '" + std::string(logs[i].name) + "'").c_str());
      EXPECT_EQ(layer->GetFeatureCount(), 48);
      const auto features = FeaturesOf(*layer);
      ASSERT_FALSE(features.empty());
      EXPECT_EQ(features.front()->GetFieldAsInteger("profile"), std::stoi(logs[i].profile));
      EXPECT_EQ(features.back()->GetFieldAsInteger("log_row"), 6);
    }
  }
  EXPECT_STREQ(ds->GetLayerByName(kEncLayerName)->GetSpatialRef()->GetName(),
               "Zelvane encoder frame: all.txt");
}

TEST(GeoPackageWriter, CarriesVersionOptionsAndCrsInItsMetadata) {
  TempDir dir;
  const std::string path = dir / "survey.gpkg";
  {
    GeoPackageWriter writer(
        path,
        GeoPackageSettings{
            "run07.csv", 32637, {}, {{"LEVEL_SIGNALS", "yes"}, {"VARIANT", "3c"}}, 100000, true});
    ArrangeInto(writer, k3C, "run07.csv", SmallLog(k3C));
    writer.Commit();
  }
  Dataset ds = OpenVector(path);
  ASSERT_TRUE(ds);
  // The two options come back as passed in. The version and the two CRS items are added by the
  // writer; with no origin given, ENC_CRS is the name of the local frame instead of an EPSG code.
  const struct {
    const char* item;
    const char* value;
  } items[] = {{"ZELVANE_VERSION", ZELVANE_VERSION},
               {"LEVEL_SIGNALS", "yes"},
               {"VARIANT", "3c"},
               {"GPS_CRS", "EPSG:32637"},
               {"ENC_CRS", "Zelvane encoder frame: run07.csv"}};
  for (const auto& i : items) {
    SCOPED_TRACE(i.item);
    const char* value = ds->GetMetadataItem(i.item);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, i.value);
  }
  EXPECT_STREQ(ds->GetLayerByName(kGpsLayerName)->GetMetadataItem("CRS"), "EPSG:32637");
  // Rows in this table show that the metadata lives inside the GeoPackage and not in a sidecar
  // file.
  EXPECT_GT(SqlInteger(*ds, "SELECT COUNT(*) FROM gpkg_metadata"), 0);
}

TEST(GeoPackageWriter, BuildsTheSpatialIndexOnceAtTheEnd) {
  // With 7 the features are spread over many transactions, with 100000 they fit in one; the
  // finished index has to be the same.
  for (std::size_t perTransaction : {std::size_t{7}, std::size_t{100000}}) {
    SCOPED_TRACE(::testing::Message() << perTransaction << " features per transaction");
    TempDir dir;
    const std::string path = dir / "survey.gpkg";
    {
      GeoPackageWriter writer(path, GeoPackageSettings{"run07.csv", {}, {}, {}, perTransaction});
      ArrangeInto(writer, k3C, "run07.csv", SmallLog(k3C));
      writer.Commit();
    }
    Dataset ds = OpenVector(path);
    ASSERT_TRUE(ds);
    for (const char* layer : {kGpsLayerName, kEncLayerName}) {
      SCOPED_TRACE(layer);
      // A GeoPackage declares its spatial index by a row in gpkg_extensions; exactly one means it
      // was registered once per layer. The index table is named after the layer and its geometry
      // column, and must hold one entry per feature.
      EXPECT_EQ(
          SqlInteger(*ds, "SELECT COUNT(*) FROM gpkg_extensions WHERE table_name = '" +
                              std::string(layer) + "' AND extension_name = 'gpkg_rtree_index'"),
          1);
      EXPECT_EQ(SqlInteger(*ds, "SELECT COUNT(*) FROM rtree_" + std::string(layer) + "_geom"), 48);
    }
    // The index answers a window query: the readings of sensor 1 lie west of all others.
    OGRLayer* enc = ds->GetLayerByName(kEncLayerName);
    // Sensor 1 lies at X = 1.10 m and the next one at 1.20 m, so an east edge of 1.15 m cuts
    // between them. The Y range covers the whole run, leaving the four samples of one sensor.
    enc->SetSpatialFilterRect(1.0, -1.0, 1.15, 1.0);
    EXPECT_EQ(enc->GetFeatureCount(), 4);
  }
}

// Write access is needed both for the reference table and for the edits that fire the index
// triggers.
Dataset OpenForUpdate(const std::string& path) {
  GDALAllRegister();
  const char* drivers[] = {"GPKG", nullptr};
  return Dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers));
}

// One text the native SQL of the GeoPackage gives.
std::string SqlText(GDALDataset& dataset, const std::string& sql) {
  // The fallback texts differ from any expected answer and show in the failure message what went
  // wrong. The text belongs to the feature, so it is copied into a string before returning.
  OGRLayer* result = dataset.ExecuteSQL(sql.c_str(), nullptr, nullptr);
  if (result == nullptr) return "no result";
  std::unique_ptr<OGRFeature> row(result->GetNextFeature());
  const std::string value = row ? row->GetFieldAsString(0) : "no row";
  dataset.ReleaseResultSet(result);
  return value;
}

// 3000 samples of twelve sensors over six GPS profiles of 500 samples, back and forth: each
// sensor 1e-4 degrees east of the last, the profiles 2e-3 apart, the samples 2e-4 north of
// each other (a grid coarse enough for window edges between the points to stay clear of the
// index's 32-bit boxes).
std::vector<PlacedReading> GridReadings() {
  std::vector<PlacedReading> readings;
  for (int sample = 0; sample < 3000; ++sample) {
    const int profile = sample / 500;
    // Odd profiles run backwards: sample 499 ends the first at along = 499, sample 500 starts the
    // second at 499 and sample 999 ends it at 0.
    const int along = profile % 2 == 0 ? sample % 500 : 499 - sample % 500;
    for (int sensor = 0; sensor < kSensorCount; ++sensor) {
      PlacedReading r;
      r.row = sample + 3;
      r.sensor = sensor;
      // Near 37 and 55 degrees a 32-bit float steps by about 3.8e-6 degrees. The window edges keep
      // about 5e-5 from the nearest point, more than ten such steps, so rounded boxes cannot
      // change which points a window holds.
      r.mapLongitude = 37.2 + 2e-3 * profile + 1e-4 * sensor + 1.7e-6;
      r.mapLatitude = 55.5 + 2e-4 * along + 3.1e-6;
      r.componentCount = 3;
      r.values = {sample, sensor, -sample};
      readings.push_back(r);
    }
  }
  return readings;
}

struct LonLatWindow {
  double west, south, east, north;
};

// The (log row, sensor) of the features a spatial filter on the window gives.
std::set<std::pair<int, int>> FilteredReadings(OGRLayer& layer, const LonLatWindow& w) {
  // The filter is cleared again before returning, because the layer is shared and later counts and
  // edits must see all of it. Returning a set makes the comparison independent of the order in
  // which the index delivers features.
  layer.SetSpatialFilterRect(w.west, w.south, w.east, w.north);
  std::set<std::pair<int, int>> found;
  for (const auto& f : FeaturesOf(layer))
    found.emplace(f->GetFieldAsInteger("log_row"), f->GetFieldAsInteger("sensor"));
  layer.SetSpatialFilter(nullptr);
  return found;
}

// The plain scan the index is compared with. Edges count as inside, and the sensor is raised by
// one to match the numbering in the file.
std::set<std::pair<int, int>> ReadingsInside(const std::vector<PlacedReading>& readings,
                                             const LonLatWindow& w) {
  std::set<std::pair<int, int>> inside;
  for (const PlacedReading& r : readings)
    if (r.mapLongitude >= w.west && r.mapLongitude <= w.east && r.mapLatitude >= w.south &&
        r.mapLatitude <= w.north)
      inside.emplace(r.row, r.sensor + 1);
  return inside;
}

// The expected sets are computed by ReadingsInside, not written out. The second window holds 11
// sensors of 49 samples, 539 readings, as its east edge stops short of sensor 12. The fourth cuts
// off the first sensor of the first profile and the last of the sixth: 6 x 12 - 2 = 70.
const LonLatWindow kGridWindows[] = {
    {37.19995, 55.49995, 37.20025, 55.50045},  // a corner: sensors 1-3 of three samples
    {37.20195, 55.5501, 37.20305, 55.5599},    // across the second profile
    {37.19, 55.49, 37.23, 55.62},              // everything
    {37.20005, 55.51995, 37.21105, 55.52005},  // one sample's line across every profile
    {37.3, 55.7, 37.4, 55.8},                  // nothing
};

// A layer of many leaves: the index answers spatial filters as a scan would, holds the boxes
// the insert trigger would have written, and keeps working when the file is edited later.
TEST(GeoPackageWriter, TheSpatialIndexOfALargeLayerAnswersFiltersAndLaterEdits) {
  const std::vector<PlacedReading> readings = GridReadings();
  for (std::size_t perTransaction : {std::size_t{1000}, std::size_t{100000}}) {
    SCOPED_TRACE(::testing::Message() << perTransaction << " features per transaction");
    TempDir dir;
    const std::string path = dir / "grid.gpkg";
    {
      GeoPackageWriter writer(path, GeoPackageSettings{"grid.csv", {}, {}, {}, perTransaction});
      // The writer is driven by hand here in the order an arrangement uses: SetLog, Begin, the
      // readings, Finish, then Commit. The encoder arrangement is left out, so Commit also has to
      // cope with a single arrangement.
      writer.SetLog("grid.csv", 1);
      PlacementStart start;
      start.mode = ArrangeMode::Gps;
      start.capacity = readings.size();
      writer.Begin(start);
      for (const PlacedReading& r : readings) writer.Place(r);
      writer.Finish(ArrangeOutcome{readings.size(), {}});
      writer.Commit();
    }
    Dataset ds = OpenForUpdate(path);
    ASSERT_TRUE(ds);
    OGRLayer* gps = ds->GetLayerByName(kGpsLayerName);
    ASSERT_NE(gps, nullptr);
    ASSERT_EQ(gps->GetFeatureCount(), 36000);
    // rtreecheck is SQLite's own consistency check of an R*Tree and answers "ok" when it finds no
    // fault.
    EXPECT_EQ(SqlText(*ds, "SELECT rtreecheck('rtree_gps_readings_geom')"), "ok");
    // An SQLite R*Tree node holds at most 51 entries, so 36000 points need at least 706 leaves.
    // This confirms that the tree really has many nodes.
    EXPECT_GT(SqlInteger(*ds, "SELECT count(*) FROM rtree_gps_readings_geom_node"), 700);
    for (const LonLatWindow& w : kGridWindows) {
      SCOPED_TRACE(::testing::Message() << "window " << w.west << " " << w.south);
      EXPECT_EQ(FilteredReadings(*gps, w), ReadingsInside(readings, w));
    }
    // Three sensors by three samples. A fixed number guards against both sides of the comparison
    // above being empty or wrong in the same way.
    EXPECT_EQ(FilteredReadings(*gps, kGridWindows[0]).size(), 9u);

    // The boxes the insert trigger writes, from the stored geometries.
    ds->ExecuteSQL("CREATE VIRTUAL TABLE reference USING rtree(id, minx, maxx, miny, maxy)",
                   nullptr, nullptr);
    // The R*Tree stores 32-bit bounds, rounding minimums down and maximums up. Letting SQLite
    // insert the double values here applies that rounding, giving the boxes to compare with.
    ds->ExecuteSQL(
        "INSERT INTO reference SELECT fid, ST_MinX(geom), ST_MaxX(geom), "
        "ST_MinY(geom), ST_MaxY(geom) FROM gps_readings",
        nullptr, nullptr);
    // The join matches entries by feature id and keeps a row when all four bounds are equal, so
    // one missing entry or one bound rounded differently lowers the count.
    EXPECT_EQ(SqlInteger(*ds,
                         "SELECT count(*) FROM reference r JOIN rtree_gps_readings_geom i "
                         "ON r.id = i.id WHERE r.minx = i.minx AND r.maxx = i.maxx AND "
                         "r.miny = i.miny AND r.maxy = i.maxy"),
              36000);

    // Later edits go through the restored triggers: a reading added in the corner window, one
    // of its readings moved away, another deleted.
    std::vector<PlacedReading> edited = readings;
    std::unique_ptr<OGRFeature> added(OGRFeature::CreateFeature(gps->GetLayerDefn()));
    added->SetField("log_row", 9000);
    added->SetField("sensor", 1);
    added->SetGeometryDirectly(new OGRPoint(37.20005, 55.50005));
    ASSERT_EQ(gps->CreateFeature(added.get()), OGRERR_NONE);
    // The in-memory twin of the new feature. Its sensor keeps the default and is compared as
    // sensor + 1 with the 1 written to the file.
    PlacedReading addedReading;
    addedReading.row = 9000;
    addedReading.mapLongitude = 37.20005;
    addedReading.mapLatitude = 55.50005;
    edited.push_back(addedReading);

    // Feature ids start at 1 in placement order, so id n is readings[n - 1].
    std::unique_ptr<OGRFeature> moved(gps->GetFeature(1));  // row 3, sensor 1
    ASSERT_TRUE(moved);
    // The new place lies outside all five windows, so a stale index entry at the old place, or a
    // feature missing from the "everything" comparison for another reason, would show as a
    // difference.
    moved->SetGeometryDirectly(new OGRPoint(37.25, 55.65));
    ASSERT_EQ(gps->SetFeature(moved.get()), OGRERR_NONE);
    edited[0].mapLongitude = 37.25;
    edited[0].mapLatitude = 55.65;
    ASSERT_EQ(gps->DeleteFeature(2), OGRERR_NONE);  // row 3, sensor 2
    // Erasing index 1 comes after the change to index 0, so both edits hit the intended readings.
    // The corner window then holds 9 - 2 + 1 = 8.
    edited.erase(edited.begin() + 1);

    EXPECT_EQ(SqlText(*ds, "SELECT rtreecheck('rtree_gps_readings_geom')"), "ok");
    for (const LonLatWindow& w : kGridWindows) {
      SCOPED_TRACE(::testing::Message() << "after edits, window " << w.west << " " << w.south);
      EXPECT_EQ(FilteredReadings(*gps, w), ReadingsInside(edited, w));
    }
  }
}

// An earlier good file at the target, then a write that cannot complete.
struct FailedWrite {
  const char* label;
  bool needsPermissions;  // a read-only folder does not stop the superuser
  // Builds the situation inside a fresh temporary folder and returns the path the writer is to
  // use.
  std::function<std::string(const TempDir&)> prepare;  // gives the target
};

TEST(GeoPackageWriter, AFailedWriteLeavesNoFileAndTheEarlierOneIntact) {
  const std::string earlier = "earlier good file\n";
  const FailedWrite cases[] = {
      {"read-only folder", true,
       [&](const TempDir& dir) {
         WriteFile(dir.Path() / "out" / "survey.gpkg", earlier);
         ::chmod((dir / "out").c_str(), 0555);
         return dir / "out/survey.gpkg";
       }},
      {"target is a folder", false,
       [&](const TempDir& dir) {
         fs::create_directories(dir.Path() / "out" / "survey.gpkg");
         WriteFile(dir.Path() / "out" / "survey.gpkg" / "inside.txt", earlier);
         return dir / "out/survey.gpkg";
       }},
      {"folder missing", false, [&](const TempDir& dir) { return dir / "missing/survey.gpkg"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needsPermissions && ::geteuid() == 0) continue;
    TempDir dir;
    const std::string target = c.prepare(dir);
    // The constructor itself must throw, so an unusable target is reported before any reading is
    // arranged.
    EXPECT_THROW(GeoPackageWriter(target, GeoPackageSettings{"run07.csv", {}, {}, {}, 100000}),
                 ExportError);
    ::chmod((dir / "out").c_str(), 0755);
    // Applies to the read-only case, where the target was a regular file beforehand. In the folder
    // case the target is a directory, and in the missing case there is nothing at that path.
    if (fs::is_regular_file(target)) {
      EXPECT_EQ(ReadFile(target), earlier);
    }
    // The listing would reveal a temporary file left beside the target. The case with a missing
    // folder never creates "out" and skips this.
    if (fs::is_directory(dir.Path() / "out")) {
      EXPECT_EQ(ListNames(dir.Path() / "out"), std::vector<std::string>{"survey.gpkg"});
    }
  }
}

TEST(GeoPackageWriter, AWriterGivenUpOrStoppedByAFullDiskLeavesTheEarlierFile) {
  const std::string earlier = "earlier good file\n";
  TempDir dir;
  const std::string target = dir / "survey.gpkg";
  WriteFile(target, earlier);

  {  // given up: an exception from another consumer left the run before Commit
    // With 10 features per transaction and 96 readings, several transactions are full by the time
    // the writer is destroyed. None of that may reach the target without Commit.
    GeoPackageWriter writer(target, GeoPackageSettings{"run07.csv", {}, {}, {}, 10});
    ArrangeInto(writer, k3C, "run07.csv", SmallLog(k3C));
  }
  EXPECT_EQ(ReadFile(target), earlier);
  EXPECT_EQ(ListNames(dir.Path()), std::vector<std::string>{"survey.gpkg"});

  // 200 logs of 96 readings, megabytes against a limit of 256 kB.
  const ChildEnd end = RunUnderFileSizeLimit(256 * 1024, [&] {
    // 200 logs of 96 readings make 19200 features, written in transactions of 1000. The failure
    // may surface while readings are being placed or in Commit; the test accepts either.
    GeoPackageWriter writer(target, GeoPackageSettings{"run07.csv", {}, {}, {}, 1000});
    for (int i = 0; i < 200; ++i)
      ArrangeInto(writer, k3C, "run" + std::to_string(i) + ".csv", SmallLog(k3C));
    writer.Commit();
  });
  // The child has to end through the export's own error, not by a crash or by finishing normally.
  // The two checks after it run in the parent and look at what the child left on disk.
  EXPECT_EQ(end, ChildEnd::ExportFailed);
  EXPECT_EQ(ReadFile(target), earlier);
  EXPECT_EQ(ListNames(dir.Path()), std::vector<std::string>{"survey.gpkg"});
}

}  // namespace
}  // namespace zelvane
