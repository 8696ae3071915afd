/*
 * Reads the point files one by one into memory, then merges them into a single set of map
 * readings. A parser hands over captions and readings through callbacks while the file is fed to
 * it in blocks. Only when all files are in are the frame, the UTM zone and the origin settled,
 * because the zone depends on the extent of every file that takes part. The readings are then
 * appended file by file, in the order of the paths.
 */
#include "shell/window/map/PointFileReadings.h"

#include <QFile>
#include <QFileInfo>

#include <climits>
#include <optional>

#include <algorithm>
#include <cmath>

#include "geo/Projection.h"
#include "geo/TiledProjection.h"
#include "geo/UtmZone.h"
#include "mapping/GridOptions.h"
#include "mapping/PointFileReader.h"

namespace zelvane {
namespace {

bool Names(const QString& caption, const char* word) {
  return caption.contains(QLatin1String(word), Qt::CaseInsensitive);
}

// One file as read, before the frame is decided.
struct RawFile {
  QString name;
  QString xCaption, yCaption, valueCaption;
  std::vector<double> x, y;
  std::vector<std::int32_t> value;
  std::vector<std::int32_t> line;
  // Holds until one reading falls outside; used for the frame only when the file has no captions.
  bool withinDegrees = true;
};

RawFile ReadRaw(const QString& path, QStringList& notes) {
  RawFile file;
  file.name = QFileInfo(path).fileName();
  // The callback below needs the parser's line count but is made before the parser exists, so it
  // goes through this pointer. It must be set before the first Feed.
  const PointFileReader* reader = nullptr;
  PointFileReader parser(
      [&](double x, double y, double value) {
        file.x.push_back(x);
        file.y.push_back(y);
        // Clamped before the cast, since converting a double beyond the 32-bit range is undefined:
        // 3e9 is stored as 2147483647.
        file.value.push_back(static_cast<std::int32_t>(
            std::clamp(std::nearbyint(value), -2147483648.0, 2147483647.0)));
        // The reader has counted the line of this reading already.
        file.line.push_back(
            static_cast<std::int32_t>(std::min<std::uint64_t>(reader->Summary().lines, INT32_MAX)));
        // Written as a negation so that a NaN coordinate also counts as outside.
        if (!(std::fabs(x) <= 180 && std::fabs(y) <= 90)) file.withinDegrees = false;
      },
      [&](const PointCaptions& captions) {
        file.xCaption = QString::fromStdString(captions.x);
        file.yCaption = QString::fromStdString(captions.y);
        file.valueCaption = QString::fromStdString(captions.value);
      });
  reader = &parser;
  QFile input(path);
  if (!input.open(QIODevice::ReadOnly))
    throw PointFileError("cannot open " + path.toStdString() + ": " +
                         input.errorString().toStdString());
  constexpr qint64 kBlockBytes = 1 << 20;
  while (true) {
    const QByteArray block = input.read(kBlockBytes);
    // An empty block means either the end of the file or a failed read; only the error state tells
    // them apart.
    if (block.isEmpty()) {
      if (input.error() != QFileDevice::NoError)
        throw PointFileError("cannot read " + path.toStdString() + ": " +
                             input.errorString().toStdString());
      break;
    }
    parser.Feed(std::string_view(block.constData(), static_cast<std::size_t>(block.size())));
  }
  // Bad lines do not reject the file: they become a note, and the readings that were parsed are
  // kept.
  const std::string bad = DescribeBadLines(parser.Finish());
  if (!bad.empty()) notes << file.name + QStringLiteral(": ") + QString::fromStdString(bad);
  return file;
}

}  // namespace

PointFileFrame FrameOfPointFile(const QString& xCaption, const QString& yCaption,
                                bool allWithinDegrees) {
  // Captions outrank the numbers: one that names an angle is enough for degrees, and any other
  // caption means metres even if all values would fit in degrees.
  if (Names(xCaption, "longitude") || Names(yCaption, "latitude") || Names(xCaption, "latitude") ||
      Names(yCaption, "longitude"))
    return PointFileFrame::Degrees;
  if (!xCaption.isEmpty() || !yCaption.isEmpty()) return PointFileFrame::Metres;
  return allWithinDegrees ? PointFileFrame::Degrees : PointFileFrame::Metres;
}

PointFilesOutcome ReadingsOfPointFiles(const QStringList& paths) {
  PointFilesOutcome outcome;
  std::vector<RawFile> files;
  // A file that cannot be read throws here and ends the whole load, before anything is merged.
  for (const QString& path : paths) files.push_back(ReadRaw(path, outcome.notes));

  // The first file with readings decides the frame of the map.
  std::optional<PointFileFrame> frame;
  for (const RawFile& file : files) {
    if (file.x.empty()) continue;
    frame = FrameOfPointFile(file.xCaption, file.yCaption, file.withinDegrees);
    break;
  }
  MapReadings& readings = outcome.readings;
  // With no readings at all the frame is unset, which compares unequal to Degrees, so the empty
  // result gets the encoder frame.
  readings.frame = frame == PointFileFrame::Degrees ? MapFrame::GpsProjected : MapFrame::Encoder;

  std::optional<TiledProjection> projection;
  if (frame == PointFileFrame::Degrees) {
    // Starts inside out, so the first reading sets all four edges.
    LonLatExtent extent{180, -180, 90, -90};
    for (const RawFile& file : files) {
      // The same test as in the merge below: a file that will be left out must not shift the
      // choice of zone.
      if (FrameOfPointFile(file.xCaption, file.yCaption, file.withinDegrees) != *frame) continue;
      for (std::size_t i = 0; i < file.x.size(); ++i) {
        extent.westLon = std::min(extent.westLon, file.x[i]);
        extent.eastLon = std::max(extent.eastLon, file.x[i]);
        extent.southLat = std::min(extent.southLat, file.y[i]);
        extent.northLat = std::max(extent.northLat, file.y[i]);
      }
    }
    // One zone serves all files, so that their metres share one plane.
    projection.emplace(Projection(ChooseUtmZone(extent).zone.Epsg()));
    readings.frameName = QString::fromStdString(projection->Exact().Name());
  }

  bool originSet = false;
  QStringList names;
  for (RawFile& file : files) {
    if (file.x.empty()) continue;
    // The frame is set whenever this is reached, as a file with readings has decided it.
    if (FrameOfPointFile(file.xCaption, file.yCaption, file.withinDegrees) != *frame) {
      outcome.notes << file.name + QStringLiteral(
                                       ": left out, its positions are in another frame "
                                       "than those of the first file");
      continue;
    }
    if (readings.quantity.isEmpty() && !file.valueCaption.isEmpty()) {
      readings.quantity = QuantityOf(file.valueCaption);
      readings.units = UnitsOf(file.valueCaption);
    }
    readings.files << file.name;
    // Taken before the file's readings are appended: files of 100 and 50 readings start at 0 and
    // 100.
    readings.fileStarts.push_back(readings.Size());
    names << file.name;
    for (std::size_t i = 0; i < file.x.size(); ++i) {
      double xM = file.x[i];
      double yM = file.y[i];
      if (projection) {
        const EastNorth at = projection->Forward({file.x[i], file.y[i]});
        xM = at.east;
        yM = at.north;
      }
      // The first reading kept fixes the origin for all files, rounded down to a whole kilometre:
      // 691234.5 gives 691000 and leaves 234.5. Floats near 5300000 are half a metre apart, so
      // full northings would lose detail.
      if (!originSet) {
        readings.originXM = std::floor(xM / 1000) * 1000;
        readings.originYM = std::floor(yM / 1000) * 1000;
        originSet = true;
      }
      readings.x.push_back(static_cast<float>(xM - readings.originXM));
      readings.y.push_back(static_cast<float>(yM - readings.originYM));
      readings.value.push_back(file.value[i]);
      readings.sensor.push_back(kUnknownSensor);
      readings.row.push_back(file.line[i]);
    }
    file = RawFile{};  // the file's numbers are in the readings now
  }
  readings.title = names.size() == 1
                       ? names.front()
                       : QString::number(names.size()) + QStringLiteral(" point files");
  // Point files do not say where the sensors were mounted: the fallback cell serves, grown
  // by the grid when the survey is large.
  readings.cellM = kFallbackCellM;
  return outcome;
}

}  // namespace zelvane
