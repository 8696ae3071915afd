#pragma once
// The Targets dock of the map window: Find targets runs the dig list off the window's thread
// (with progress and Cancel), the table lists the targets of the mode the map shows and numbers
// them on the map, a row shows the ground around its target, and Export... writes the list as
// the converter's --targets file.

#include <QDockWidget>
#include <QString>

#include <functional>
#include <optional>

#include "shell/window/WindowTargets.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace zelvane {

class MapWindow;

// Metres across the view a row's target is shown in: the anomaly and the ground around it.
inline constexpr double kTargetViewSpanM = 6.0;
// Pixels the dock keeps at least: the table's six columns side by side.
inline constexpr int kTargetDockWidth = 430;

class TargetDock : public QDockWidget {
  Q_OBJECT

 public:
  // The search of what the window holds now, taken on the window's thread and run off it.
  using Job = std::function<FoundTargets(const TargetProgress&)>;
  using JobSource = std::function<Job()>;
  // The file the list is exported to; empty when cancelled.
  using ChooseFile = std::function<QString()>;

  TargetDock(MapWindow& map, JobSource jobs, ChooseFile chooseFile);

  void FindTargets();
  void ExportTargets();
  // The tables were arranged anew: the list found in them is dropped.
  void Forget();

  QPushButton* FindButton() const { return find_; }
  QPushButton* ExportButton() const { return export_; }
  QTableWidget* Table() const { return table_; }
  QLabel* SummaryLabel() const { return summary_; }
  const std::optional<FoundTargets>& Found() const { return found_; }

 signals:
  // A search has ended: found, failed or cancelled.
  void searchEnded();

 private:
  // The rows and the map's numbers follow the mode the map shows.
  void ShowModeOfMap();
  void ShowTargetOfRow(int row);

  MapWindow& map_;
  JobSource jobs_;
  ChooseFile chooseFile_;
  std::optional<FoundTargets> found_;
  const ModeTargets* shown_ = nullptr;
  bool filling_ = false;

  QPushButton* find_ = nullptr;
  QPushButton* export_ = nullptr;
  QLabel* summary_ = nullptr;
  QTableWidget* table_ = nullptr;
};

}  // namespace zelvane
