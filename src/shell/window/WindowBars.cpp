#include "shell/window/WindowBars.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QWidget>

#include <algorithm>

namespace zelvane {

WindowBars::WindowBars(QWidget* window) {
  menuBar_ = new QMenuBar(window);
  menuBar_->setObjectName(QStringLiteral("MenuBar"));
  fileMenu_ = menuBar_->addMenu(QStringLiteral("&File"));
  fileMenu_->setObjectName(QStringLiteral("FileMenu"));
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

void WindowBars::ShowStatus(const QString& text) const { statusLabel_->setText(text); }

}  // namespace zelvane
