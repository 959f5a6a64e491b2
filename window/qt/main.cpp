// Larkspan: the desktop tool, one window.
#include <QApplication>

#include "window/qt/MainForm.h"
#include "window/qt/QtTranslations.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Ties the window to its menu entry, larkspan.desktop, and so to its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("larkspan"));
  larkspan::ui::InstallChineseQtTranslations(application);
  larkspan::ui::TMainForm mainForm;
  mainForm.show();
  return QApplication::exec();
}
