#include "shell/window/WindowBars.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QWidget>

#include <algorithm>

#include "output/FileWriter.h"

namespace zelvane {

WindowBars::WindowBars(QWidget* window) {
  menuBar_ = new QMenuBar(window);
  menuBar_->setObjectName(QStringLiteral("MenuBar"));
  fileMenu_ = menuBar_->addMenu(QStringLiteral("&File"));
  fileMenu_->setObjectName(QStringLiteral("FileMenu"));
  // Off by default: the rename of a finished file already survives a crash of the program;
  // on, a saved file survives a power loss too, at the cost of waiting for the disk.
  writeThroughAction_ = fileMenu_->addAction(QStringLiteral("&Write through to disk"));
  writeThroughAction_->setObjectName(QStringLiteral("WriteThroughAction"));
  writeThroughAction_->setCheckable(true);
  writeThroughAction_->setChecked(WriteThrough());
  QObject::connect(writeThroughAction_, &QAction::toggled, [](bool on) { SetWriteThrough(on); });
  fileMenu_->addSeparator();
  quitAction_ = fileMenu_->addAction(QStringLiteral("&Quit"));
  quitAction_->setObjectName(QStringLiteral("QuitAction"));
  quitAction_->setShortcut(QKeySequence::Quit);
  quitAction_->setMenuRole(QAction::QuitRole);
  helpMenu_ = menuBar_->addMenu(QStringLiteral("&Help"));
  helpMenu_->setObjectName(QStringLiteral("HelpMenu"));
  aboutAction_ = helpMenu_->addAction(QStringLiteral("&About Zelvane"));
  aboutAction_->setObjectName(QStringLiteral("AboutAction"));
  aboutAction_->setMenuRole(QAction::AboutRole);

  statusBar_ = new QStatusBar(window);
  statusBar_->setObjectName(QStringLiteral("StatusBar"));
  statusLabel_ = new QLabel(statusBar_);
  statusLabel_->setObjectName(QStringLiteral("StatusLabel"));
  // A path or a message may be copied into a report.
  statusLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  statusLabel_->setFocusPolicy(Qt::ClickFocus);
  statusBar_->addWidget(statusLabel_, 1);
  // Stays from OPEN FILE of a log that looks like the other program's to the next OPEN FILE,
  // whatever the commands between write into the status line.
  variantMarker_ = new QLabel(statusBar_);
  variantMarker_->setObjectName(QStringLiteral("VariantMarker"));
  variantMarker_->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
  variantMarker_->hide();
  statusBar_->addPermanentWidget(variantMarker_);
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), statusBar_);
  cancelButton_->setObjectName(QStringLiteral("CancelButton"));
  cancelButton_->setToolTip(QStringLiteral("Stop the running command (Escape)"));
  // A click must not take the focus from where the user was working.
  cancelButton_->setFocusPolicy(Qt::NoFocus);
  cancelButton_->hide();
  statusBar_->addPermanentWidget(cancelButton_);
  // Wherever the focus is in the window; only while the button is offered.
  cancelShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  cancelShortcut_->setObjectName(QStringLiteral("CancelShortcut"));
  cancelShortcut_->setContext(Qt::WindowShortcut);
  cancelShortcut_->setEnabled(false);
  QPushButton* button = cancelButton_;
  QObject::connect(cancelShortcut_, &QShortcut::activated, button, [button] {
    if (!button->isHidden() && button->isEnabled()) button->click();
  });
}

void WindowBars::ShowCancel(bool shown) const {
  cancelButton_->setVisible(shown);
  cancelShortcut_->setEnabled(shown);
  // Shown during a command that holds the event loop: painted now.
  if (shown) cancelButton_->repaint();
}

int WindowBars::TopHeight() const {
  return menuBar_->isNativeMenuBar() ? 0 : menuBar_->sizeHint().height();
}

int WindowBars::BottomHeight() const { return statusBar_->sizeHint().height(); }

QRect WindowBars::ClientRect(QSize windowSize) const {
  const int top = TopHeight();
  const int height = std::max(windowSize.height() - top - BottomHeight(), 0);
  return QRect(0, top, windowSize.width(), height);
}

void WindowBars::Place(QSize windowSize) const {
  const QRect client = ClientRect(windowSize);
  if (!menuBar_->isNativeMenuBar()) menuBar_->setGeometry(0, 0, windowSize.width(), client.top());
  statusBar_->setGeometry(0, client.top() + client.height(), windowSize.width(), BottomHeight());
}

void WindowBars::ShowStatus(const QString& text) const {
  statusLabel_->setText(text);
  // A line longer than the bar is cut at its right end: the whole line shows on hovering.
  statusLabel_->setToolTip(text);
}

void WindowBars::ShowStatus(const QString& text, const QString& details) const {
  statusLabel_->setText(text);
  statusLabel_->setToolTip(details.isEmpty() ? text : text + QLatin1Char('\n') + details);
}

void WindowBars::ShowVariantWarning(const QString& text) const {
  variantMarker_->setText(text.isEmpty() ? QString() : QStringLiteral("other variant?"));
  variantMarker_->setToolTip(text);
  variantMarker_->setVisible(!text.isEmpty());
}

}  // namespace zelvane
