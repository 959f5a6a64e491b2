/*
 * Carries a conversion run's requests to Qt widgets and dialogs, turning UTF-8 std::string text
 * into QString on the way. The object owns none of what it works on: it keeps the references given
 * to the constructor, so the window, its widgets and the stop flag must outlive it.
 */
#include "WindowHost.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

#include "QtPaths.h"
#include "WindowDialogs.h"

namespace larkspan::ui {

// The flag is kept by reference, so a value the window sets later is what StopRequested returns.
WindowHost::WindowHost(QWidget& window, WindowDialogs& dialogs, QLabel& statusPanel,
                       QProgressBar& progress, QListWidget& manualFixList,
                       const bool& stopRequested)
    : window_(window),
      dialogs_(dialogs),
      statusPanel_(statusPanel),
      progress_(progress),
      manualFixList_(manualFixList),
      stopRequested_(stopRequested) {}

bool WindowHost::AskYesNo(const std::string& text, const std::string& caption) {
  return dialogs_.AskYesNo(&window_, QString::fromStdString(text), QString::fromStdString(caption));
}

void WindowHost::ShowInformation(const std::string& text, const std::string& caption) {
  dialogs_.ShowInformation(&window_, QString::fromStdString(text), QString::fromStdString(caption));
}

void WindowHost::SetStatus(const std::string& text) {
  statusPanel_.setText(QString::fromStdString(text));
  // setText only schedules a paint, which waits for the event loop; repaint draws the text at
  // once.
  statusPanel_.repaint();
}

void WindowHost::SetProgress(int position, int maximum) {
  // The maximum goes first because QProgressBar ignores a value outside its range: after 10 of 10,
  // setting 15 before raising the maximum to 20 would leave the bar at 10.
  progress_.setMaximum(maximum);
  progress_.setValue(position);
}

void WindowHost::ClearManualFixList() {
  manualFixList_.clear();
}

void WindowHost::AddManualFixEntry(const std::filesystem::path& script) {
  // The entry shows the path as people read it and keeps the real path for opening.
  auto* entry = new QListWidgetItem(QStringFromPath(script));
  entry->setData(kScriptPathRole, QVariant::fromValue(script));
  // The list takes ownership of the entry and deletes it when cleared.
  manualFixList_.addItem(entry);
}

void WindowHost::ProcessPendingEvents() {
  QCoreApplication::processEvents();
}

void WindowHost::OpenDocument(const std::filesystem::path& document) {
  dialogs_.OpenDocument(document);
}

bool WindowHost::StopRequested() {
  return stopRequested_;
}

}  // namespace larkspan::ui
