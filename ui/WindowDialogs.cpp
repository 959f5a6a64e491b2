/*
 * Answers the window's requests with Qt's modal dialogs and hands documents to the desktop. A
 * dialog runs its own event loop, so other events may be handled before its call returns. A
 * cancelled choice comes back as an empty optional.
 */
#include "WindowDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace larkspan::ui {

bool SystemDialogs::AskYesNo(QWidget* parent, const QString& text, const QString& caption) {
  // Yes is the default button, so Enter confirms; closing the box does not count as Yes.
  return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::Yes) == QMessageBox::Yes;
}

void SystemDialogs::ShowInformation(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox::information(parent, caption, text, QMessageBox::Ok);
}

void SystemDialogs::ShowError(QWidget* parent, const QString& text) {
  // Without a parent there is no title to borrow, and the caption stays empty.
  QMessageBox::critical(parent, parent != nullptr ? parent->windowTitle() : QString(), text,
                        QMessageBox::Ok);
}

std::optional<QString> SystemDialogs::ChooseFile(QWidget* parent, const QString& title,
                                                 const QString& filter,
                                                 const QString& startFolder) {
  QFileDialog dialog(parent, title, startFolder, filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setSizeGripEnabled(true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::optional<QString> SystemDialogs::ChooseFolder(QWidget* parent, const QString& caption,
                                                   const QString& startFolder) {
  QString folder = QFileDialog::getExistingDirectory(parent, caption, startFolder);
  // Qt reports a cancelled dialog as an empty string.
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

void SystemDialogs::OpenDocument(const QString& path) {
  // fromLocalFile escapes characters such as # that would otherwise be read as URL syntax.
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace larkspan::ui
