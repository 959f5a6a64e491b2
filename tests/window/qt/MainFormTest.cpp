/*
 * Drives the real main window inside the test process: it sets fields, clicks buttons and sends Qt
 * events, then checks the files on disk, the texts shown and the dialogs requested. Each fixture
 * test gets a form built over scripted dialogs and a settings file in a temporary folder that is
 * also the working directory, so relative paths and logs land there. Questions, messages and
 * opened files collect in one record that outlives the form, and a callback made while a question
 * is open lets a test act in the middle of a run. A click on the start button returns when the run
 * is over, so results are checked right after it. Some runs are compared with the command-line
 * tool, started as a child process on a second copy of the examples.
 */
#include "window/qt/MainForm.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <cstdlib>
#include <utility>

#include "support/TempDir.h"
#include "tests/window/qt/ScriptedDialogs.h"
#include "window/qt/ButtonEdit.h"
#include "window/qt/QtFormSettings.h"
#include "window/qt/QtPaths.h"
#include "window/qt/SpinEdit.h"
#include "window/qt/WindowDialogs.h"

namespace larkspan::ui {
namespace {

namespace fs = std::filesystem;
using testing::DescribeTree;
using testing::ReadBytes;
using testing::ScriptedDialogs;
using testing::TempDir;
using testing::WriteBytes;

// The members are declared in the order they depend on each other and are destroyed in reverse:
// the form goes before the record its dialogs write to, and the working directory is given back
// before the temporary folder goes.
class MainFormTest : public ::testing::Test {
 protected:
  // The form takes ownership of the dialogs, so the plain pointer is taken before the move. It is
  // valid as long as this form lives; a test that replaces the form must not use it afterwards.
  MainFormTest() {
    auto scripted = std::make_unique<ScriptedDialogs>(record);
    dialogs = scripted.get();
    form = std::make_unique<TMainForm>(std::move(scripted), Settings());
  }
  // The test's own settings file, never the user's.
  std::unique_ptr<QtFormSettings> Settings() const {
    // Each call opens the same ini file anew, so a second form built in one test reads what the
    // first one stored.
    return std::make_unique<QtFormSettings>(
        std::make_unique<QSettings>(QStringFromPath(work / "settings.ini"), QSettings::IniFormat));
  }
  ~MainFormTest() override { form.reset(); }

  fs::path CopyOfExamples(const std::string& name) {
    // A run rewrites its tree, so tests work on a copy and leave the shared examples as they are.
    // Without the recursive option the subfolders would be left out.
    fs::copy(LARKSPAN_EXAMPLES_DIR, work / name, fs::copy_options::recursive);
    return work / name;
  }
  QString Status() const { return form->StatusPanel0->text(); }
  // As the tests set the window: the ESP layout, offset 20000.
  static void ConvertWithCliAsTheWindowIsSet(const fs::path& tree) {
    // The tool starts inside the tree, so the relative paths of its arguments resolve there, while
    // its own path has to hold from any folder. --yes answers its questions, as nobody is there to
    // do so. The single quotes let the tree's path hold spaces.
    std::string command =
        "cd '" + tree.string() +
        "' && '" LARKSPAN_CLI_PATH
        "' --envir Envir --effects Plugin/特效ID文件.txt --bindings Plugin/绑定特效文件.txt --esp "
        "--offset 20000 --yes >/dev/null 2>&1";
    int status = std::system(command.c_str());
    // std::system gives a wait status and not an exit code, hence the two macros. A fatal
    // assertion leaves just this helper, so the calling test goes on to its own comparisons.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  TempDir work;
  testing::WorkingDirectory inWork{work.path()};
  ScriptedDialogs::Record record;
  // Not owned: the form holds the object, and this pointer is for changing the scripted answers
  // during a test.
  ScriptedDialogs* dialogs;
  std::unique_ptr<TMainForm> form;
};

// One row of the layout table. The geometry is x, y, width and height within the parent widget; an
// empty text stands for a control that TextOf cannot read.
struct ControlPlace {
  const char* name;
  QRect geometry;
  QString text;
};

// qobject_cast gives null for another class, so the first match decides. The spin box, the list
// and the progress bar match none and give an empty string, which is why their rows have no text
// even where the control shows a value.
QString TextOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  return {};
}

TEST_F(MainFormTest, HasTheControlsOfTheLayoutTable) {
  form->show();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Veyra 版本转换工具"));
  EXPECT_EQ(form->size(), QSize(1192, 412));
  // Equal minimum and maximum sizes are what keep the user from resizing the window, which the
  // fixed coordinates below rely on.
  EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed size";
  const ControlPlace places[] = {
      {"RzLabel4", {39, 22, 91, 15}, QStringLiteral("Envir 版本目录：")},
      {"EditEnvirDir", {138, 19, 525, 22}, QStringLiteral("D:\\Xelserver\\Xel200\\Envir")},
      {"RzLabel2", {22, 50, 108, 15}, QStringLiteral("光柱绑定特效文件：")},
      {"EditDropItemEffectList", {138, 47, 525, 22}, QStringLiteral("绑定特效文件.txt")},
      {"RzLabel1", {32, 78, 98, 15}, QStringLiteral("光柱特效ID文件：")},
      {"EditDropEffectList", {138, 75, 525, 22}, QStringLiteral("特效ID文件.txt")},
      {"RzRadioButtonDropPlugin", {138, 106, 95, 19}, QStringLiteral("其他光柱插件")},
      {"RzRadioButtonDropESPlugin", {245, 106, 92, 19}, QStringLiteral("ESP光柱插件")},
      {"RzLabel6", {359, 107, 83, 17}, QStringLiteral("转换物品IDX +")},
      {"SpinEdit1", {448, 106, 81, 23}, {}},
      {"RzButtonStart", {544, 107, 119, 41}, QStringLiteral("开始转换")},
      {"RzLabel3", {22, 131, 170, 17}, QStringLiteral("以下脚本需手动修改")},
      {"ProgressBar1", {196, 135, 333, 13}, {}},
      {"ListBoxTransform", {22, 160, 639, 121}, {}},
      {"RzLabelSummary", {22, 283, 639, 16}, {}},
      {"StatusBar1", {0, 393, 1192, 19}, {}},
  };
  for (const ControlPlace& place : places) {
    // Controls are looked up by object name at any depth, so renaming one breaks this test even if
    // it looks the same. The fatal check comes before the pointer is used.
    auto* widget = form->findChild<QWidget*>(QString::fromLatin1(place.name));
    ASSERT_NE(widget, nullptr) << place.name;
    EXPECT_EQ(widget->geometry(), place.geometry) << place.name;
    EXPECT_EQ(TextOf(widget), place.text) << place.name;
  }
  auto* help = form->findChild<QLabel*>(QStringLiteral("RzLabel5"));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->geometry(), QRect(22, 301, 639, 75));
  QStringList lines = help->text().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0],
            QStringLiteral("1、支持ESP、GK、盘古、绿盟插件和GOM新引擎的光柱配置转换，请指定文件"));
  EXPECT_EQ(
      lines[4],
      QStringLiteral("5、读取Envir版本目录下 QFunction-0.txt，脚本触发[@StdModeFuncX] [@DropItemX] "
                     "[@PickUpItemX]，转换IDX+10000 "));
  // The colour is read from the palette's text role, so a red set by other means, such as a style
  // sheet, need not show up here.
  for (const char* red : {"RzLabel3", "RzLabel5", "RzLabel6"}) {
    EXPECT_EQ(
        form->findChild<QLabel*>(QString::fromLatin1(red))->palette().color(QPalette::WindowText),
        Qt::red)
        << red;
  }
  EXPECT_EQ(form->EditEnvirDir->button()->width(), TRzButtonEdit::kButtonWidth);
  EXPECT_EQ(form->StatusPanel0->width(), 460);
  EXPECT_EQ(form->StatusPanel1->width(), 50);
  EXPECT_TRUE(form->StatusPanel1->text().isEmpty());
}

