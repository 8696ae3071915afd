#pragma once
// View > Report: the repair report of the last processed command as an outline (the run, then
// each log with its fixes, repairs, lag, placements and sensors) and, for the log chosen in the
// outline, a table of its sensors. Save report... writes the report as the converter's
// --report does.

#include <QMainWindow>

#include "processing/RepairReport.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zelvane {

class ReportWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit ReportWindow(QWidget* parent = nullptr);

  // The report to show and what it is about ("run07.csv", "ALL_run5.txt"); null: the empty
  // state, which says how to get a report.
  void ShowReport(const RunReport* report, int components, const QString& about);

  QTreeWidget* Tree() const { return tree_; }
  QTableWidget* Sensors() const { return sensors_; }
  QLabel* EmptyLabel() const { return empty_; }
  QLabel* AboutLabel() const { return about_; }
  QPushButton* SaveButton() const { return save_; }
  // The outline item at `path` (labels from the top, e.g. {"run07.csv", "Sensors",
  // "Sensor 1"}); null when there is none.
  QTreeWidgetItem* Item(const QStringList& path) const;

 signals:
  void saveRequested();

 private:
  void ShowSensorsOf(int log);

  const RunReport* report_ = nullptr;
  int components_ = 3;
  QStackedWidget* pages_ = nullptr;
  QLabel* empty_ = nullptr;
  QLabel* about_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QTableWidget* sensors_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace zelvane
