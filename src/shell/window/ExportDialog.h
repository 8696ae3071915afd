#pragma once
// The dialog of File > Export...: GeoPackage of the placed readings and, optionally, GeoTIFF
// grids, with the choices of the converter's GIS options.

#include <QDialog>

#include "shell/window/ExportChoice.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace zelvane {

class ExportDialog : public QDialog {
  Q_OBJECT

 public:
  ExportDialog(const ExportOffer& offer, QWidget* parent);
  ExportChoice Choice() const;

 private:
  void UpdateEnabled();
  void BrowseGeoPackage();
  void BrowseGridFolder();

  QRadioButton* currentLog_ = nullptr;
  QRadioButton* wholeRun_ = nullptr;
  QLineEdit* geoPackage_ = nullptr;
  QComboBox* gpsCrs_ = nullptr;
  QLineEdit* epsg_ = nullptr;
  QCheckBox* placeEncoder_ = nullptr;
  QLineEdit* encoderOrigin_ = nullptr;
  QCheckBox* grids_ = nullptr;
  QLineEdit* gridFolder_ = nullptr;
  QLineEdit* cell_ = nullptr;
  QLineEdit* blank_ = nullptr;
  QLabel* note_ = nullptr;
};

}  // namespace zelvane
