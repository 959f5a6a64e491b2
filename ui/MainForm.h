// The program's one window: the inputs of a conversion run, its start button, status and
// progress, and the list of scripts that need a manual fix.
#pragma once

#include <QWidget>
#include <memory>

#include "WindowDialogs.h"
#include "conversion/SharedState.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace larkspan::ui {

class TRzButtonEdit;
class TSpinEdit;
class WindowHost;

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  // `dialogs` answers the window's questions and dialogs; the system's by default.
  explicit TMainForm(std::unique_ptr<WindowDialogs> dialogs = nullptr, QWidget* parent = nullptr);
  ~TMainForm() override;

  bool runInProgress() const { return runInProgress_; }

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

 public slots:
  void EditDropEffectListButtonClick();
  void EditDropItemEffectListButtonClick();
  void EditEnvirDirButtonClick();
  void RzButtonStartClick();
  void ListBoxTransformDblClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void SetTabOrder();
  void FormCreate();
  void ChoosePluginFile(TRzButtonEdit* edit, const QString& title);

  std::unique_ptr<WindowDialogs> dialogs_;
  std::unique_ptr<WindowHost> host_;
  conversion::SharedState state_;
  bool runInProgress_ = false;
  bool closeRequested_ = false;
  bool stopRequested_ = false;
};

}  // namespace larkspan::ui
