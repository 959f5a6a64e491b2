/*
 * Builds the conversion window and drives one run at a time from it. The start button's handler
 * gathers the fields into RunInputs and calls PerformConversionRun directly, so the handler stays
 * on the stack until the run ends. Clicks and close requests can arrive in the meantime, and
 * runInProgress_ tells their handlers so. A close during a run is only noted in closeRequested_;
 * the start handler carries it out after the run. Questions, file choices and error messages go
 * through dialogs_.
 */
#include "MainForm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <exception>

#include "ButtonEdit.h"
#include "QtPaths.h"
#include "SpinEdit.h"
#include "WindowDialogs.h"
#include "WindowHost.h"
#include "conversion/ConversionRun.h"
#include "conversion/LogFolder.h"
#include "conversion/OffsetText.h"

namespace larkspan::ui {

namespace {

constexpr int kClientWidth = 692;
constexpr int kClientHeight = 412;
const QString kPluginFileFilter = QStringLiteral("文本文件 (*.txt)");
constexpr const char* kStopQuestion =
    "转换正在进行，窗口将在转换结束后关闭。是否在当前文件完成后停止转换？";
constexpr const char* kStopCaption = "确认信息";

QFont PixelFont(const QString& family, int pixelHeight) {
  // Sized in pixels, not points, because the controls have fixed pixel rectangles that text scaled
  // with the screen's DPI could outgrow.
  QFont font(family);
  font.setPixelSize(pixelHeight);
  return font;
}

// Names the control and puts it at its place in the window.
template <typename Control>
Control* Place(Control* control, const char* name, QRect place) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(place);
  // Returned in its own type, so that a caller can create, place and store a control in one
  // expression.
  return control;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect place,
                  int pixelHeight, bool red) {
  auto* label = Place(new QLabel(text, parent), name, place);
  label->setFont(PixelFont(QStringLiteral("Comic Sans MS"), pixelHeight));
  if (red) label->setStyleSheet(QStringLiteral("color: red;"));
  return label;
}

TRzButtonEdit* MakeButtonEdit(QWidget* parent, const char* name, const QString& text, QRect place) {
  auto* edit = Place(new TRzButtonEdit(parent), name, place);
  edit->setFont(PixelFont(QStringLiteral("Tahoma"), 12));
  edit->setText(text);
  return edit;
}

}  // namespace

TMainForm::TMainForm(std::unique_ptr<WindowDialogs> dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<SystemDialogs>()) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Veyra 版本转换工具"));
  // The controls stand at absolute positions without a layout, so nothing would move or stretch if
  // the window changed size.
  setFixedSize(kClientWidth, kClientHeight);
  setFont(PixelFont(QStringLiteral("Tahoma"), 12));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  // This must come first: SetTabOrder, the host's arguments and FormCreate all use widget pointers
  // that have no value until it has run.
  CreateControls();
  SetTabOrder();
  host_ = std::make_unique<WindowHost>(*this, *dialogs_, *StatusPanel0, *ProgressBar1,
                                       *ListBoxTransform, stopRequested_);
  FormCreate();
}

// The shared state is released with the window; its records are owned by value.
TMainForm::~TMainForm() = default;

