// Qt's own texts (dialog buttons, file-dialog labels) in Chinese, as the window's are.
#pragma once

class QCoreApplication;

namespace larkspan::ui {

// Installs Qt's Chinese translations from Qt's translations folder into the application.
// False when they are not installed there; Qt's texts then stay English.
bool InstallChineseQtTranslations(QCoreApplication& application);

}  // namespace larkspan::ui
