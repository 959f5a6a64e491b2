/*
 * Puts the window's questions to the user in modal Qt dialogs and hands documents to the desktop's
 * opener. Each dialog call returns once the user has closed the dialog, and a cancelled choice
 * comes back as nothing. A document's path is first turned into a file URL that keeps its bytes.
 */
#include "window/qt/WindowDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "core/encoding/PathText.h"

namespace larkspan::ui {

bool SystemDialogs::AskYesNo(QWidget* parent, const QString& text, const QString& caption) {
  // Closing the box with Escape counts as No, so it gives false.
  return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::Yes) == QMessageBox::Yes;
}

bool SystemDialogs::AskYesNoDefaultNo(QWidget* parent, const QString& text,
                                      const QString& caption) {
  return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void SystemDialogs::ShowInformation(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox::information(parent, caption, text, QMessageBox::Ok);
}

void SystemDialogs::ShowError(QWidget* parent, const QString& text) {
  // The caller passes no caption, so the parent's title stands in; without a parent it stays
  // empty.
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
  // The empty check protects constFirst(), which needs at least one element.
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

bool SystemDialogs::OpenDocument(const std::filesystem::path& path) {
  // True means that the request was handed over, not that the document was shown.
  return QDesktopServices::openUrl(UrlFromPath(path));
}

QUrl UrlFromPath(const std::filesystem::path& path) {
  // Percent-encoded name units: a byte that is no UTF-8 stays encoded in the URL, so the
  // opener receives the name's own bytes.
  const std::string bytes = core::ExactTextFromPath(path).bytes();
  // The slash is exempt so that it still separates folders: "/a b/#1" becomes "/a%20b/%231", where
  // a bare "#" would start a fragment.
  QByteArray encoded = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))
                           .toPercentEncoding(QByteArrayLiteral("/"));
  // The path must be absolute: its leading slash ends the empty host part, while the first folder
  // of a relative path would be read as the host.
  return QUrl::fromEncoded(QByteArrayLiteral("file://") + encoded, QUrl::StrictMode);
}

}  // namespace larkspan::ui
