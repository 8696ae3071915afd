/*
 * Builds a settings dialog that stays open beside its parent and turns its fields into a
 * ProcessingOptions value. Show writes settings into the widgets, Read goes the other way through
 * the text parsers for options, and Apply hands the result of Read to one of two callbacks: apply_
 * on success, refuse_ with a reworded message on failure. The combo boxes are converted to and
 * from enums by index, so the order of their entries is part of the contract. The GPS position
 * choice travels apart from the options, through Positions and SetPositions.
 */
#include "shell/window/ProcessingDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ProcessingArguments.h"

namespace zelvane {

namespace {

QLineEdit* NumberEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaximumWidth(70);
  return edit;
}

QString Text(double value) { return QString::fromStdString(OptionNumberText(value)); }

// Spaces around a typed number are dropped here, so they do not reach the option parsers.
std::string Trimmed(const QLineEdit* edit) { return edit->text().trimmed().toStdString(); }

}  // namespace

// Swaps an option name at the start of a message for the label of the matching field and keeps the
// rest of the text. A message that starts with none of the listed prefixes comes back unchanged.
QString FieldWording(const std::string& converterMessage) {
  // Each prefix has to match the start of the parser's message character for character, the
  // closing space included. A message reworded there but not here would reach the user with the
  // option name still in it.
  static const std::pair<const char*, const char*> kFields[] = {
      {"--despike: ", "Replace spikes: "},
      {"--level trimmed:P: P is the percentage cut from each end, ", "Cut from each end (%): "},
      {"--lag ", "LAG "},
  };
  for (const auto& [option, field] : kFields) {
    const std::string prefix = option;
    // Searching backwards from position 0 can match at the very start alone, so this is a
    // starts-with test that does not scan the whole message.
    if (converterMessage.rfind(prefix, 0) == 0)
      return QString::fromUtf8(field) +
             QString::fromStdString(converterMessage.substr(prefix.size()));
  }
  return QString::fromStdString(converterMessage);
}

