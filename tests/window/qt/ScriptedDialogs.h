// Dialogs that a test answers ahead of time, recording what the window asked.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "window/qt/WindowDialogs.h"

namespace larkspan::testing {

class ScriptedDialogs : public ui::WindowDialogs {
 public:
  struct Record {
    QStringList
        calls;  // "ask: caption: text", "info: …", "error: …", "file: title | filter | start", …
    std::vector<std::filesystem::path> opened;
  };

  explicit ScriptedDialogs(Record& record) : record_(record) {}

  bool answerYes = true;
  std::optional<QString> chosenPath;
  // Runs while the question is open, as a person could act meanwhile.
  std::function<void()> whileAsking;

  bool AskYesNo(QWidget*, const QString& text, const QString& caption) override {
    record_.calls << QStringLiteral("ask: %1: %2").arg(caption, text);
    if (whileAsking) whileAsking();
    return answerYes;
  }
  void ShowInformation(QWidget*, const QString& text, const QString& caption) override {
    record_.calls << QStringLiteral("info: %1: %2").arg(caption, text);
  }
  void ShowError(QWidget*, const QString& text) override {
    record_.calls << QStringLiteral("error: ") + text;
  }
  std::optional<QString> ChooseFile(QWidget*, const QString& title, const QString& filter,
                                    const QString& startFolder) override {
    record_.calls << QStringLiteral("file: %1 | %2 | %3").arg(title, filter, startFolder);
    return chosenPath;
  }
  std::optional<QString> ChooseFolder(QWidget*, const QString& caption,
                                      const QString& startFolder) override {
    record_.calls << QStringLiteral("folder: %1 | %2").arg(caption, startFolder);
    return chosenPath;
  }
  // Whether opening a document works, as the system answers.
  bool opens = true;

  bool OpenDocument(const std::filesystem::path& path) override {
    record_.opened.push_back(path);
    return opens;
  }

 private:
  Record& record_;
};

}  // namespace larkspan::testing
