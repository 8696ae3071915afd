#pragma once
// The readings a map window shows: one value per reading, its place in metres, and where it
// came from (sensor and log row, or the line of a point file). Built off the window's thread
// from a snapshot of the point tables or from point files; the window never reads the
// session's tables from another thread.

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "output/PointTable.h"
#include "render/MapStyle.h"
#include "shell/SurveySession.h"

namespace zelvane {

// The sensor of a reading read from a point file, which does not say.
constexpr std::uint8_t kUnknownSensor = 0xFF;

struct MapReadings {
  QString title;      // log name, or the point files' names
  QString quantity;   // "Hz", "grad(H)", or the value caption of a point file
  QString units;      // "nT", "nT/m"
  QString frameName;  // "WGS 84 / UTM zone 37N" for projected GPS positions
  QString placement;  // "true positions" or "specified positions" for arranged GPS tables
  MapFrame frame = MapFrame::Encoder;
  double cellM = 0.25;  // grid cell from the sensor spacing, metres
  // The coverage check's tolerance (the median lateral sensor spacing) and the cart's swath
  // width, metres; no tolerance for readings whose cart is not known (point files).
  std::optional<double> coverageTolM;
  double swathM = 0;

  // Positions are kept as float offsets from a round origin: 12 million readings stay at
  // 8 bytes a place, and offsets within a few hundred kilometres keep centimetres.
  double originXM = 0;
  double originYM = 0;
  std::vector<float> x;              // metres east (or across) from originXM
  std::vector<float> y;              // metres north (or along) from originYM
  std::vector<std::int32_t> value;   // nT or nT/m
  std::vector<std::uint8_t> sensor;  // 0..11, or kUnknownSensor
  // Table row of the sample in the log (data rows start at 3), or the line number (from 1)
  // in the point file.
  std::vector<std::int32_t> row;
  // Readings whose every cell read "0" after the loading repair (a gap it could not mend),
  // in order: the map marks them.
  std::vector<std::size_t> unrepaired;
  // Point files: their names and the index of each file's first reading.
  QStringList files;
  std::vector<std::size_t> fileStarts;

  std::size_t Size() const { return value.size(); }
  double XM(std::size_t i) const { return originXM + x[i]; }
  double YM(std::size_t i) const { return originYM + y[i]; }
  bool FromPointFiles() const { return !files.isEmpty(); }
  // The point file reading i came from.
  QString FileOf(std::size_t i) const;
};

// What the window copies from its session, on its own thread, for one table: the numbers of
// the placed rows and which sensors of each sample were complete, which tells every reading's
// sensor and log row (both arrangements place the complete readings sample by sample, sensor
// by sensor).
struct TableSnapshot {
  ConverterVariant variant = ConverterVariant::ThreeComponent;
  ArrangeMode mode = ArrangeMode::Gps;
  int component = 0;
  QString logName;
  std::vector<double> longitude, latitude;  // GPS rows, degrees
  std::vector<std::int32_t> encoderCount;   // encoder rows
  std::vector<std::uint8_t> encoderSensor;
  EncoderFrame frame;
  std::vector<std::int32_t> values;  // of the chosen table
  // Bit k set: sensor k of the sample is complete. Element 0 is data row 3.
  std::vector<std::uint16_t> completeSensors;
  // Bit k set: every reading cell of sensor k reads "0", a gap the repair could not mend.
  std::vector<std::uint16_t> unrepairedSensors;
  std::array<double, kSensorCount> lateralOffsetsM{};
};

TableSnapshot SnapshotOfTable(const SurveySession& session, ArrangeMode mode, int component);

// The readings of a snapshot: GPS positions projected to the UTM zone of the track's centre,
// encoder positions in the encoder frame. Throws CrsError when the GPS positions cannot be
// projected.
MapReadings ReadingsOfSnapshot(const TableSnapshot& snapshot);

// "Hz" from "Hz,nT"; the units from the same caption.
QString QuantityOf(const QString& caption);
QString UnitsOf(const QString& caption);

}  // namespace zelvane
