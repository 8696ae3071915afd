/*
 * Builds the export form from an offer and turns its fields back into an ExportChoice. The
 * constructor fills the widgets from the proposal and connects the switches to UpdateEnabled,
 * which enables the fields that apply and rewrites the note. Once the dialog is accepted, Choice
 * reads the widgets; an option whose box is unticked comes back as empty text, which is how
 * ExportChoice says it is not wanted. Texts are trimmed but not parsed here.
 */
#include "shell/window/ExportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelvane {

namespace {

// Joining the row's layout makes the row the parent of both widgets, in place of the dialog. The
// row itself starts without a parent, so the result has to be put into a layout that gives it one.
// The stretch of 1 lets the edit take the spare width while the button keeps its own.
QWidget* WithBrowse(QLineEdit* edit, QPushButton* browse) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edit, 1);
  layout->addWidget(browse);
  return row;
}

}  // namespace

ExportDialog::ExportDialog(const ExportOffer& offer, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ExportDialog"));
  setWindowTitle(QStringLiteral("Export"));
  const ExportChoice& proposed = offer.proposed;
  auto* layout = new QVBoxLayout(this);

  auto* what = new QGroupBox(QStringLiteral("Readings"), this);
  auto* whatLayout = new QVBoxLayout(what);
  // Both radio buttons have the group box as parent, which makes them exclusive: checking one
  // clears the other.
  currentLog_ =
      new QRadioButton(QStringLiteral("Arranged tables of ") + offer.currentLogText, what);
  currentLog_->setObjectName(QStringLiteral("ExportCurrentLog"));
  whatLayout->addWidget(currentLog_);
  wholeRun_ = new QRadioButton(QStringLiteral("Whole folder run: ") + offer.wholeRunText, what);
  wholeRun_->setObjectName(QStringLiteral("ExportWholeRun"));
  whatLayout->addWidget(wholeRun_);
  // The button is hidden rather than left out, because UpdateEnabled and Choice read it in either
  // case. The next line also tests the text, so that a proposal of the whole run cannot select a
  // hidden button.
  wholeRun_->setVisible(!offer.wholeRunText.isEmpty());
  (proposed.wholeRun && !offer.wholeRunText.isEmpty() ? wholeRun_ : currentLog_)->setChecked(true);
  layout->addWidget(what);

  auto* form = new QFormLayout;
  geoPackage_ = new QLineEdit(proposed.geoPackage, this);
  geoPackage_->setObjectName(QStringLiteral("ExportGeoPackage"));
  auto* browseGpkg = new QPushButton(QStringLiteral("Browse..."), this);
  connect(browseGpkg, &QPushButton::clicked, this, &ExportDialog::BrowseGeoPackage);
  form->addRow(QStringLiteral("GeoPackage:"), WithBrowse(geoPackage_, browseGpkg));

  gpsCrs_ = new QComboBox(this);
  gpsCrs_->setObjectName(QStringLiteral("ExportGpsCrs"));
  // The items must stay in the order of ExportChoice::GpsCrs (Wgs84 0, Utm 1, Epsg 2), because the
  // index is cast to and from that enum here, in UpdateEnabled and in Choice.
  gpsCrs_->addItem(QStringLiteral("WGS 84 longitude and latitude (EPSG:4326)"));
  gpsCrs_->addItem(QStringLiteral("UTM zone of the survey (metres)"));
  gpsCrs_->addItem(QStringLiteral("EPSG code of a projected CRS (metres)"));
  gpsCrs_->setCurrentIndex(static_cast<int>(proposed.gpsCrs));
  epsg_ = new QLineEdit(proposed.epsg, this);
  epsg_->setObjectName(QStringLiteral("ExportEpsg"));
  epsg_->setPlaceholderText(QStringLiteral("e.g. 3857"));
  form->addRow(QStringLiteral("GPS layer CRS:"), gpsCrs_);
  form->addRow(QStringLiteral("EPSG code:"), epsg_);

  placeEncoder_ = new QCheckBox(QStringLiteral("Place the encoder frame at E,N,AZ:"), this);
  // The proposal has no flag of its own for this: any text in encoderOrigin opens the box ticked,
  // an empty one unticked. The grids box below follows gridFolder in the same way.
  placeEncoder_->setChecked(!proposed.encoderOrigin.isEmpty());
  encoderOrigin_ = new QLineEdit(proposed.encoderOrigin, this);
  encoderOrigin_->setObjectName(QStringLiteral("ExportEncoderOrigin"));
  encoderOrigin_->setPlaceholderText(QStringLiteral("easting,northing,azimuth of +Y in degrees"));
  form->addRow(placeEncoder_, encoderOrigin_);

  grids_ = new QCheckBox(QStringLiteral("GeoTIFF grids into:"), this);
  grids_->setChecked(!proposed.gridFolder.isEmpty());
  gridFolder_ = new QLineEdit(proposed.gridFolder, this);
  gridFolder_->setObjectName(QStringLiteral("ExportGridFolder"));
  auto* browseGrids = new QPushButton(QStringLiteral("Browse..."), this);
  connect(browseGrids, &QPushButton::clicked, this, &ExportDialog::BrowseGridFolder);
  form->addRow(grids_, WithBrowse(gridFolder_, browseGrids));
  cell_ = new QLineEdit(proposed.cellM, this);
  cell_->setPlaceholderText(QStringLiteral("from the sensor spacing"));
  blank_ = new QLineEdit(proposed.blankM, this);
  blank_->setPlaceholderText(QStringLiteral("two cells"));
  form->addRow(QStringLiteral("Cell, m:"), cell_);
  form->addRow(QStringLiteral("Blanking distance, m:"), blank_);
  // The form has had no parent widget until now; joining the dialog's layout gives its labels and
  // browse rows the dialog as parent, and so their owner.
  layout->addLayout(form);

  note_ = new QLabel(this);
  note_->setWordWrap(true);
  layout->addWidget(note_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Export"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Connected only now that every widget UpdateEnabled touches exists. The values set above
  // therefore triggered nothing, and the direct call at the end brings the fields and the note in
  // line with them.
  for (QCheckBox* box : {placeEncoder_, grids_})
    connect(box, &QCheckBox::toggled, this, &ExportDialog::UpdateEnabled);
  connect(gpsCrs_, &QComboBox::currentIndexChanged, this, &ExportDialog::UpdateEnabled);
  // One of the two radio buttons is enough, since the exclusive pair changes together.
  connect(wholeRun_, &QRadioButton::toggled, this, &ExportDialog::UpdateEnabled);
  UpdateEnabled();
}

// Only the enabled state changes, never the text, so a field whose box is unticked and ticked
// again still shows what was typed.
void ExportDialog::UpdateEnabled() {
  epsg_->setEnabled(gpsCrs_->currentIndex() == static_cast<int>(ExportChoice::GpsCrs::Epsg));
  encoderOrigin_->setEnabled(placeEncoder_->isChecked());
  gridFolder_->setEnabled(grids_->isChecked());
  cell_->setEnabled(grids_->isChecked());
  blank_->setEnabled(grids_->isChecked());
  QString note = wholeRun_->isChecked()
                     ? QStringLiteral(
                           "Every log of the folder is read and arranged again with the options "
                           "of the run, all logs in one layer per mode (gps_readings, "
                           "enc_readings); the grids are those of the combined tables.")
                     : QStringLiteral(
                           "The tables as the window shows them: one layer per arranged mode "
                           "(gps_readings, enc_readings), one point per reading.");
  note += QStringLiteral(
      " GeoTIFF grids of the GPS tables, and an encoder frame placed by its origin, lie in the "
      "UTM zone of the survey or in the EPSG code chosen (with WGS 84: the UTM zone). An "
      "encoder origin puts the GPS layer there too, so that both layers share one CRS.");
  note_->setText(note);
}

void ExportDialog::BrowseGeoPackage() {
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("GeoPackage"), geoPackage_->text(),
                                   QStringLiteral("GeoPackage (*.gpkg);;All files (*)"));
  // An empty path means the file dialog was cancelled; the path already in the field then stays.
  if (!path.isEmpty()) geoPackage_->setText(path);
}

