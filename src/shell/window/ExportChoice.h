#pragma once
// What File > Export... asks: which readings, the GeoPackage, the CRS of its GPS layer, where
// the encoder frame lies, and the GeoTIFF grids. Texts as the user typed them; the window
// reads them as the converter reads its options, with the same messages.

#include <QString>

namespace zelvane {

struct ExportChoice {
  // Every log of the last folder run, loaded and arranged again, instead of the arranged
  // tables of the current log.
  bool wholeRun = false;
  QString geoPackage;  // path of the .gpkg
  enum class GpsCrs { Wgs84, Utm, Epsg };
  GpsCrs gpsCrs = GpsCrs::Wgs84;
  QString epsg;           // the code, with GpsCrs::Epsg ("3857" or "EPSG:3857")
  QString encoderOrigin;  // "E,N,AZ"; empty: the encoder frame stays a local CRS
  QString gridFolder;     // empty: no GeoTIFFs
  QString cellM;          // empty: from the sensor spacing
  QString blankM;         // empty: two cells
};

// What the dialog is opened with: the proposal and what there is to export.
struct ExportOffer {
  ExportChoice proposed;
  QString currentLogText;  // "run07.csv: GPS and encoder tables (2,400 readings each)"
  QString wholeRunText;    // empty: no folder run to offer
};

}  // namespace zelvane
