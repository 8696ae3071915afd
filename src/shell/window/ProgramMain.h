#pragma once
// Start-up of either program: theme, title, the window of its variant shown maximised, and
// the event loop until the window is closed.

#include <QApplication>
#include <QMessageBox>

#include "platform/Platform.h"

#include "shell/window/Theme.h"
#include "shell/window/WindowDialogs.h"

namespace zelvane {

template <typename Form>
int RunWindowProgram(int argc, char** argv) {
  // A signal that ends the program removes the temporary files of the files being saved.
  platform::RemoveTemporaryFilesOnInterrupt("zelvane");
  QApplication app(argc, argv);
  if (!ApplySlateGreyTheme(app)) {
    QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle),
                          QStringLiteral("The slate-grey theme cannot be applied."));
  }
  // The application's title; message boxes carry it themselves, and window captions stay
  // exactly the program's caption or the log's name.
  QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));

  Form form;
  form.showMaximized();
  return app.exec();
}

}  // namespace zelvane
