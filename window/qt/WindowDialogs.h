// The dialogs and the shell that the window uses, behind one seam so that tests answer them
// instead of a person.
#pragma once

#include <QString>
#include <QUrl>
#include <filesystem>
#include <optional>

class QWidget;

namespace larkspan::ui {

class WindowDialogs {
 public:
  virtual ~WindowDialogs() = default;

  // A question with Yes and No; Yes is the default button.
  virtual bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) = 0;
  // The same with No as the default button. A seam that does not tell defaults apart answers
  // it as any question.
  virtual bool AskYesNoDefaultNo(QWidget* parent, const QString& text, const QString& caption) {
    return AskYesNo(parent, text, caption);
  }
  virtual void ShowInformation(QWidget* parent, const QString& text, const QString& caption) = 0;
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // A file to open: the chosen file's full path, or nothing when cancelled.
  virtual std::optional<QString> ChooseFile(QWidget* parent, const QString& title,
                                            const QString& filter, const QString& startFolder) = 0;
  virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& caption,
                                              const QString& startFolder) = 0;
  // Opens the file with the system's program for its kind; false when the system could not.
  virtual bool OpenDocument(const std::filesystem::path& path) = 0;
};

// The platform's own dialogs and shell.
class SystemDialogs : public WindowDialogs {
 public:
  bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) override;
  bool AskYesNoDefaultNo(QWidget* parent, const QString& text, const QString& caption) override;
  void ShowInformation(QWidget* parent, const QString& text, const QString& caption) override;
  void ShowError(QWidget* parent, const QString& text) override;
  std::optional<QString> ChooseFile(QWidget* parent, const QString& title, const QString& filter,
                                    const QString& startFolder) override;
  std::optional<QString> ChooseFolder(QWidget* parent, const QString& caption,
                                      const QString& startFolder) override;
  bool OpenDocument(const std::filesystem::path& path) override;
};

// A file URL that names exactly the file's name bytes, also those that are not UTF-8.
QUrl UrlFromPath(const std::filesystem::path& path);

}  // namespace larkspan::ui