// The order differs from the one on screen: it starts at the lowest of the three path fields and
// works upwards, and the ESP radio button comes before the one to its left.
TEST_F(MainFormTest, TabsThroughTheControlsInTheirOrder) {
  QList<QWidget*> expected = {form->EditDropEffectList,
                              form->EditDropItemEffectList,
                              form->EditEnvirDir,
                              form->RzButtonStart,
                              form->ProgressBar1,
                              form->ListBoxTransform,
                              form->RzRadioButtonDropESPlugin,
                              form->RzRadioButtonDropPlugin,
                              form->SpinEdit1};
  QList<QWidget*> order;
  QWidget* widget = form->EditDropEffectList;
  // The focus chain is a ring through all widgets of the window, including inner ones such as the
  // browse buttons, so everything that is not expected is skipped. The loop tests at its end
  // because the start widget is also the stop mark and has to be counted once.
  do {
    if (expected.contains(widget) && !order.contains(widget)) order << widget;
    widget = widget->nextInFocusChain();
  } while (widget != form->EditDropEffectList);
  EXPECT_EQ(order, expected);
}

TEST_F(MainFormTest, StartsIdleWithItsDefaultsAndTheLogFolder) {
  EXPECT_EQ(Status(), QStringLiteral("空闲中"));
  // Building the form is enough to create the log folder, below the working directory; no run has
  // happened yet.
  EXPECT_TRUE(fs::is_directory(work / "Logs"));
  EXPECT_TRUE(form->RzRadioButtonDropPlugin->isChecked());
  EXPECT_FALSE(form->RzRadioButtonDropESPlugin->isChecked());
  EXPECT_EQ(form->SpinEdit1->minimum(), 0);
  EXPECT_EQ(form->SpinEdit1->maximum(), 1000000);
  EXPECT_EQ(form->SpinEdit1->value(), 10000);
  EXPECT_EQ(form->ProgressBar1->maximum(), 100);
  EXPECT_EQ(form->ListBoxTransform->count(), 0);
}