void ExportDialog::BrowseGridFolder() {
  const QString folder = QFileDialog::getExistingDirectory(
      this, QStringLiteral("Folder of the GeoTIFF grids"), gridFolder_->text());
  if (!folder.isEmpty()) {
    gridFolder_->setText(folder);
    // Choosing a folder counts as asking for the grids, since its button works while the box is
    // unticked. If the box was unticked, the toggled signal runs UpdateEnabled and opens the grid
    // fields.
    grids_->setChecked(true);
  }
}

ExportChoice ExportDialog::Choice() const {
  ExportChoice choice;
  choice.wholeRun = wholeRun_->isChecked();
  choice.geoPackage = geoPackage_->text().trimmed();
  choice.gpsCrs = static_cast<ExportChoice::GpsCrs>(gpsCrs_->currentIndex());
  // Returned whatever CRS is selected, so a code left from an earlier selection can come along
  // with Wgs84 or Utm; it has a meaning only with GpsCrs::Epsg.
  choice.epsg = epsg_->text().trimmed();
  if (placeEncoder_->isChecked()) choice.encoderOrigin = encoderOrigin_->text().trimmed();
  // With the box unticked, a cell of 0.25 still standing in its disabled field is left out and
  // cellM stays empty.
  if (grids_->isChecked()) {
    choice.gridFolder = gridFolder_->text().trimmed();
    choice.cellM = cell_->text().trimmed();
    choice.blankM = blank_->text().trimmed();
  }
  return choice;
}

}  // namespace zelvane