ProcessingDialog::ProcessingDialog(QWidget* parent,
                                   std::function<void(const ProcessingOptions&, bool)> apply,
                                   std::function<void(const QString&)> refuse)
    : QDialog(parent), apply_(std::move(apply)), refuse_(std::move(refuse)) {
  setObjectName(QStringLiteral("ProcessingDialog"));
  setWindowTitle(QStringLiteral("Processing settings"));
  setModal(false);

  auto* despikeGroup = new QGroupBox(QStringLiteral("Spikes"), this);
  // Made without a parent: adding it to the form below gives it to the group box that owns the
  // form.
  DespikeBox = new QCheckBox(QStringLiteral("Replace spikes (Hampel filter per sensor)"));
  DespikeBox->setObjectName(QStringLiteral("DespikeBox"));
  DespikeWindowEdit = NumberEdit("DespikeWindowEdit", despikeGroup);
  DespikeThresholdEdit = NumberEdit("DespikeThresholdEdit", despikeGroup);
  auto* despikeForm = new QFormLayout(despikeGroup);
  despikeForm->addRow(DespikeBox);
  despikeForm->addRow(QStringLiteral("Window (samples, odd):"), DespikeWindowEdit);
  despikeForm->addRow(QStringLiteral("Threshold (MADs):"), DespikeThresholdEdit);

  auto* levelGroup = new QGroupBox(QStringLiteral("Levels (with ARRANGE SIGNAL LEVELS)"), this);
  LevelMethodBox = new QComboBox(levelGroup);
  LevelMethodBox->setObjectName(QStringLiteral("LevelMethodBox"));
  // The entries stand in the order of LevelMethod, because Show casts the enum to an index. The
  // kMethods list in Read follows the same order, so a new method has to be added in all three
  // places.
  LevelMethodBox->addItem(QStringLiteral("mean (the standard level)"));
  LevelMethodBox->addItem(QStringLiteral("median"));
  LevelMethodBox->addItem(QStringLiteral("trimmed mean"));
  TrimmedPercentEdit = NumberEdit("TrimmedPercentEdit", levelGroup);
  LevelScopeBox = new QComboBox(levelGroup);
  LevelScopeBox->setObjectName(QStringLiteral("LevelScopeBox"));
  // In the order of LevelScope: Show and Read cast between the index and the enum without a
  // lookup.
  LevelScopeBox->addItem(QStringLiteral("each log"));
  LevelScopeBox->addItem(QStringLiteral("each profile"));
  LevelScopeBox->addItem(QStringLiteral("the whole survey (folder runs)"));
  DetrendBox = new QCheckBox(QStringLiteral("Remove a straight line per sensor (detrend)"));
  DetrendBox->setObjectName(QStringLiteral("DetrendBox"));
  auto* levelForm = new QFormLayout(levelGroup);
  levelForm->addRow(QStringLiteral("Level:"), LevelMethodBox);
  levelForm->addRow(QStringLiteral("Cut from each end (%):"), TrimmedPercentEdit);
  levelForm->addRow(QStringLiteral("One level per:"), LevelScopeBox);
  levelForm->addRow(DetrendBox);

  SkipUnrepairedBox =
      new QCheckBox(QStringLiteral("Leave out readings the repair could not mend (0 nT)"), this);
  SkipUnrepairedBox->setObjectName(QStringLiteral("SkipUnrepairedBox"));
  // The converter's help in the same words, as a sentence on two lines: the dialog stays
  // narrow enough to open beside the window's commands.
  QString headingText = QString::fromUtf8(kHeadingCorrectionHelp);
  // Writes to the first character in place, so the help text must not be empty.
  headingText[0] = headingText[0].toUpper();
  // Each comma followed by a space becomes a line break, so the number of lines follows the commas
  // in the help text.
  headingText.replace(QStringLiteral(", "), QStringLiteral(",\n"));
  HeadingCorrectionBox = new QCheckBox(headingText, this);
  HeadingCorrectionBox->setObjectName(QStringLiteral("HeadingCorrectionBox"));
  KeepReportBox = new QCheckBox(QStringLiteral("Keep a repair report of every command"), this);
  KeepReportBox->setObjectName(QStringLiteral("KeepReportBox"));
  // In the order of GeolocationChoice.
  PositionsBox = new QComboBox(this);
  PositionsBox->setObjectName(QStringLiteral("PositionsBox"));
  PositionsBox->addItem(QStringLiteral("Tables specified, maps true"));
  PositionsBox->addItem(QStringLiteral("Specified everywhere"));
  PositionsBox->addItem(QStringLiteral("Metre-true everywhere"));
  PositionsBox->setToolTip(
      QStringLiteral("Where the GPS placement puts each sensor. Metre-true: the sensor's offset "
                     "turned by the heading of the track on WGS 84. The point tables and files "
                     "keep the specified placement unless metre-true everywhere is chosen."));
  auto* positionsForm = new QFormLayout;
  positionsForm->addRow(QStringLiteral("GPS positions:"), PositionsBox);
  auto* lagNote = new QLabel(
      QStringLiteral("The lag is set in the LAG field at the right of the menu bar."), this);

  ApplyButton = new QPushButton(QStringLiteral("Apply"), this);
  ApplyButton->setObjectName(QStringLiteral("ApplyButton"));
  // Enter pressed in one of the number fields acts as a click on Apply.
  ApplyButton->setDefault(true);
  AllOffButton = new QPushButton(QStringLiteral("All off"), this);
  AllOffButton->setObjectName(QStringLiteral("AllOffButton"));
  CloseButton = new QPushButton(QStringLiteral("Close"), this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AllOffButton);
  // Beside the buttons, where it adds no height: the dialog opens clear of the window's
  // commands on a small screen.
  buttons->addWidget(HeadingCorrectionBox);
  buttons->addStretch(1);
  buttons->addWidget(ApplyButton);
  buttons->addWidget(CloseButton);

  // Two columns: low enough to open clear of the window's commands on a small screen.
  auto* left = new QVBoxLayout;
  left->addWidget(despikeGroup);
  left->addWidget(SkipUnrepairedBox);
  left->addWidget(KeepReportBox);
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(levelGroup);
  right->addLayout(positionsForm);
  right->addStretch(1);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addWidget(lagNote);
  layout->addLayout(buttons);

  connect(ApplyButton, &QPushButton::clicked, this, &ProcessingDialog::Apply);
  connect(AllOffButton, &QPushButton::clicked, this, &ProcessingDialog::AllOff);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
  // These two signals also fire when Show changes the widgets from code, not just on a user's
  // click.
  connect(DespikeBox, &QCheckBox::toggled, this, &ProcessingDialog::UpdateEnabled);
  connect(LevelMethodBox, &QComboBox::currentIndexChanged, this, &ProcessingDialog::UpdateEnabled);
  // Comes last because it writes to nearly every field made above. PositionsBox is not among them
  // and starts on its first entry, which a combo box selects by itself when it is filled.
  Show(ProcessingOptions{}, false);
}