// Two equal copies go through the two programs with the same settings. Offset 20000 and the ESP
// layout both differ from the window's defaults, so a field that was ignored would show up as a
// difference between the trees.
TEST_F(MainFormTest, AFullRunConvertsTheExamplesAsTheCommandLineToolDoes) {
  fs::path byWindow = CopyOfExamples("window");
  fs::path byCli = CopyOfExamples("cli");
  form->EditEnvirDir->setText(QString::fromStdString((byWindow / "Envir").string()));
  form->EditDropEffectList->setText(
      QString::fromStdString((byWindow / "Plugin" / "特效ID文件.txt").string()));
  form->EditDropItemEffectList->setText(
      QString::fromStdString((byWindow / "Plugin" / "绑定特效文件.txt").string()));
  form->RzRadioButtonDropESPlugin->setChecked(true);
  form->SpinEdit1->setValue(20000);
  form->RzButtonStart->click();

  ConvertWithCliAsTheWindowIsSet(byCli);

  // Just the Envir folders are compared, because the window's run leaves its backup beside Envir,
  // under a name that begins with "Envir-备份-".
  EXPECT_EQ(DescribeTree(byWindow / "Envir"), DescribeTree(byCli / "Envir"));
  // Guards the comparison above: two runs that changed nothing would also agree with each other.
  EXPECT_NE(DescribeTree(byWindow / "Envir"),
            DescribeTree(fs::path(LARKSPAN_EXAMPLES_DIR) / "Envir"));
  EXPECT_EQ(Status(), QStringLiteral("完成"));
  // After a run the bar is back at its idle state, 0 of 100, and does not stay full.
  EXPECT_EQ(form->ProgressBar1->value(), 0);
  EXPECT_EQ(form->ProgressBar1->maximum(), 100);
  ASSERT_EQ(form->ListBoxTransform->count(), 3);
  EXPECT_EQ(form->ListBoxTransform->item(0)->text(),
            QString::fromStdString((byWindow / "Envir" / "Market_Def" / "杂货店-3.txt").string()));
  EXPECT_EQ(form->RzLabel3->text(), QStringLiteral("以下脚本需手动修改 (3)"));
  // The text is compared up to the start of the backup folder's name, since the rest of that name
  // is not known in advance.
  const QString summary =
      QStringLiteral("完成：转换 5 个脚本，3 个需手动修改，光柱特效 2 个文件，备份在 '") +
      QString::fromStdString((byWindow / "Envir-备份-").string());
  EXPECT_TRUE(form->RzLabelSummary->text().startsWith(summary))
      << form->RzLabelSummary->text().toStdString();
  EXPECT_EQ(form->RzLabelSummary->toolTip(), form->RzLabelSummary->text());
  // The run opens one file by itself at its end, its log.
  ASSERT_EQ(record.opened.size(), 1u);
  EXPECT_EQ(record.opened[0].parent_path(), work / "Logs");
  // One question covers the whole run and names the backup folder. Another question, such as one
  // about a plug-in file that was not found, would raise this count.
  ASSERT_EQ(record.calls.size(), 1);
  EXPECT_TRUE(
      record.calls[0].startsWith(QStringLiteral("ask: 确认信息: 转换前将把要改变的文件备份到 '") +
                                 QString::fromStdString((byWindow / "Envir-备份-").string())))
      << record.calls[0].toStdString();
  EXPECT_TRUE(form->RzButtonStart->isEnabled());
}

// What an operator does from the window alone: look at what a run would change, convert with
// the backup the window keeps by default, and undo that conversion.
TEST_F(MainFormTest, PreviewConvertWithTheBackupAndRestoreByteForByte) {
  fs::path examples = CopyOfExamples("examples");
  // The whole folder as one string, taken before the first click; the preview and the restore are
  // both measured against it.
  const std::string pristine = DescribeTree(examples / "Envir");
  form->EditEnvirDir->setText(QString::fromStdString((examples / "Envir").string()));
  form->EditDropEffectList->setText(
      QString::fromStdString((examples / "Plugin" / "特效ID文件.txt").string()));
  form->EditDropItemEffectList->setText(
      QString::fromStdString((examples / "Plugin" / "绑定特效文件.txt").string()));
  EXPECT_TRUE(form->CheckBoxBackup->isChecked()) << "the backup is on by default";
  EXPECT_FALSE(form->RzButtonOpenLog->isEnabled());

  form->RzButtonPreview->click();
  EXPECT_EQ(DescribeTree(examples / "Envir"), pristine) << "a preview writes nothing";
  // A preview needs no confirmation, so the record must still be empty. This also lets the count
  // after the real run below be exactly 1.
  EXPECT_TRUE(record.calls.isEmpty()) << record.calls.join(QLatin1Char('\n')).toStdString();
  // The 8 entries are the same files the restore counts at the end: 6 put back and 2 deleted
  // because the run had created them.
  ASSERT_EQ(form->ListBoxPreview->count(), 8);
  EXPECT_TRUE(form->RzLabelPreview->text().startsWith(QStringLiteral("将有 8 个文件改变")));
  // The entry is found by its full text, with two spaces between its parts, so a change in that
  // format fails here and not further down.
  const QList<QListWidgetItem*> trigger = form->ListBoxPreview->findItems(
      QStringLiteral("替换  Market_Def/QFunction-0.txt  -6 +6"), Qt::MatchExactly);
  ASSERT_EQ(trigger.size(), 1);
  form->ListBoxPreview->setCurrentItem(trigger[0]);
  EXPECT_TRUE(form->MemoDiff->toPlainText().startsWith(
      QStringLiteral("--- a/Market_Def/QFunction-0.txt\n+++ b/Market_Def/QFunction-0.txt\n@@")))
      << form->MemoDiff->toPlainText().toStdString();
  bool removedInRed = false;
  for (QTextBlock block = form->MemoDiff->document()->begin(); block.isValid();
       block = block.next()) {
    // The file header "---" also starts with a minus and is left out, as it is no removed line.
    // The flag is overwritten at each removed line, so the last one decides. A line that starts
    // with a minus has text, so its first fragment exists.
    if (block.text().startsWith(QLatin1Char('-')) && !block.text().startsWith("---")) {
      removedInRed =
          block.begin().fragment().charFormat().foreground().color() == QColor::fromRgb(0xB00000);
    }
  }
  EXPECT_TRUE(removedInRed);

  form->RzButtonStart->click();
  ASSERT_EQ(record.calls.size(), 1);
  EXPECT_NE(DescribeTree(examples / "Envir"), pristine);
  EXPECT_TRUE(form->StatusPanel2->text().startsWith(QStringLiteral("日志：'")));
  EXPECT_TRUE(form->StatusPanel2->text().contains(QStringLiteral("  备份：'")));
  ASSERT_TRUE(form->RzButtonOpenLog->isEnabled());
  // The run has already opened its log, so the record is emptied to count just what the two
  // buttons open, in the order of the clicks.
  record.opened.clear();
  form->RzButtonOpenLog->click();
  form->RzButtonOpenFolder->click();
  ASSERT_EQ(record.opened.size(), 2u);
  EXPECT_EQ(record.opened[0].parent_path(), work / "Logs");
  EXPECT_EQ(record.opened[1], examples / "Envir");

  // Restoring takes no path here: the window finds the backup of its last run from the Envir field
  // alone.
  form->RzButtonRestore->click();
  EXPECT_EQ(DescribeTree(examples / "Envir"), pristine) << "还原 undoes the run";
  EXPECT_TRUE(Status().startsWith(QStringLiteral("已还原 6 个，已删除 2 个")))
      << Status().toStdString();
}

