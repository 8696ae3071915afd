#pragma once
// Processing > Settings...: the field-processing steps of the window's commands. It stays
// open beside the window; Apply takes its values through the converter's own option parsers,
// so a refused value gets the converter's message. The lag is set in the LAG field.

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

#include "positioning/TrueGeolocation.h"
#include "processing/ProcessingOptions.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelvane {

// A refusal of the converter's option parsers in the words of the window's own fields
// ("--lag takes ..." becomes "LAG takes ...").
QString FieldWording(const std::string& converterMessage);

class ProcessingDialog : public QDialog {
  Q_OBJECT

 public:
  // `apply` receives accepted settings; `refuse` shows the message of a refused value.
  ProcessingDialog(QWidget* parent, std::function<void(const ProcessingOptions&, bool)> apply,
                   std::function<void(const QString&)> refuse);

  // Fills the fields from settings in force.
  void Show(const ProcessingOptions& options, bool keepReport);
  // The settings the fields give (without a lag), or nullopt with `error` set.
  std::optional<ProcessingOptions> Read(std::string& error) const;
  // Apply: false when a value was refused (its message shown, nothing applied).
  bool Apply();
  // Every step off.
  void AllOff();

  QCheckBox* DespikeBox = nullptr;
  QLineEdit* DespikeWindowEdit = nullptr;
  QLineEdit* DespikeThresholdEdit = nullptr;
  QComboBox* LevelMethodBox = nullptr;
  QLineEdit* TrimmedPercentEdit = nullptr;
  QComboBox* LevelScopeBox = nullptr;
  QCheckBox* DetrendBox = nullptr;
  QCheckBox* SkipUnrepairedBox = nullptr;
  QCheckBox* HeadingCorrectionBox = nullptr;
  QCheckBox* KeepReportBox = nullptr;
  // Which GPS placement the tables and the maps follow.
  QComboBox* PositionsBox = nullptr;
  GeolocationChoice Positions() const;
  void SetPositions(GeolocationChoice choice);
  QPushButton* ApplyButton = nullptr;
  QPushButton* AllOffButton = nullptr;
  QPushButton* CloseButton = nullptr;

 private:
  void UpdateEnabled();

  std::function<void(const ProcessingOptions&, bool)> apply_;
  std::function<void(const QString&)> refuse_;
};

}  // namespace zelvane
