#include "export/GeoPackageWriter.h"

#include <ogr_spatialref.h>
#include <sqlite3.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/ExportError.h"
#include "export/GdalHandles.h"
#include "export/GdalSession.h"
#include "export/PackedSpatialIndex.h"
#include "export/StagedFile.h"
#include "geo/ProjectedCrs.h"
#include "geo/Projection.h"
#include "geo/TiledProjection.h"
#include "platform/Platform.h"
#include "survey/NumberParsing.h"

namespace zelvane {

namespace {

// Field names of the reading's components, per variant.
constexpr std::array<const char*, 3> kThreeComponentFields = {"hx", "hy", "hz"};
constexpr std::array<const char*, 3> kGradiometerFields = {"h", "grad_h", nullptr};

constexpr const char* kGeometryColumn = "geom";

const char* ComponentField(ConverterVariant variant, int component) {
  return variant == ConverterVariant::ThreeComponent ? kThreeComponentFields[component]
                                                     : kGradiometerFields[component];
}

OGRSpatialReference SpatialReferenceOfEpsg(int epsg) {
  OGRSpatialReference srs;
  if (srs.importFromEPSG(epsg) != OGRERR_NONE)
    throw ExportError("GDAL does not know " + EpsgText(epsg));
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);  // X east (longitude), Y north
  return srs;
}

OGRSpatialReference SpatialReferenceOfEncoderFrame(const std::string& surveyName) {
  OGRSpatialReference srs;
  if (srs.importFromWkt(EncoderFrameCrsWkt(surveyName).c_str()) != OGRERR_NONE)
    throw ExportError("GDAL refuses the encoder frame's CRS for " + surveyName);
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

// GDAL builds a layer's spatial index in a scratch database beside the file,
// "<file>.tmp_rtree_<layer>.db", and removes it when the index is done.
std::vector<std::string> SpatialIndexScratchSuffixes() {
  return {std::string(".tmp_rtree_") + kGpsLayerName + ".db",
          std::string(".tmp_rtree_") + kEncLayerName + ".db",
          std::string(".tmp_rtree_") + kCoverageGapsLayerName + ".db",
          std::string(".tmp_rtree_") + kEncCoverageGapsLayerName + ".db",
          std::string(".tmp_rtree_") + kTargetsLayerName + ".db",
          std::string(".tmp_rtree_") + kEncTargetsLayerName + ".db"};
}

struct LayerState {
  OGRLayer* layer = nullptr;
  std::string name;
  // The spatial index, packed as the features go in; the trigger that would index each new
  // feature is held back until Commit has finished the index.
  std::unique_ptr<PackedSpatialIndex> index;
  std::string indexTriggerSql;
  ConverterVariant variant = ConverterVariant::ThreeComponent;
  OgrFeaturePtr feature;      // reused for every reading: only its values change
  OGRPoint* point = nullptr;  // the feature's geometry
  int sensorField = -1;
  int rowField = -1;
  int profileField = -1;
  int logField = -1;
  int qualityField = -1;
  std::array<int, 3> valueField{-1, -1, -1};
  int componentCount = 0;
  std::uint64_t features = 0;
  GIntBig lastFid = 0;  // of the last feature written
};

}  // namespace

// A layer added at the end of a run (coverage gaps, targets) and the CRS it was made in.
struct GapLayer {
  OGRLayer* layer = nullptr;
  std::optional<int> epsg;  // none: the encoder frame's CRS
};

// Where a layer added at the end of a run lies: GPS features in the run's projected CRS, encoder
// features placed there by an origin (joining the GPS ones), else in the encoder frame's own
// layer. The layer is made on first use with its fields; both modes must then agree on the CRS.
struct GeoPackageWriter::EndLayerPlace {
  GapLayer* layer = nullptr;
  bool placed = false;  // encoder features moved into the projected CRS
};
struct GeoPackageWriter::State {
  GeoPackageSettings settings;
  StagedFile staged;  // declared before the dataset: the file goes after it is closed
  GdalDatasetPtr dataset;
  std::optional<TiledProjection> projection;
  std::optional<EncoderPlacement> encoderPlacement;
  std::string gpsCrsText;
  std::string encCrsText;

  std::string logName;
  std::int32_t profile = 0;