// The plug-in fields keep their default names, which exist nowhere in this working folder, yet the
// run goes on with the scripts. The tool is then given the Envir folder and no backup path, so it
// must find the backup through what the window's run left behind.
TEST_F(MainFormTest, TheCommandLineRestoresAWindowRunFromTheBackupItsRecordNames) {
  fs::path examples = CopyOfExamples("examples");
  const std::string pristine = DescribeTree(examples / "Envir");
  form->EditEnvirDir->setText(QString::fromStdString((examples / "Envir").string()));
  form->RzButtonStart->click();
  // Fatal, because a run that had changed nothing would make the restore below look successful.
  ASSERT_NE(DescribeTree(examples / "Envir"), pristine);
  std::string command = "'" LARKSPAN_CLI_PATH "' --restore --envir '" +
                        (examples / "Envir").string() + "' >/dev/null 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(DescribeTree(examples / "Envir"), pristine);
}

TEST_F(MainFormTest, ADeclinedRunChangesNothing) {
  fs::path examples = CopyOfExamples("examples");
  // The snapshot takes in the whole examples folder and not just Envir, so a backup made before
  // the question was answered would be noticed too.
  std::string before = DescribeTree(examples);
  form->EditEnvirDir->setText(QString::fromStdString((examples / "Envir").string()));
  dialogs->answerYes = false;
  form->RzButtonStart->click();
  EXPECT_EQ(DescribeTree(examples), before);
  EXPECT_EQ(Status(), QStringLiteral("空闲中"));
}

TEST_F(MainFormTest, AMissingEnvirDirectoryIsToldInAnInformationBox) {
  // A relative path, looked up in the test's own empty folder.
  form->EditEnvirDir->setText(QStringLiteral("nowhere"));
  form->RzButtonStart->click();
  EXPECT_EQ(record.calls.last(),
            QStringLiteral("info: 提示信息: 版本Envir目录不存在！\n'nowhere'"));
}

TEST_F(MainFormTest, AFailedRunShowsItsMessageInAnErrorBox) {
  // The directory exists, so the check for a missing Envir passes, and the run fails later when it
  // opens the trigger script that is not there.
  fs::create_directories(work / "Envir" / "Market_Def");
  form->EditEnvirDir->setText(QStringLiteral("Envir"));
  form->RzButtonStart->click();
  ASSERT_TRUE(record.calls.last().startsWith(QStringLiteral("error: 无法打开文件 '")))
      << record.calls.last().toStdString();
  EXPECT_TRUE(record.calls.last().contains(QStringLiteral("QFunction-0.txt")));
  EXPECT_EQ(Status(), QStringLiteral("转换失败"));
  EXPECT_TRUE(form->RzButtonStart->isEnabled());
}

