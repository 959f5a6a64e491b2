// The program's one window in Qt: it builds its controls from the form's layout table and
// forwards each event to the form's behaviour, which decides what happens.
#pragma once

#include <QWidget>
#include <memory>

#include "window/form/FormBehaviour.h"
#include "window/form/FormSettings.h"
#include "window/form/FormView.h"
#include "window/qt/WindowDialogs.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;

namespace larkspan::ui {

class TRzButtonEdit;
class TSpinEdit;

class TMainForm : public QWidget, private form::FormView, private form::FormDialogs {
  Q_OBJECT

 public:
  // `dialogs` answers the window's questions and dialogs, the system's by default; `settings`
  // keeps the inputs between starts, Qt's settings of the user by default.
  explicit TMainForm(std::unique_ptr<WindowDialogs> dialogs = nullptr,
                     std::unique_ptr<form::FormSettings> settings = nullptr,
                     QWidget* parent = nullptr);
  ~TMainForm() override;

  bool runInProgress() const { return behaviour_.runInProgress(); }

  TRzButtonEdit* EditEnvirDir;
  TRzButtonEdit* EditDropItemEffectList;
  TRzButtonEdit* EditDropEffectList;
  QRadioButton* RzRadioButtonDropPlugin;
  QRadioButton* RzRadioButtonDropESPlugin;
  TSpinEdit* SpinEdit1;
  QPushButton* RzButtonStart;
  QProgressBar* ProgressBar1;
  QListWidget* ListBoxTransform;
  QStatusBar* StatusBar1;
  QLabel* StatusPanel0;
  QLabel* StatusPanel1;
  QLabel* StatusPanel2;
  QCheckBox* CheckBoxBackup;
  QPushButton* RzButtonBackupFolder;
  QLabel* RzLabelBackupFolder;
  QPushButton* RzButtonOpenLog;
  QPushButton* RzButtonOpenFolder;
  QPushButton* RzButtonPreview;
  QPushButton* RzButtonRestore;
  QLabel* RzLabelPreview;
  QListWidget* ListBoxPreview;
  QPlainTextEdit* MemoDiff;
  // At the status bar's right end: the version and the licence.
  QToolButton* RzButtonAbout;
  QLabel* RzLabel3;  // the manual-fix list's heading
  QLabel* RzLabelSummary;

 public slots:
  void EditDropEffectListButtonClick();
  void EditDropItemEffectListButtonClick();
  void EditEnvirDirButtonClick();
  void RzButtonStartClick();
  void ListBoxTransformDblClick();
  void RzButtonPreviewClick();
  void RzButtonRestoreClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A folder or file dragged from a file manager: dropped anywhere on the window, the form's
  // behaviour decides which field it fills.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  // The panel beside the inputs: backup, preview, log and folder.
  void CreatePanelControls();
  void SetTabOrder();
  // Tab reaches the checked radio button of the group; the arrow keys move within it.
  void KeepCheckedRadioButtonInTabOrder();
  TRzButtonEdit* EditOf(form::FormEdit edit) const;

  // form::FormView
  core::ExactPathText EditText(form::FormEdit edit) const override;
  void SetEditText(form::FormEdit edit, const core::ExactPathText& text) override;
  bool EspLayoutChosen() const override;
  core::Utf8String OffsetText() const override;
  void ShowOffset(std::int32_t offset) override;
  void SetRunning(bool running) override;
  void SetStatus(core::Utf8View text) override;
  void SetStatusDetail(core::Utf8View text) override;
  void SetProgress(int position, int maximum) override;
  void TruncateList(std::size_t count) override;
  void AddListEntry(core::Utf8View text) override;
  std::optional<std::size_t> SelectedListEntry() const override;
  void ProcessPendingEvents() override;
  void CloseWindow() override;
  bool BackupChosen() const override;
  void ShowBackupPlace(core::Utf8View text) override;
  void SetStatusLog(core::Utf8View text) override;
  void SetActionAvailable(form::FormAction action, bool available) override;
  void ShowPreviewSummary(core::Utf8View text) override;
  void SetPreviewEntries(const std::vector<core::Utf8String>& entries) override;
  std::optional<std::size_t> SelectedPreviewEntry() const override;
  void SelectPreviewEntry(std::size_t index) override;
  void ShowDiff(const std::vector<core::DiffRow>& rows) override;
  void SetEspLayoutChosen(bool esp) override;
  bool HoldsPath(const core::ExactPathText& path) const override;
  void ShowVersion(core::Utf8View text) override;
  void SetListHeading(core::Utf8View text) override;
  void ShowSummary(core::Utf8View text) override;

  // form::FormDialogs, carried out by the Qt dialogs seam
  bool AskYesNo(core::Utf8View text, core::Utf8View caption) override;
  bool AskYesNoDefaultNo(core::Utf8View text, core::Utf8View caption) override;
  void ShowInformation(core::Utf8View text, core::Utf8View caption) override;
  void ShowError(core::Utf8View text) override;
  std::optional<std::filesystem::path> ChooseFile(
      core::Utf8View title, const std::filesystem::path& startFolder) override;
  std::optional<std::filesystem::path> ChooseFolder(
      core::Utf8View caption, const std::filesystem::path& startFolder) override;
  bool OpenDocument(const std::filesystem::path& path) override;

  std::unique_ptr<WindowDialogs> dialogs_;
  std::unique_ptr<form::FormSettings> settings_;
  form::FormBehaviour behaviour_;
};

}  // namespace larkspan::ui
