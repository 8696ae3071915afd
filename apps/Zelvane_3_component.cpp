// Zelvane_3_component: the three-component survey log converter.

#include <QApplication>
#include <QMessageBox>

#include "shell/window/Theme.h"
#include "shell/window/WindowDialogs.h"
#include "shell/window/Zelvane_3C_Unit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!zelvane::ApplySlateGreyTheme(app)) {
    QMessageBox::critical(nullptr, QString::fromUtf8(zelvane::kApplicationTitle),
                          QStringLiteral("The slate-grey theme cannot be applied."));
  }
  // The application's title; message boxes carry it themselves, and window captions stay
  // exactly the program's caption or the log's name.
  QApplication::setApplicationName(QString::fromUtf8(zelvane::kApplicationTitle));

  zelvane::ThreeComponentForm form;
  form.showMaximized();
  return app.exec();
}