// Every widget made here has the window or one of its children as parent, so Qt deletes it with
// the window. The member pointers own nothing and must not be deleted.
void TMainForm::CreateControls() {
  MakeLabel(this, "RzLabel4", QStringLiteral("Envir 版本目录："), {39, 22, 91, 15}, 11, false);
  EditEnvirDir = MakeButtonEdit(this, "EditEnvirDir",
                                QStringLiteral("D:\\Xelserver\\Xel200\\Envir"), {138, 19, 525, 22});
  MakeLabel(this, "RzLabel2", QStringLiteral("光柱绑定特效文件："), {22, 50, 108, 15}, 11, false);
  EditDropItemEffectList = MakeButtonEdit(this, "EditDropItemEffectList",
                                          QStringLiteral("绑定特效文件.txt"), {138, 47, 525, 22});
  MakeLabel(this, "RzLabel1", QStringLiteral("光柱特效ID文件："), {32, 78, 98, 15}, 11, false);
  EditDropEffectList = MakeButtonEdit(this, "EditDropEffectList", QStringLiteral("特效ID文件.txt"),
                                      {138, 75, 525, 22});

  RzRadioButtonDropPlugin = Place(new QRadioButton(QStringLiteral("其他光柱插件"), this),
                                  "RzRadioButtonDropPlugin", {138, 106, 95, 19});
  // The two radio buttons exclude each other because they share a parent. A further pair placed
  // directly on the window would join the same group.
  RzRadioButtonDropPlugin->setChecked(true);
  RzRadioButtonDropESPlugin = Place(new QRadioButton(QStringLiteral("ESP光柱插件"), this),
                                    "RzRadioButtonDropESPlugin", {245, 106, 92, 19});

  MakeLabel(this, "RzLabel6", QStringLiteral("转换物品IDX +"), {359, 107, 83, 17}, 12, true);
  SpinEdit1 = Place(new TSpinEdit(this), "SpinEdit1", {448, 106, 81, 23});
  // The range goes before the value, since setValue bounds its argument by the range in force. A
  // new spin box allows 0 to 99 and would cut a larger default to 99.
  SpinEdit1->setRange(conversion::kMinIdOffset, conversion::kMaxIdOffset);
  SpinEdit1->setValue(conversion::kDefaultIdOffset);

  RzButtonStart = Place(new QPushButton(QStringLiteral("开始转换"), this), "RzButtonStart",
                        {544, 107, 119, 41});
  connect(RzButtonStart, &QPushButton::clicked, this, &TMainForm::RzButtonStartClick);

  MakeLabel(this, "RzLabel3", QStringLiteral("以下脚本需手动修改"), {22, 131, 108, 17}, 12, true);
  ProgressBar1 = Place(new QProgressBar(this), "ProgressBar1", {138, 135, 391, 13});
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  // A progress bar takes no focus by default; this lets it hold its place in the chain that
  // SetTabOrder builds.
  ProgressBar1->setFocusPolicy(Qt::TabFocus);

  ListBoxTransform = Place(new QListWidget(this), "ListBoxTransform", {22, 160, 639, 121});
  // The list measures one row and uses that size for all, which keeps a long list quick; it holds
  // only while the entries are equally high.
  ListBoxTransform->setUniformItemSizes(true);
  // A double-click anywhere on the list opens the selected entry, on an empty part of it too.
  ListBoxTransform->viewport()->installEventFilter(this);

  MakeLabel(
      this, "RzLabel5",
      QStringLiteral(
          "1、支持ESP、GK、盘古、绿盟插件和GOM新引擎的光柱配置转换，请指定文件\n"
          "2、读取Envir版本目录下 EffectImageList.txt WIL资源，转换Wil->Wzl，Pak->Jpk\n"
          "3、读取Envir版本目录下 Market_Def、Npc_def、QuestDiary 脚本命令ITEMSHOW，转换IDX+10000\n"
          "4、读取Envir版本目录下 Market_Def、Npc_def、QuestDiary "
          "脚本命令SOCKETABLEITEM，转换IDX+10000\n"
          "5、读取Envir版本目录下 QFunction-0.txt，脚本触发[@StdModeFuncX] [@DropItemX] "
          "[@PickUpItemX]，转换IDX+10000 "),
      {22, 301, 639, 75}, 11, true);

  // The bar fills the bottom edge: 393 + 19 is kClientHeight and 692 is kClientWidth, so a change
  // of the window's size must be made here too.
  StatusBar1 = Place(new QStatusBar(this), "StatusBar1", {0, 393, 692, 19});
  StatusBar1->setSizeGripEnabled(false);
  StatusPanel0 = new QLabel(StatusBar1);
  StatusPanel0->setFixedWidth(300);
  StatusPanel1 = new QLabel(StatusBar1);
  StatusPanel1->setFixedWidth(50);
  StatusBar1->addWidget(StatusPanel0);
  StatusBar1->addWidget(StatusPanel1);

  connect(EditDropEffectList, &TRzButtonEdit::buttonClicked, this,
          &TMainForm::EditDropEffectListButtonClick);
  connect(EditDropItemEffectList, &TRzButtonEdit::buttonClicked, this,
          &TMainForm::EditDropItemEffectListButtonClick);
  connect(EditEnvirDir, &TRzButtonEdit::buttonClicked, this, &TMainForm::EditEnvirDirButtonClick);
}

