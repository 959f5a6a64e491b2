// The conversion run's host operations, carried out by the main window.
#pragma once

#include <QMetaType>
#include <filesystem>

#include "conversion/HostOperations.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QWidget;

// A manual-fix entry's real path, kept beside the text it shows.
Q_DECLARE_METATYPE(std::filesystem::path)

namespace larkspan::ui {

class WindowDialogs;

inline constexpr int kScriptPathRole = Qt::UserRole;

class WindowHost : public conversion::HostOperations {
 public:
  // The run stops once `stopRequested` is set (the window was closed during the run).
  WindowHost(QWidget& window, WindowDialogs& dialogs, QLabel& statusPanel, QProgressBar& progress,
             QListWidget& manualFixList, const bool& stopRequested);

  bool AskYesNo(const std::string& text, const std::string& caption) override;
  void ShowInformation(const std::string& text, const std::string& caption) override;
  void SetStatus(const std::string& text) override;
  void SetProgress(int position, int maximum) override;
  void ClearManualFixList() override;
  void AddManualFixEntry(const std::filesystem::path& script) override;
  void ProcessPendingEvents() override;
  void OpenDocument(const std::filesystem::path& document) override;
  bool StopRequested() override;

 private:
  QWidget& window_;
  WindowDialogs& dialogs_;
  QLabel& statusPanel_;
  QProgressBar& progress_;
  QListWidget& manualFixList_;
  const bool& stopRequested_;
};

}  // namespace larkspan::ui