TEST_F(MainFormTest, ASecondClickOrACloseDuringARunWaitsForItsEnd) {
  // With the default offset of 10000 the 1 becomes 10001, and the rewritten file ends its line
  // with CR LF. Both show that the run really finished.
  WriteBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt", "[@DropItem1]\n");
  // The plug-in files of the default names, so that no question is asked about their step.
  WriteBytes(work / "特效ID文件.txt", "");
  WriteBytes(work / "绑定特效文件.txt", "");
  form->EditEnvirDir->setText(QStringLiteral("Envir"));
  form->show();
  bool acted = false;
  dialogs->whileAsking = [&] {
    // The close asks a question of its own, which calls this function again from within. The first
    // call sets the flag and goes on; the nested one finds it set and returns, which ends the
    // recursion.
    if (std::exchange(acted, true)) return;
    EXPECT_FALSE(form->RzButtonStart->isEnabled());
    // A disabled button ignores click(), so the handler is called directly to show that it refuses
    // a second run by itself.
    form->RzButtonStartClick();
    dialogs->answerYes = false;  // do not stop the run
    form->close();
    // The no was meant for the question of the close alone; the answer goes back to yes so that
    // the questions after it let the run go on.
    dialogs->answerYes = true;
    EXPECT_TRUE(form->isVisible());
  };
  form->CheckBoxBackup->setChecked(false);  // the question of a run without a backup
  form->RzButtonStart->click();
  // The list is compared whole: a second run would add its own question, and a close repeated at
  // the end of the run must not ask again.
  EXPECT_EQ(record.calls.filter(QStringLiteral("ask:")),
            QStringList({QStringLiteral("ask: 确认信息: 转换前请确认是否备份好脚本？"),
                         QStringLiteral("ask: 确认信息: 转换正在进行，窗口将在转换结束后关闭。"
                                        "是否在当前文件完成后停止转换？")}))
      << "no second run; the close asks once";
  EXPECT_EQ(ReadBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt"), "[@DropItem10001]\r\n");
  EXPECT_FALSE(form->isVisible()) << "the close waited for the run and then happened";
}

// Here the answer stays yes for both questions: the run is confirmed, and the close made while
// that question was open has asked for a stop. The run therefore ends before its first script is
// touched, and the line keeps its plain line feed.
TEST_F(MainFormTest, ACloseDuringARunCanStopItAfterTheFileInHand) {
  WriteBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt", "[@DropItem1]\n");
  form->EditEnvirDir->setText(QStringLiteral("Envir"));
  form->show();
  bool acted = false;
  dialogs->whileAsking = [&] {
    // The same guard as in the test before: without it the question of the close would trigger
    // another close without end.
    if (!std::exchange(acted, true)) form->close();
  };
  form->RzButtonStart->click();
  EXPECT_EQ(ReadBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt"), "[@DropItem1]\n")
      << "stopped before the first file";
  EXPECT_TRUE(record.calls.filter(QStringLiteral("error:")).isEmpty())
      << "a stopped run is no failure";
  ASSERT_EQ(record.opened.size(), 1u) << "the log of the stopped run is shown";
  // The log must say where the run stopped, so that a tree left unconverted can be explained
  // afterwards.
  EXPECT_NE(ReadBytes(record.opened[0]).find("stopped before the script step"), std::string::npos);
  EXPECT_FALSE(form->isVisible());
}

// The rows share one field and depend on their order: the empty text and "--" expect 3 because the
// row before them left 3 there. Numbers beyond the range go to the nearer bound by their sign,
// even where they have too many digits for a 64-bit integer.
TEST_F(MainFormTest, TheOffsetFieldTakesWhatIsTypedAndReadsItAsAWholeNumberInBounds) {
  QLineEdit* edit = form->SpinEdit1->findChild<QLineEdit*>();
  const std::pair<QString, int> cases[] = {
      {QStringLiteral("250"), 250},
      {QStringLiteral("+7"), 7},
      {QStringLiteral("010000"), 10000},  // decimal, never octal
      {QStringLiteral("2000000"), 1000000},
      {QStringLiteral("99999999999999999999"), 1000000},
      {QStringLiteral("-5"), 0},
      {QStringLiteral("-99999999999999999999"), 0},
      {QStringLiteral("２００００"), 20000},  // full-width digits from an input method
      {QStringLiteral("＋３"), 3},
      // Text that is no number is no offset 0: the field keeps the value it showed before.
      {QStringLiteral(""), 3},
      {QStringLiteral("--"), 3},
  };
  for (const auto& [typed, value] : cases) {
    edit->clear();
    // insert() checks the result with the line edit's validator, as typing does, whereas setText()
    // would put the text in unchecked.
    edit->insert(typed);
    // Makes the spin box read its text now, as it would on Enter or when it loses the focus.
    form->SpinEdit1->interpretText();
    EXPECT_EQ(form->SpinEdit1->value(), value) << typed.toStdString();
  }
  for (QString refused : {QStringLiteral("12a"), QStringLiteral("1.5"), QStringLiteral("1,5"),
                          QStringLiteral("0x10"), QStringLiteral("١٢")}) {
    edit->clear();
    // The insert is taken or refused as a whole, so "12a" does not leave "12" behind. Arabic-Indic
    // digits are refused although full-width ones are taken.
    edit->insert(refused);
    EXPECT_EQ(edit->text(), QStringLiteral("")) << refused.toStdString() << " is not taken";
  }
}

TEST_F(MainFormTest, DoubleClickOpensTheSelectedScriptOnlyByItsRealPath) {
  // A run lists a script in a GBK-named folder (甲, BC D7), which no display text can name.
  fs::path envir = work / "Envir";
  // An empty trigger script is enough for the run to get past the step that would otherwise fail
  // on a missing file.
  WriteBytes(envir / "Market_Def" / "QFunction-0.txt", "");
  fs::path script = envir / "Npc_def" / "\xBC\xD7" / "a.txt";
  WriteBytes(script, "<ItemShow:x:a>\n");
  form->EditEnvirDir->setText(QString::fromStdString(envir.string()));
  form->RzButtonStart->click();
  ASSERT_EQ(form->ListBoxTransform->count(), 1);
  EXPECT_EQ(form->ListBoxTransform->item(0)->text(),
            QString::fromStdString(envir.string()) + QStringLiteral("/Npc_def/甲/a.txt"));
  // Drops the log that the run opened, so that just the double-clicks count from here on.
  record.opened.clear();

  form->show();
  QWidget* viewport = form->ListBoxTransform->viewport();
  // A point near the lower edge, below the single entry. The double-click therefore hits no item,
  // and what opens depends on the selection alone.
  QPoint emptyPart(viewport->width() / 2, viewport->height() - 5);
  form->ListBoxTransform->setCurrentRow(0);
  // setCurrentRow also selects the row; clearing the selection leaves a row that is current but
  // not selected.
  form->ListBoxTransform->clearSelection();
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, emptyPart);
  EXPECT_TRUE(record.opened.empty()) << "a current row that is not selected opens nothing";
  form->ListBoxTransform->item(0)->setSelected(true);
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, emptyPart);
  // The opened path has the bytes BC D7 as they are on disk. The text shown in the list holds 甲
  // instead, which encodes to other bytes and would name a folder that does not exist.
  EXPECT_EQ(record.opened, std::vector<fs::path>{script});
}

// The URL is built from the path's bytes, each one outside the plain set written as a percent
// code: BC D7 stays %BC%D7, while the same character in UTF-8 gives %E7%94%B2. Bytes that are not
// UTF-8 would be lost on the way through a QString.
TEST(UrlFromPath, NamesTheFileByItsOwnBytes) {
  EXPECT_EQ(UrlFromPath("/srv/Envir/Npc_def/a b.txt").toEncoded(),
            QByteArrayLiteral("file:///srv/Envir/Npc_def/a%20b.txt"));
  EXPECT_EQ(UrlFromPath("/srv/\xBC\xD7/a.txt").toEncoded(),
            QByteArrayLiteral("file:///srv/%BC%D7/a.txt"));
  EXPECT_EQ(UrlFromPath("/srv/甲/a.txt").toEncoded(),
            QByteArrayLiteral("file:///srv/%E7%94%B2/a.txt"));
  EXPECT_EQ(UrlFromPath("/srv/b\nc.txt").toEncoded(), QByteArrayLiteral("file:///srv/b%0Ac.txt"));
}