  std::array<LayerState, 2> layers;
  GapLayer gaps;        // coverage_gaps
  GapLayer encGaps;     // enc_coverage_gaps
  GapLayer targets;     // targets
  GapLayer encTargets;  // enc_targets

  EndLayerPlace OpenEndLayer(ArrangeMode mode, std::optional<int> gpsEpsg, GapLayer& projected,
                             GapLayer& encoderFrame, const char* projectedName,
                             const char* encoderFrameName, OGRwkbGeometryType geometry,
                             std::initializer_list<std::pair<const char*, OGRFieldType>> fields,
                             const char* what, GdalErrorCapture& capture);
  // The layer of each mode's arrangement under way (GPS, encoder): the two arrangements of a
  // log may take turns reading by reading.
  std::array<LayerState*, 2> current{};
  // Encoder arrangements: X of each sensor and the frame for Y, metres.
  std::optional<EncoderFrame> frame;
  std::array<double, kSensorCount> encoderX{};

  bool inTransaction = false;
  std::size_t featuresInTransaction = 0;
  bool committed = false;

  State(std::string path, GeoPackageSettings s)
      : settings(std::move(s)), staged(std::move(path), SpatialIndexScratchSuffixes()) {}

  [[noreturn]] void Fail(const GdalErrorCapture& capture, const std::string& what) {
    throw ExportError(staged.Target() + ": " + capture.Message(what) + SystemCause());
  }

  // SQLite words a failed write as "disk I/O error" or, later, a malformed file: the system's
  // reason ("File too large") is what the user can act on. Empty when the system gave none.
  std::string SystemCause() {
    if (!dataset) return "";
    auto* db = static_cast<sqlite3*>(dataset->GetInternalHandle("SQLITE_HANDLE"));
    const int error = db != nullptr ? sqlite3_system_errno(db) : 0;
    return error != 0 ? " (" + platform::ErrorText(error) + ")" : "";
  }

  void StartTransaction() {
    GdalErrorCapture capture;
    if (dataset->StartTransaction(FALSE) != OGRERR_NONE)
      Fail(capture, "cannot start a transaction");
    inTransaction = true;
    featuresInTransaction = 0;
  }
  void CommitTransaction() {
    if (!inTransaction) return;
    GdalErrorCapture capture;
    inTransaction = false;
    if (dataset->CommitTransaction() != OGRERR_NONE || capture.Failed())
      Fail(capture, "cannot write the readings");
  }

  sqlite3* Database() {
    auto* db = static_cast<sqlite3*>(dataset->GetInternalHandle("SQLITE_HANDLE"));
    if (db == nullptr) throw ExportError(staged.Target() + ": GDAL gives no SQLite handle");
    return db;
  }

  [[noreturn]] void FailSqlite(const std::string& what) {
    throw ExportError(staged.Target() + ": " + what + ": " + sqlite3_errmsg(Database()) +
                      SystemCause());
  }

