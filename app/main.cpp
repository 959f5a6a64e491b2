// Larkspan: the desktop tool, one window.
#include <QApplication>

#include "ui/MainForm.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  larkspan::ui::TMainForm mainForm;
  mainForm.show();
  return QApplication::exec();
}