TEST_F(MainFormTest, BrowsingStartsInTheEnvirFolderAndACancelChangesNothing) {
  fs::create_directories(work / "Envir");
  const QString envir = QStringFromPath(work / "Envir");
  form->EditEnvirDir->setText(envir);
  fs::create_directories(work / "plugin");
  const QString plugin = QStringFromPath(work / "plugin");
  // What the next dialog returns; a reset value stands for a cancel. The file need not exist,
  // since the field takes the path as it comes.
  dialogs->chosenPath = plugin + QStringLiteral("/effects.txt");
  form->EditDropEffectList->button()->click();
  // The record holds the kind of dialog, its title, its filter and its start folder. The effect
  // field still held a bare file name, so the start falls back to the Envir folder.
  EXPECT_EQ(record.calls.last(),
            QStringLiteral("file: 选择光柱特效ID文件 | 文本文件 (*.txt) | ") + envir);
  EXPECT_EQ(form->EditDropEffectList->text(), plugin + QStringLiteral("/effects.txt"));

  // The binding file's browse starts where the effect file was chosen.
  dialogs->chosenPath.reset();
  form->EditDropItemEffectList->button()->click();
  EXPECT_EQ(record.calls.last(),
            QStringLiteral("file: 选择光柱绑定特效文件 | 文本文件 (*.txt) | ") + plugin);
  EXPECT_EQ(form->EditDropItemEffectList->text(), QStringLiteral("绑定特效文件.txt"));

  // The default path, which is no local path here, starts the dialog at the nearest folder
  // that exists, never in its file-name box.
  form->EditEnvirDir->setText(QStringLiteral("D:\\Xelserver\\Xel200\\Envir"));
  dialogs->chosenPath = QStringLiteral("/srv/other/Envir");
  form->EditEnvirDir->button()->click();
  // On this system the default text is one relative name with backslashes in it, so the nearest
  // folder that exists is the working directory.
  EXPECT_EQ(record.calls.last(),
            QStringLiteral("folder: 版本Envir目录 | ") + QStringFromPath(work.path()));
  EXPECT_EQ(form->EditEnvirDir->text(), QStringLiteral("/srv/other/Envir"));
}

// Closed, started again on its settings, and converting with one click what was chosen.
TEST_F(MainFormTest, ARestartedWindowConvertsTheTreeChosenBeforeWithNoTyping) {
  fs::path byWindow = CopyOfExamples("window");
  fs::path byCli = CopyOfExamples("cli");
  form->EditEnvirDir->setText(QStringFromPath(byWindow / "Envir"));
  form->EditDropEffectList->setText(QStringFromPath(byWindow / "Plugin" / "特效ID文件.txt"));
  form->EditDropItemEffectList->setText(QStringFromPath(byWindow / "Plugin" / "绑定特效文件.txt"));
  form->RzRadioButtonDropESPlugin->setChecked(true);
  form->SpinEdit1->setValue(20000);
  // The values have to be stored by now: the second form below is built and reads them before the
  // assignment destroys the first.
  EXPECT_TRUE(form->close());

  auto scripted = std::make_unique<ScriptedDialogs>(record);
  form = std::make_unique<TMainForm>(std::move(scripted), Settings());
  // These fields are filled by the constructor alone. The plug-in paths are not read back here,
  // but the comparison with the tool's tree depends on them.
  EXPECT_EQ(form->EditEnvirDir->text(), QStringFromPath(byWindow / "Envir"));
  EXPECT_TRUE(form->RzRadioButtonDropESPlugin->isChecked());
  EXPECT_EQ(form->SpinEdit1->value(), 20000);
  form->RzButtonStart->click();

  ConvertWithCliAsTheWindowIsSet(byCli);
  EXPECT_EQ(DescribeTree(byWindow / "Envir"), DescribeTree(byCli / "Envir"));
}

TEST_F(MainFormTest, QtSettingsKeepEveryPathExactly) {
  QtFormSettings kept(
      std::make_unique<QSettings>(QStringFromPath(work / "kept.ini"), QSettings::IniFormat));
  const core::ExactPathText chinese("/srv/光柱/特效ID文件.txt");
  // Besides its bytes that are not UTF-8, this path has a space, an equals sign, a semicolon and a
  // backslash, which carry meaning in an ini file.
  const core::ExactPathText gbk("/srv/\xBC\xD7/a b=c;\\d.txt");  // 甲 in GBK bytes
  kept.SavePath("EnvirDir", chinese);
  kept.SavePath("DropEffectList", gbk);
  kept.SaveText("IdOffset", core::Utf8View("20000"));
  QtFormSettings again(
      std::make_unique<QSettings>(QStringFromPath(work / "kept.ini"), QSettings::IniFormat));
  EXPECT_EQ(again.LoadPath("EnvirDir"), chinese);
  EXPECT_EQ(again.LoadPath("DropEffectList"), gbk);
  EXPECT_EQ(again.LoadText("IdOffset"), core::Utf8String("20000"));
  // A key that was not saved gives no value, which differs from an empty path.
  EXPECT_EQ(again.LoadPath("DropItemEffectList"), std::nullopt);

  // A Qt field holds no name that is no UTF-8: the window shows its default instead.
  form.reset();
  // The form is gone before its file is changed, so it can no longer write its own values over
  // these. Clearing through QSettings also empties what Qt shares between objects on the same
  // file, before the copy replaces it on disk.
  QSettings(QStringFromPath(work / "settings.ini"), QSettings::IniFormat).clear();
  kept.SavePath("EnvirDir", gbk);
  fs::copy_file(work / "kept.ini", work / "settings.ini", fs::copy_options::overwrite_existing);
  form = std::make_unique<TMainForm>(std::make_unique<ScriptedDialogs>(record), Settings());
  EXPECT_EQ(form->EditEnvirDir->text(), QStringLiteral("D:\\Xelserver\\Xel200\\Envir"));
  EXPECT_EQ(form->EditDropEffectList->text(), QStringLiteral("特效ID文件.txt"));
  // The offset from the same file is still taken, so one unusable path does not throw away the
  // other settings.
  EXPECT_EQ(form->SpinEdit1->value(), 20000);
}

