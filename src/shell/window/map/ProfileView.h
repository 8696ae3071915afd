#pragma once
// Value against distance along the profile, one line per sensor in twelve colours, with a
// legend whose check boxes hide or show each sensor: a dead sensor lies flat, a drifting one
// wanders away from its neighbours.

#include <QColor>
#include <QWidget>

#include <array>
#include <memory>

#include "shell/window/map/MapData.h"

class QCheckBox;

namespace zelvane {

// Twelve colours that stay apart on white (the "Paired" set, reordered so that neighbouring
// sensors differ in hue).
QColor SensorColour(int sensor);

class ProfilePlot;

class ProfileView : public QWidget {
  Q_OBJECT

 public:
  explicit ProfileView(QWidget* parent = nullptr);

  void SetData(std::shared_ptr<const MapData> data);
  const SensorProfiles* Profiles() const;
  QCheckBox* SensorCheckBox(int sensor) const { return checks_[sensor]; }
  bool SensorShown(int sensor) const;
  QWidget* Plot() const;

 private:
  std::shared_ptr<const MapData> data_;
  std::array<QCheckBox*, kSensorCount> checks_{};
  ProfilePlot* plot_ = nullptr;
};

}  // namespace zelvane