// Leaves PositionsBox alone, since the GPS placement is not read from the options; a caller that
// wants it changed calls SetPositions as well.
void ProcessingDialog::Show(const ProcessingOptions& options, bool keepReport) {
  // With despiking off the fields still get the default window and threshold, so that ticking the
  // box offers usable numbers instead of blanks.
  const DespikeSettings despike = options.despike.value_or(DespikeSettings{});
  DespikeBox->setChecked(options.despike.has_value());
  DespikeWindowEdit->setText(QString::number(despike.window));
  DespikeThresholdEdit->setText(Text(despike.threshold));
  LevelMethodBox->setCurrentIndex(static_cast<int>(options.level));
  // The option holds a fraction and the field a percentage: 0.25 is shown as 25. For the other
  // methods the field shows 10, ready for a switch to the trimmed mean.
  TrimmedPercentEdit->setText(
      Text(options.level == LevelMethod::Trimmed ? options.trimmedFraction * 100 : 10));
  LevelScopeBox->setCurrentIndex(static_cast<int>(options.levelScope));
  DetrendBox->setChecked(options.detrend);
  SkipUnrepairedBox->setChecked(options.skipUnrepaired);
  HeadingCorrectionBox->setChecked(options.headingCorrection);
  KeepReportBox->setChecked(keepReport);
  // Called outright because a box set to the value it already has sends no signal, which would
  // leave the enabled states as they were.
  UpdateEnabled();
}

void ProcessingDialog::UpdateEnabled() {
  DespikeWindowEdit->setEnabled(DespikeBox->isChecked());
  DespikeThresholdEdit->setEnabled(DespikeBox->isChecked());
  TrimmedPercentEdit->setEnabled(LevelMethodBox->currentIndex() ==
                                 static_cast<int>(LevelMethod::Trimmed));
}

// Starts from default options and fills in what the fields cover; anything without a field here
// keeps its default. Reading stops at the first refused value, spikes before level, so one message
// is reported at a time.
std::optional<ProcessingOptions> ProcessingDialog::Read(std::string& error) const {
  ProcessingOptions options;
  if (DespikeBox->isChecked()) {
    // The two fields are joined into the text form of the option, so a window of 7 and a threshold
    // of 3 are parsed as "7,3". A field left blank goes to the parser as it is.
    options.despike = ParseDespikeSettings(
        Trimmed(DespikeWindowEdit) + "," + Trimmed(DespikeThresholdEdit), error);
    if (!options.despike) return std::nullopt;
  }
  // Indexed by the entry chosen in LevelMethodBox. The trailing colon marks the method that still
  // needs its percentage.
  static const char* const kMethods[] = {"mean", "median", "trimmed:"};
  std::string method = kMethods[LevelMethodBox->currentIndex()];
  // With 10 in the field the text becomes "trimmed:10". For the other methods the percentage is
  // not read, so a leftover entry in the disabled field cannot cause a refusal.
  if (method == "trimmed:") method += Trimmed(TrimmedPercentEdit);
  if (!ParseLevelMethod(method, options, error)) return std::nullopt;
  options.levelScope = static_cast<LevelScope>(LevelScopeBox->currentIndex());
  options.detrend = DetrendBox->isChecked();
  options.skipUnrepaired = SkipUnrepairedBox->isChecked();
  options.headingCorrection = HeadingCorrectionBox->isChecked();
  return options;
}

// Reads all fields before calling either callback, so a refused value leaves the settings in force
// untouched. The dialog stays open in both cases.
bool ProcessingDialog::Apply() {
  std::string error;
  const std::optional<ProcessingOptions> options = Read(error);
  if (!options) {
    refuse_(FieldWording(error));
    return false;
  }
  // The report flag is passed beside the options, of which it is no part. The position choice is
  // not passed either; it is available from Positions.
  apply_(*options, KeepReportBox->isChecked());
  return true;
}

// Resets the fields without calling apply_, so the new state takes effect through Apply. The
// positions need their own call because Show does not cover them.
void ProcessingDialog::AllOff() {
  Show(ProcessingOptions{}, false);
  SetPositions(GeolocationChoice::Default);
}

GeolocationChoice ProcessingDialog::Positions() const {
  return static_cast<GeolocationChoice>(PositionsBox->currentIndex());
}

void ProcessingDialog::SetPositions(GeolocationChoice choice) {
  PositionsBox->setCurrentIndex(static_cast<int>(choice));
}

}  // namespace zelvane