// xdotool sends no drag and drop: the drop goes to the window's handler as Qt delivers it.
TEST_F(MainFormTest, AFolderOrFileDroppedOnTheWindowFillsItsField) {
  fs::path examples = CopyOfExamples("server");
  WriteBytes(work / "mine.txt", "");
  // Sends the two events in the order of a real drag: a window that does not accept the enter
  // event would get no drop. The events just point to the data, which may live on the stack
  // because sendEvent returns after the handler has run.
  auto drop = [this](const std::vector<fs::path>& paths, QPoint at) {
    QMimeData data;
    QList<QUrl> urls;
    for (const fs::path& path : paths) urls << QUrl::fromLocalFile(QStringFromPath(path));
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &dropped);
  };
  form->show();
  // Two paths in one drop each find their own field. The point lies outside the three path fields,
  // so nothing but the folder and the file name can decide.
  drop({examples, examples / "Plugin" / "绑定特效文件.txt"}, QPoint(20, 300));
  EXPECT_EQ(form->EditEnvirDir->text(), QStringFromPath(examples / "Envir"));
  EXPECT_EQ(form->EditDropItemEffectList->text(),
            QStringFromPath(examples / "Plugin" / "绑定特效文件.txt"));
  const QRect effects = form->EditDropEffectList->geometry();
  // This name tells nothing, so the pointer has to: the centre of the field is 400,85, within its
  // rows 75 to 96.
  drop({work / "mine.txt"}, effects.center());
  EXPECT_EQ(form->EditDropEffectList->text(), QStringFromPath(work / "mine.txt"));
  // Qt offers a drop to the child under the pointer first, so a field that accepted drops would
  // take it before the window's own handler.
  EXPECT_FALSE(form->EditEnvirDir->acceptDrops()) << "the window, not the field, takes a drop";
}

// A name from the tree or a chosen folder may read as markup: every label shows it as it is.
TEST_F(MainFormTest, ANameThatReadsAsMarkupIsShownAsItIs) {
  const fs::path tree = CopyOfExamples("<br>tree");
  form->EditEnvirDir->setText(QStringFromPath(tree / "Envir"));
  form->EditDropEffectList->setText(QStringFromPath(tree / "Plugin" / "特效ID文件.txt"));
  form->EditDropItemEffectList->setText(QStringFromPath(tree / "Plugin" / "绑定特效文件.txt"));
  form->SpinEdit1->setValue(20000);
  form->RzButtonStart->click();
  // Fatal, since a label without the name in it would pass the height check below and prove
  // nothing.
  ASSERT_TRUE(form->RzLabelSummary->text().contains(QStringLiteral("<br>tree")))
      << form->RzLabelSummary->text().toStdString();
  for (QLabel* label : {form->RzLabelSummary, form->StatusPanel2}) {
    SCOPED_TRACE(label->text().toStdString());
    // A QLabel left to guess the format would read the tag as rich text and grow to a second line;
    // as plain text it stays below the height of two lines.
    EXPECT_LT(label->sizeHint().height(), 2 * label->fontMetrics().lineSpacing())
        << "the break in the name is not a line break";
  }
}

TEST_F(MainFormTest, TheVersionIsInTheStatusBarsTooltipAndBehindTheAboutButton) {
  // The version is matched up to its first dot, so a later number in the same series does not
  // break the test.
  EXPECT_TRUE(form->StatusBar1->toolTip().startsWith(QStringLiteral("Larkspan 0.")))
      << form->StatusBar1->toolTip().toStdString();
  EXPECT_TRUE(form->StatusBar1->toolTip().contains(QStringLiteral("MIT License")));
  EXPECT_EQ(form->RzButtonAbout->text(), QStringLiteral("关于"));
  form->RzButtonAbout->click();
  ASSERT_EQ(record.calls.size(), 1);
  // The box shows the tooltip's own text, so the two places cannot tell different versions.
  EXPECT_EQ(record.calls[0], QStringLiteral("info: 关于: ") + form->StatusBar1->toolTip());
}

}  // namespace
}  // namespace larkspan::ui

namespace larkspan::ui {
namespace {

// The box is not shown: its button texts come from the translator already installed when the
// buttons are made. Just the start is compared, because Qt may add a shortcut letter after the
// word.
TEST(QtTranslations, QtsOwnDialogButtonsReadChinese) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("确认信息"), QStringLiteral("?"),
                  QMessageBox::Yes | QMessageBox::No);
  EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")))
      << box.button(QMessageBox::Yes)->text().toStdString();
  EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
}

