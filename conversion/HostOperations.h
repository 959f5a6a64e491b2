// What a conversion run needs of its front end: the window, or the terminal.
#pragma once

#include <filesystem>
#include <string>

namespace larkspan::conversion {

// Texts are UTF-8. All calls come from the thread that performs the run.
class HostOperations {
 public:
  virtual ~HostOperations() = default;

  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
  virtual void ShowInformation(const std::string& text, const std::string& caption) = 0;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetProgress(int position, int maximum) = 0;
  virtual void ClearManualFixList() = 0;
  virtual void AddManualFixEntry(const std::filesystem::path& script) = 0;
  // Lets the front end handle what is pending (repaints, clicks) during a long step.
  virtual void ProcessPendingEvents() = 0;
  // Opens a document with the system's program for its kind.
  virtual void OpenDocument(const std::filesystem::path& document) = 0;
  // Whether the user asked the run to stop (an interrupt, or closing the window). The run
  // asks between files, finishes the file in hand and ends as interrupted.
  virtual bool StopRequested() = 0;
};

}  // namespace larkspan::conversion
