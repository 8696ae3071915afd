#pragma once
// What the window adds around the client area its layout fills: a menu bar above it and a
// status bar below it. New commands go into the menus and new messages into the status bar,
// so that the controls of the client area keep their places and sizes.

#include <QRect>
#include <QSize>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QShortcut;
class QStatusBar;
class QWidget;

namespace zelvane {

class WindowBars {
 public:
  // Creates the bars as children of `window`: File > Write through to disk (check-able),
  // File > Quit, Help > About Zelvane, and a status
  // bar with one message whose text can be selected and copied.
  explicit WindowBars(QWidget* window);

  QMenuBar* MenuBar() const { return menuBar_; }
  QMenu* FileMenu() const { return fileMenu_; }
  QMenu* HelpMenu() const { return helpMenu_; }
  QAction* WriteThroughAction() const { return writeThroughAction_; }
  QAction* QuitAction() const { return quitAction_; }
  QAction* AboutAction() const { return aboutAction_; }
  QStatusBar* StatusBar() const { return statusBar_; }
  QLabel* StatusLabel() const { return statusLabel_; }
  // Right of the status line while the loaded log looks like the other program's.
  QLabel* VariantMarker() const { return variantMarker_; }
  // Right of the status line while a command that can be stopped runs; Escape presses it.
  QPushButton* CancelButton() const { return cancelButton_; }
  QShortcut* CancelShortcut() const { return cancelShortcut_; }
  void ShowCancel(bool shown) const;

  // Pixels above and below the client area; no menu bar in the window when the desktop
  // shows the menus in a bar of its own.
  int TopHeight() const;
  int BottomHeight() const;
  // The client area of a window of `windowSize`.
  QRect ClientRect(QSize windowSize) const;
  // Lays the bars along the top and bottom edges of a window of `windowSize`.
  void Place(QSize windowSize) const;

  void ShowStatus(const QString& text) const;
  // The same, with `details` (the lines behind the message) below it in the tooltip.
  void ShowStatus(const QString& text, const QString& details) const;
  // The marker of a log that looks like the other variant, with its reason; empty hides it.
  void ShowVariantWarning(const QString& text) const;

 private:
  QMenuBar* menuBar_;
  QMenu* fileMenu_;
  QMenu* helpMenu_;
  QAction* writeThroughAction_;
  QAction* quitAction_;
  QAction* aboutAction_;
  QStatusBar* statusBar_;
  QLabel* statusLabel_;
  QLabel* variantMarker_;
  QPushButton* cancelButton_;
  QShortcut* cancelShortcut_;
};

}  // namespace zelvane