TEST_F(MainFormTest, TheKeyboardReachesEveryCommand) {
  form->show();
  QApplication::setActiveWindow(form.get());
  // Focus moves to a widget only in an active window, and the system may activate it late, so the
  // test waits before it relies on focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

  // F4 and Alt+Down on an edit press its browse button, as its tooltip says.
  form->EditDropEffectList->setFocus();
  QTest::keyClick(form->EditDropEffectList, Qt::Key_F4);
  EXPECT_TRUE(record.calls.last().startsWith(QStringLiteral("file: 选择光柱特效ID文件")));
  QTest::keyClick(form->EditEnvirDir, Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(record.calls.last().startsWith(QStringLiteral("folder: 版本Envir目录")));
  EXPECT_TRUE(form->EditEnvirDir->toolTip().contains(QStringLiteral("F4")));

  // Tab from the list reaches the checked radio button of the group, then the offset.
  form->ListBoxTransform->setFocus();
  // Qt stops at one button of an exclusive group, the checked one. With the other button checked
  // the same key must therefore reach the other widget, as the second half shows.
  QTest::keyClick(form->ListBoxTransform, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form->RzRadioButtonDropPlugin);
  form->RzRadioButtonDropESPlugin->setChecked(true);
  form->ListBoxTransform->setFocus();
  QTest::keyClick(form->ListBoxTransform, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form->RzRadioButtonDropESPlugin);

  // Enter on the focused start button starts a run; during it the browse buttons are inert.
  bool browseInert = false;
  dialogs->whileAsking = [&] {
    // Read while the question is open, as the buttons are enabled again once the click returns.
    // The F4 sent here must open no dialog either, which the count of calls below confirms.
    browseInert = !form->EditEnvirDir->button()->isEnabled() &&
                  !form->EditDropEffectList->button()->isEnabled() &&
                  !form->EditDropItemEffectList->button()->isEnabled();
    QTest::keyClick(form->EditEnvirDir, Qt::Key_F4);
  };
  // The question is answered with no, so the run ends there and the question is the one thing it
  // leaves in the record.
  dialogs->answerYes = false;
  form->CheckBoxBackup->setChecked(false);  // the question a run without a backup asks first
  form->RzButtonStart->setFocus();
  // The two browse dialogs from above are still in the record and would spoil the count.
  record.calls.clear();
  QTest::keyClick(form->RzButtonStart, Qt::Key_Return);
  ASSERT_EQ(record.calls.size(), 1) << "the question, and no dialog from F4 during the run";
  EXPECT_TRUE(record.calls.last().startsWith(QStringLiteral("ask: 确认信息")));
  EXPECT_TRUE(browseInert);
  EXPECT_TRUE(form->EditEnvirDir->button()->isEnabled());
}

TEST_F(MainFormTest, EnterOpensAListEntryShownWithTheEndOfItsPathAndAllOfItInATooltip) {
  fs::path envir = work / "Envir";
  WriteBytes(envir / "Market_Def" / "QFunction-0.txt", "");
  // A folder name of 120 letters makes the path too wide for the list, so it has to be shortened
  // on screen; eliding in the middle keeps the file name visible.
  fs::path script = envir / "QuestDiary" / std::string(120, 'd') / "a.txt";
  WriteBytes(script, "<ItemShow:x:a>\n");
  form->EditEnvirDir->setText(QStringFromPath(envir));
  form->RzButtonStart->click();
  ASSERT_EQ(form->ListBoxTransform->count(), 1);
  EXPECT_EQ(form->ListBoxTransform->textElideMode(), Qt::ElideMiddle);
  EXPECT_EQ(form->ListBoxTransform->item(0)->toolTip(), QStringFromPath(script));

  record.opened.clear();
  form->ListBoxTransform->setCurrentRow(0);
  QTest::keyClick(form->ListBoxTransform, Qt::Key_Return);
  EXPECT_EQ(record.opened, std::vector<fs::path>{script});

  // One the system cannot open is told, with its path.
  dialogs->opens = false;
  // Key_Enter is the key on the number pad and Key_Return the main one; Qt reports them apart, so
  // both are tried.
  QTest::keyClick(form->ListBoxTransform, Qt::Key_Enter);
  EXPECT_EQ(record.calls.last(), QStringLiteral("info: 提示信息: 无法打开脚本文件：\n'") +
                                     QStringFromPath(script) + "'");
}

TEST_F(MainFormTest, AnEditWithALongPathShowsItsEndWithoutTheFocusAndAllOfItWithIt) {
  form->show();
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  const QString longPath =
      QStringLiteral("/srv/") + QString(200, QLatin1Char('x')) + QStringLiteral("/Envir");
  // The path has 211 characters, far more than a field 525 pixels wide can show.
  form->EditEnvirDir->setText(longPath);
  form->RzButtonStart->setFocus();
  const QString shown = form->EditEnvirDir->ShownText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("/srv/"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("/Envir"))) << shown.toStdString();
  // U+2026 is the ellipsis character that stands for the part left out.
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(form->EditEnvirDir->toolTip().startsWith(longPath + QStringLiteral("\n")));
  // Shortening touches the display alone: text(), which is read for a run and for the settings,
  // keeps the full path.
  EXPECT_EQ(form->EditEnvirDir->text(), longPath);

  form->EditEnvirDir->setFocus();
  EXPECT_EQ(form->EditEnvirDir->ShownText(), longPath);
  // A short text shows whole without the focus too.
  form->RzButtonStart->setFocus();
  EXPECT_EQ(form->EditDropEffectList->ShownText(), QStringLiteral("特效ID文件.txt"));
}

TEST_F(MainFormTest, FocusShowsOnlyOnControlsThatTakeIt) {
  // The progress bar has a place in the tab order tested above and still takes no focus, so Tab
  // passes over it.
  EXPECT_EQ(form->ProgressBar1->focusPolicy(), Qt::NoFocus);
  for (QWidget* control : form->findChildren<QWidget*>()) {
    if (qobject_cast<QLabel*>(control) != nullptr) {
      EXPECT_EQ(control->focusPolicy(), Qt::NoFocus) << control->objectName().toStdString();
    }
  }
  // The labels' face, missing here, gives way to one with the Chinese texts, never a
  // script face that the system would substitute.
  auto* help = form->findChild<QLabel*>(QStringLiteral("RzLabel5"));
  ASSERT_NE(help, nullptr);
  const QString family = help->font().family();
  if (!QFontDatabase::hasFamily(QStringLiteral("Comic Sans MS"))) {
    EXPECT_NE(family, QStringLiteral("Comic Sans MS"));
    // QFont::family() gives the name that was asked for and not the substitute the system drew
    // with, so a name found in the database shows that the form itself chose a face that exists.
    // Where the first choice is installed, nothing is checked.
    EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString();
  }
}

}  // namespace
}  // namespace larkspan::ui