  void ExecuteSqlite(const std::string& sql, const std::string& what) {
    if (sqlite3_exec(Database(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      FailSqlite(what);
  }

  // GDAL makes the index, its triggers and its extension entry while the layer is empty.
  void CreateEmptySpatialIndex(LayerState& state) {
    GdalErrorCapture capture;
    const std::string create =
        "SELECT CreateSpatialIndex('" + state.name + "', '" + kGeometryColumn + "')";
    if (OGRLayer* result = dataset->ExecuteSQL(create.c_str(), nullptr, nullptr))
      dataset->ReleaseResultSet(result);
    if (capture.Failed()) Fail(capture, "cannot create the spatial index");

    const std::string trigger = "rtree_" + state.name + "_" + kGeometryColumn + "_insert";
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(Database(),
                           "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?", -1,
                           &query, nullptr) != SQLITE_OK)
      FailSqlite("cannot read the spatial index");
    sqlite3_bind_text(query, 1, trigger.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(query) == SQLITE_ROW)
      state.indexTriggerSql = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    sqlite3_finalize(query);
    if (state.indexTriggerSql.empty())
      throw ExportError(staged.Target() + ": GDAL made no trigger " + trigger);
    ExecuteSqlite("DROP TRIGGER \"" + trigger + "\"", "cannot prepare the spatial index");
    OnIndex([&] {
      state.index = std::make_unique<PackedSpatialIndex>(Database(), state.name, kGeometryColumn);
    });
  }

  // Runs a step of a spatial index; its failures (SQLite's messages) name the target.
  template <typename Step>
  void OnIndex(Step&& step) {
    try {
      step();
    } catch (const ExportError& e) {
      throw ExportError(staged.Target() + ": " + e.what() + SystemCause());
    }
  }

  void FinishSpatialIndexes() {
    if (!inTransaction) StartTransaction();
    for (LayerState& layer : layers) {
      if (!layer.index) continue;
      OnIndex([&] { layer.index->Finish(); });
      layer.index.reset();
      ExecuteSqlite(layer.indexTriggerSql, "cannot complete the spatial index");
    }
    CommitTransaction();
  }

  // Statements on GDAL's connection end before GDAL closes it.
  void EndSpatialIndexes() {
    for (LayerState& layer : layers) layer.index.reset();
  }

  LayerState& LayerFor(ArrangeMode mode, ConverterVariant variant) {
    LayerState& state = layers[mode == ArrangeMode::Gps ? 0 : 1];
    if (state.layer != nullptr) {
      if (state.variant != variant)
        throw std::logic_error("one GeoPackage holds the readings of one converter variant");
      return state;
    }
    // The layer's spatial index is packed as its features go in and completed at Commit
    // (PackedSpatialIndex.h): no R-tree insertion per feature.
    if (!inTransaction) StartTransaction();
    GdalErrorCapture capture;
    const bool gps = mode == ArrangeMode::Gps;
    OGRSpatialReference srs;
    if (gps) {
      srs = SpatialReferenceOfEpsg(settings.projectGpsLayer ? *settings.projectedEpsg : 4326);
    } else if (settings.encoderOrigin) {
      srs = SpatialReferenceOfEpsg(*settings.projectedEpsg);
    } else {
      srs = SpatialReferenceOfEncoderFrame(settings.surveyName);
    }
    const char* options[] = {"SPATIAL_INDEX=NO", "GEOMETRY_NAME=geom", "FID=fid", nullptr};
    state.name = gps ? kGpsLayerName : kEncLayerName;
    OGRLayer* layer =
        dataset->CreateLayer(state.name.c_str(), &srs, wkbPoint, const_cast<char**>(options));
    if (layer == nullptr) Fail(capture, "cannot create a layer");

    auto addField = [&](const char* name, OGRFieldType type) {
      OGRFieldDefn definition(name, type);
      if (layer->CreateField(&definition) != OGRERR_NONE) Fail(capture, "cannot create a field");
      return layer->GetLayerDefn()->GetFieldIndex(name);
    };
    state.sensorField = addField("sensor", OFTInteger);
    state.rowField = addField("log_row", OFTInteger);
    state.profileField = addField("profile", OFTInteger);
    state.logField = addField("log", OFTString);
    state.componentCount = ComponentCount(variant);
    for (int c = 0; c < state.componentCount; ++c)
      state.valueField[c] = addField(ComponentField(variant, c), OFTInteger);
    state.qualityField = addField("quality", OFTInteger64);

    layer->SetMetadataItem("CRS", gps ? gpsCrsText.c_str() : encCrsText.c_str());
    layer->SetMetadataItem("VARIANT",
                           variant == ConverterVariant::ThreeComponent ? "3c" : "gradiometer");

    state.layer = layer;
    state.variant = variant;
    CreateEmptySpatialIndex(state);
    state.feature.reset(OGRFeature::CreateFeature(layer->GetLayerDefn()));
    state.feature->SetGeometryDirectly(new OGRPoint(0, 0));
    state.point = state.feature->GetGeometryRef()->toPoint();
    return state;
  }
};

GeoPackageWriter::EndLayerPlace GeoPackageWriter::State::OpenEndLayer(
    ArrangeMode mode, std::optional<int> gpsEpsg, GapLayer& projected, GapLayer& encoderFrame,
    const char* projectedName, const char* encoderFrameName, OGRwkbGeometryType geometry,
    std::initializer_list<std::pair<const char*, OGRFieldType>> fields, const char* what,
    GdalErrorCapture& capture) {
  State& s = *this;
  const bool gps = mode == ArrangeMode::Gps;
  if (gps && !gpsEpsg) throw std::logic_error(std::string("GPS ") + what + " without their CRS");
  EndLayerPlace place;
  place.placed = !gps && s.encoderPlacement.has_value();
  const std::optional<int> epsg = gps            ? gpsEpsg
                                  : place.placed ? s.settings.projectedEpsg
                                                 : std::nullopt;
  GapLayer& target = (gps || place.placed) ? projected : encoderFrame;
  if (target.layer == nullptr) {
    OGRSpatialReference srs = epsg ? SpatialReferenceOfEpsg(*epsg)
                                   : SpatialReferenceOfEncoderFrame(s.settings.surveyName);
    const char* options[] = {"GEOMETRY_NAME=geom", "FID=fid", nullptr};
    const char* name = (gps || place.placed) ? projectedName : encoderFrameName;
    target.layer = s.dataset->CreateLayer(name, &srs, geometry, const_cast<char**>(options));
    if (target.layer == nullptr) s.Fail(capture, "cannot create a layer");
    for (const auto& [field, type] : fields) {
      OGRFieldDefn definition(field, type);
      if (target.layer->CreateField(&definition) != OGRERR_NONE)
        s.Fail(capture, "cannot create a field");
    }
    target.epsg = epsg;
  } else if (target.epsg != epsg) {
    throw ExportError(s.staged.Target() + ": the " + what + " of both modes need one CRS");
  }
  place.layer = &target;
  return place;
}

void GeoPackageWriter::AddCoverageGaps(ArrangeMode mode, const CoverageResult& coverage,
                                       std::optional<int> gpsEpsg) {
  State& s = *state_;
  const bool gps = mode == ArrangeMode::Gps;
  if (!s.inTransaction) s.StartTransaction();
  GdalErrorCapture capture;
  const EndLayerPlace place =
      s.OpenEndLayer(mode, gpsEpsg, s.gaps, s.encGaps, kCoverageGapsLayerName,
                     kEncCoverageGapsLayerName, wkbPolygon,
                     {{"mode", OFTString},
                      {"gap", OFTInteger},
                      {"area_m2", OFTReal},
                      {"width_m", OFTReal},
                      {"tolerance_m", OFTReal}},
                     "coverage gaps", capture);
  const bool placed = place.placed;
  GapLayer& target = *place.layer;
  int number = 0;
  for (const CoverageGap& gap : coverage.gaps) {
    OgrFeaturePtr feature(OGRFeature::CreateFeature(target.layer->GetLayerDefn()));
    feature->SetField("mode", gps ? "gps" : "enc");
    feature->SetField("gap", ++number);
    feature->SetField("area_m2", gap.areaM2);
    feature->SetField("width_m", gap.widthM);
    feature->SetField("tolerance_m", coverage.toleranceM);
    auto polygon = std::make_unique<OGRPolygon>();
    for (const CoverageRing& ring : gap.rings) {
      auto linear = std::make_unique<OGRLinearRing>();
      for (const MetricPoint& p : ring) {
        if (placed) {
          const EastNorth en = s.encoderPlacement->Apply(p.xM, p.yM);
          linear->addPoint(en.east, en.north);
        } else {
          linear->addPoint(p.xM, p.yM);
        }
      }
      linear->closeRings();
      polygon->addRingDirectly(linear.release());
    }
    feature->SetGeometryDirectly(polygon.release());
    if (target.layer->CreateFeature(feature.get()) != OGRERR_NONE)
      s.Fail(capture, "cannot write a coverage gap");
  }
  s.CommitTransaction();
}

void GeoPackageWriter::AddTargets(ArrangeMode mode, const std::vector<TargetRow>& targets,
                                  std::optional<int> gpsEpsg) {
  State& s = *state_;
  const bool gps = mode == ArrangeMode::Gps;
  if (!s.inTransaction) s.StartTransaction();
  GdalErrorCapture capture;
  const EndLayerPlace place = s.OpenEndLayer(mode, gpsEpsg, s.targets, s.encTargets,
                                             kTargetsLayerName, kEncTargetsLayerName, wkbPoint,
                                             {{"id", OFTInteger},
                                              {"mode", OFTString},
                                              {"depth_m", OFTReal},
                                              {"moment_am2", OFTReal},
                                              {"fit", OFTReal},
                                              {"amplitude_nt", OFTReal},
                                              {"sigma_x_m", OFTReal},
                                              {"sigma_y_m", OFTReal},
                                              {"sigma_depth_m", OFTReal},
                                              {"lon", OFTReal},
                                              {"lat", OFTReal}},
                                             "targets", capture);
  const bool placed = place.placed;
  GapLayer& target = *place.layer;
  for (const TargetRow& row : targets) {
    OgrFeaturePtr feature(OGRFeature::CreateFeature(target.layer->GetLayerDefn()));
    feature->SetField("id", row.id);
    feature->SetField("mode", gps ? "gps" : "enc");
    feature->SetField("depth_m", row.depth);
    feature->SetField("moment_am2", row.moment);
    feature->SetField("fit", row.fit);
    feature->SetField("amplitude_nt", row.amplitude);
    feature->SetField("sigma_x_m", row.sigmaX);
    feature->SetField("sigma_y_m", row.sigmaY);
    feature->SetField("sigma_depth_m", row.sigmaDepth);
    if (row.lon && row.lat) {
      feature->SetField("lon", *row.lon);
      feature->SetField("lat", *row.lat);
    }
    EastNorth at{row.x, row.y};
    if (placed) at = s.encoderPlacement->Apply(row.x, row.y);
    feature->SetGeometryDirectly(new OGRPoint(at.east, at.north));
    if (target.layer->CreateFeature(feature.get()) != OGRERR_NONE)
      s.Fail(capture, "cannot write a target");
  }
  s.CommitTransaction();
}

GeoPackageWriter::GeoPackageWriter(std::string path, GeoPackageSettings settings) {
  EnsureGdalRegistered();
  ForgetUncapturedGdalErrors();  // what came before is not this file's failure
  if ((settings.encoderOrigin || settings.projectGpsLayer) && !settings.projectedEpsg)
    throw std::logic_error("a layer placed in the projected CRS without one");
  state_ = std::make_unique<State>(std::move(path), std::move(settings));
  State& s = *state_;

  if (s.settings.projectGpsLayer) {
    s.projection.emplace(Projection(*s.settings.projectedEpsg));
    s.gpsCrsText = EpsgText(*s.settings.projectedEpsg);
  } else {
    s.gpsCrsText = EpsgText(4326);
  }
  if (s.settings.encoderOrigin) {
    s.encoderPlacement.emplace(*s.settings.encoderOrigin);
    const EncoderOrigin& o = *s.settings.encoderOrigin;
    s.encCrsText = EpsgText(*s.settings.projectedEpsg) + " from encoder origin E " +
                   std::to_string(o.eastM) + " m, N " + std::to_string(o.northM) + " m, azimuth " +
                   std::to_string(o.azimuthDeg) + " deg";
  } else {
    s.encCrsText = EncoderFrameCrsName(s.settings.surveyName);
  }

  GdalErrorCapture capture;
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  if (driver == nullptr) throw ExportError("GDAL was built without its GeoPackage driver");
  // The file is temporary until Commit and discarded on any failure, so SQLite need not
  // make each transaction durable on its own.
  ScopedGdalConfig synchronous("OGR_SQLITE_SYNCHRONOUS", "OFF");
  ScopedGdalConfig journal("OGR_SQLITE_JOURNAL", "OFF");
  s.dataset.reset(driver->Create(s.staged.TemporaryPath().c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!s.dataset) s.Fail(capture, "cannot create the GeoPackage");

  s.dataset->SetMetadataItem(kVersionItem, ZELVANE_VERSION);
  s.dataset->SetMetadataItem("GPS_CRS", s.gpsCrsText.c_str());
  s.dataset->SetMetadataItem("ENC_CRS", s.encCrsText.c_str());
  for (const auto& [name, value] : s.settings.metadata)
    s.dataset->SetMetadataItem(name.c_str(), value.c_str());
}

GeoPackageWriter::~GeoPackageWriter() {
  if (!state_ || state_->committed) return;
  GdalErrorCapture quiet;  // closing a failed file may complain again; nothing to tell
  state_->EndSpatialIndexes();
  state_->dataset.reset();
  state_->staged.Discard();
}

void GeoPackageWriter::SetLog(std::string logName, std::int32_t profileNumber) {
  state_->logName = std::move(logName);
  state_->profile = profileNumber;
}

void GeoPackageWriter::Begin(const PlacementStart& start) {
  State& s = *state_;
  LayerState& layer = s.LayerFor(start.mode, start.variant);
  s.current[start.mode == ArrangeMode::Gps ? 0 : 1] = &layer;
  if (start.mode == ArrangeMode::Enc) s.frame.reset();
  if (start.mode == ArrangeMode::Enc && start.encoderFrame != nullptr) {
    s.frame = *start.encoderFrame;
    for (int sensor = 0; sensor < kSensorCount; ++sensor) {
      const std::optional<double> x = TryParseNumber(s.frame->xText[sensor]);
      s.encoderX[sensor] = x ? *x : std::nan("");
    }
  }
  layer.feature->SetField(layer.logField, s.logName.c_str());
  layer.feature->SetField(layer.profileField, static_cast<int>(s.profile));
}

void GeoPackageWriter::Place(const PlacedReading& reading) {
  State& s = *state_;
  LayerState* current = s.current[reading.mode == ArrangeMode::Gps ? 0 : 1];
  if (current == nullptr) throw std::logic_error("a reading placed outside its arrangement");
  LayerState& layer = *current;

  double x = 0;
  double y = 0;
  if (reading.mode == ArrangeMode::Gps) {
    if (s.projection) {
      const EastNorth en = s.projection->Forward(LonLat{reading.mapLongitude, reading.mapLatitude});
      x = en.east;
      y = en.north;
    } else {
      x = reading.mapLongitude;
      y = reading.mapLatitude;
    }
  } else {
    if (!s.frame) throw std::logic_error("an encoder reading without its frame");
    x = s.encoderX[reading.sensor];
    y = static_cast<double>(s.frame->Y(reading.EncoderPosition(), reading.sensor));
    if (s.encoderPlacement) {
      const EastNorth en = s.encoderPlacement->Apply(x, y);
      x = en.east;
      y = en.north;
    }
  }

  if (!s.inTransaction) s.StartTransaction();
  OGRFeature& feature = *layer.feature;
  layer.point->setX(x);
  layer.point->setY(y);
  feature.SetFID(OGRNullFID);
  feature.SetField(layer.sensorField, reading.sensor + 1);
  feature.SetField(layer.rowField, reading.row);
  for (int c = 0; c < layer.componentCount; ++c)
    feature.SetField(layer.valueField[c], static_cast<int>(reading.values[c]));
  feature.SetField(layer.qualityField, static_cast<GIntBig>(reading.quality));
  if (layer.layer->CreateFeature(&feature) != OGRERR_NONE) {
    // The first failure names the cause ("database or disk is full"); later ones its
    // consequences.
    const std::string first = FirstUncapturedGdalError();
    throw ExportError(s.staged.Target() + ": cannot write a reading: " +
                      (first.empty() ? std::string(CPLGetLastErrorMsg()) : first) +
                      s.SystemCause());
  }
  // SQLite hands out a number again only when rows written before were lost with a failed
  // write (a full disk): the file cannot be trusted, and the cause is told.
  if (feature.GetFID() <= layer.lastFid) {
    const std::string first = FirstUncapturedGdalError();
    throw ExportError(s.staged.Target() + ": readings written before were lost: " +
                      (first.empty() ? std::string("a write failed") : first) + s.SystemCause());
  }
  layer.lastFid = feature.GetFID();
  s.OnIndex([&] { layer.index->AddPoint(feature.GetFID(), x, y); });
  ++layer.features;
  if (++s.featuresInTransaction >= s.settings.featuresPerTransaction) s.CommitTransaction();
}

// The outcome does not say which arrangement ended; the next Begin of a mode replaces its
// layer and frame.
void GeoPackageWriter::Finish(const ArrangeOutcome&) {}

void GeoPackageWriter::Commit() {
  State& s = *state_;
  s.FinishSpatialIndexes();
  {
    GdalErrorCapture capture;
    for (LayerState& layer : s.layers) layer.feature.reset();
    // The extents and metadata written while the connection still tells the system's reason
    // of a failure; closing then has little left to write.
    s.dataset->FlushCache(false);
    if (capture.Failed()) s.Fail(capture, "cannot close the GeoPackage");
    s.dataset.reset();
    if (capture.Failed()) s.Fail(capture, "cannot close the GeoPackage");
  }
  s.staged.Commit();
  s.committed = true;
}

std::uint64_t GeoPackageWriter::Features(ArrangeMode mode) const {
  return state_->layers[mode == ArrangeMode::Gps ? 0 : 1].features;
}

}  // namespace zelvane
