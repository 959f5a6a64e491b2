// Window tests run headless on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "window/qt/QtTranslations.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  larkspan::ui::InstallChineseQtTranslations(application);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