void TMainForm::SetTabOrder() {
  QWidget* order[] = {EditDropEffectList,
                      EditDropItemEffectList,
                      EditEnvirDir,
                      RzButtonStart,
                      ProgressBar1,
                      ListBoxTransform,
                      RzRadioButtonDropESPlugin,
                      RzRadioButtonDropPlugin,
                      SpinEdit1};
  // Each call puts the second widget right after the first, so the pairs must be linked from front
  // to back to form one chain.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TMainForm::FormCreate() {
  StatusPanel0->setText(QString::fromUtf8(conversion::kStatusIdle));
  try {
    // A log folder that cannot be created is reported, but the window still opens.
    conversion::CreateLogFolder();
  } catch (const std::exception& failure) {
    dialogs_->ShowError(this, QString::fromStdString(failure.what()));
  }
}

void TMainForm::ChoosePluginFile(TRzButtonEdit* edit, const QString& title) {
  // The dialog starts in the folder that EditEnvirDir names, whichever field is being filled.
  // Without a choice the field keeps its text.
  if (auto chosen = dialogs_->ChooseFile(this, title, kPluginFileFilter, EditEnvirDir->text())) {
    edit->setText(*chosen);
  }
}

void TMainForm::EditDropEffectListButtonClick() {
  ChoosePluginFile(EditDropEffectList, QStringLiteral("选择光柱特效ID文件"));
}

void TMainForm::EditDropItemEffectListButtonClick() {
  ChoosePluginFile(EditDropItemEffectList, QStringLiteral("选择光柱绑定特效文件"));
}

void TMainForm::EditEnvirDirButtonClick() {
  if (auto chosen =
          dialogs_->ChooseFolder(this, QStringLiteral("版本Envir目录"), EditEnvirDir->text())) {
    EditEnvirDir->setText(*chosen);
  }
}

void TMainForm::RzButtonStartClick() {
  // The run lets pending events run after each script, so a second click can arrive here.
  if (runInProgress_) return;
  runInProgress_ = true;
  RzButtonStart->setEnabled(false);
  // Makes the field parse the text it holds now, so that value() below returns a bounded number
  // for what the user sees.
  SpinEdit1->interpretText();

  conversion::RunInputs inputs;
  inputs.envirPath = PathFromQString(EditEnvirDir->text());
  inputs.effectFile = PathFromQString(EditDropEffectList->text());
  inputs.bindingFile = PathFromQString(EditDropItemEffectList->text());
  inputs.pluginKind = RzRadioButtonDropESPlugin->isChecked() ? conversion::PluginKind::Esp
                                                             : conversion::PluginKind::Other;
  inputs.idOffset = SpinEdit1->value();
  conversion::RunResult result;
  // Reset for each run, so that an earlier answer to the stop question does not carry over.
  stopRequested_ = false;
  try {
    result = conversion::PerformConversionRun(inputs, state_, *host_);
  } catch (const std::exception& failure) {
    // An exception becomes a Failed result, so that both kinds of failure share the message below
    // and the button and runInProgress_ are still restored.
    result.outcome = conversion::RunOutcome::Failed;
    result.error = failure.what();
  }
  if (result.outcome == conversion::RunOutcome::Failed) {
    dialogs_->ShowError(this, QString::fromStdString(result.error));
  }

  RzButtonStart->setEnabled(true);
  runInProgress_ = false;
  // Carries out a close that closeEvent put off. runInProgress_ must be false by now, or
  // closeEvent would refuse this one as well.
  if (closeRequested_) close();
}

void TMainForm::ListBoxTransformDblClick() {
  QList<QListWidgetItem*> selected = ListBoxTransform->selectedItems();
  if (selected.isEmpty()) return;
  // The path comes from the data stored with the entry, not from its visible text.
  dialogs_->OpenDocument(
      selected.constFirst()->data(kScriptPathRole).value<std::filesystem::path>());
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // Mouse events of a scrolling list go to its viewport, so that is the object to compare with.
  // The event is then passed on, and the list still handles the click itself.
  if (watched == ListBoxTransform->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    ListBoxTransformDblClick();
  }
  return QWidget::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Closing during a run waits for its end, since the run uses the window's shared state; the
  // user may have the run stop after the file in hand.
  if (runInProgress_) {
    event->ignore();
    if (closeRequested_) return;
    // Set before the question, whose dialog handles events while it is open: another close request
    // then returns above instead of asking again.
    closeRequested_ = true;
    // Yes asks for a stop and No lets the run go on; the window closes after the run in both
    // cases.
    stopRequested_ =
        dialogs_->AskYesNo(this, QString::fromUtf8(kStopQuestion), QString::fromUtf8(kStopCaption));
    return;
  }
  event->accept();
}

}  // namespace larkspan::ui
