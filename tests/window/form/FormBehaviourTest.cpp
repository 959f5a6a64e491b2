// The main window's behaviour against a fake view: what each handler does, on any toolkit.
#include "window/form/FormBehaviour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"
#include "core/run/EnvirDir.h"
#include "core/run/ProductVersion.h"
#include "support/ScriptedFileCalls.h"
#include "support/SystemFacts.h"
#include "support/TempDir.h"
#include "support/UserLogFolder.h"
#include "window/form/FormLayout.h"

namespace larkspan::form {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Copies the bytes into a string of its own, so that what the fake view records outlasts the text
// the behaviour passed in.
std::string Bytes(core::Utf8View text) {
  return std::string(text.bytes());
}

// A view and its dialogs that record what the behaviour does and answer as a test says.
class FakeView : public FormView, public FormDialogs {
 public:
  // The two plug-in names are relative, and the working directory is the test's own folder, which
  // holds no such files. A run that leaves these fields alone therefore meets the question about a
  // missing plug-in file.
  std::map<FormEdit, std::string> edits = {{FormEdit::EnvirDir, "D:\\Xelserver\\Xel200\\Envir"},
                                           {FormEdit::DropEffectList, "特效ID文件.txt"},
                                           {FormEdit::DropItemEffectList, "绑定特效文件.txt"}};
  bool esp = false;
  std::string offsetText = "10000";
  std::vector<std::string> list;
  std::optional<std::size_t> selected;
  std::string status;
  std::string statusDetail;
  std::vector<std::string> calls;  // dialogs and state changes, in order
  std::vector<fs::path> opened;
  // Three answers for three kinds of question: this one for AskYesNo, the next for the dialog that
  // has No as its default, the third for a missing plug-in file. As they stand, a first run goes
  // through, while a question about an earlier run is answered No.
  bool answerYes = true;
  bool answerYesByDefaultNo = false;
  bool convertWithoutDropEffects = true;
  std::vector<std::string> withoutDropEffectsQuestions;
  std::optional<fs::path> chosen;
  std::function<void()> whileAsking;
  // Plays the user during a run. The behaviour calls ProcessPendingEvents in the middle of its
  // work, so whatever a test puts here re-enters the behaviour while the run is still on the
  // stack.
  std::function<void()> onPendingEvents;
  bool running = false;
  bool closed = false;
  bool opens = true;
  int truncations = 0;  // how often entries were taken off the list
  // Off unless a test checks it, so that the other tests see the window's question of old.
  bool backup = false;
  std::string backupPlace;
  std::string statusLog;
  std::map<FormAction, bool> available;
  std::string previewSummary;
  std::vector<std::string> previewEntries;
  std::optional<std::size_t> previewSelected;
  std::vector<std::pair<core::DiffRow::Kind, std::string>> diff;
  std::string version;
  bool holdsEveryPath = true;
  std::string listHeading = "以下脚本需手动修改";
  std::string summary;
  std::vector<std::string> statuses;  // every status shown, in order

  core::ExactPathText EditText(FormEdit edit) const override {
    // `at` throws for a field that is not in the map, so a test that assigns the whole map has to
    // name each field the behaviour reads.
    return core::ExactPathText(edits.at(edit));
  }
  void SetEditText(FormEdit edit, const core::ExactPathText& text) override {
    edits[edit] = text.bytes();
  }
  bool EspLayoutChosen() const override { return esp; }
  core::Utf8String OffsetText() const override { return core::Utf8String(offsetText); }
  void ShowOffset(std::int32_t offset) override { offsetText = std::to_string(offset); }
  void SetRunning(bool value) override {
    running = value;
    // Goes into the same list as the dialogs, which lets a test check whether a question came
    // before or after the window was marked as running.
    calls.push_back(value ? "running" : "idle");
  }
  void SetStatus(core::Utf8View text) override {
    status = Bytes(text);
    statuses.push_back(status);
  }
  void SetStatusDetail(core::Utf8View text) override { statusDetail = Bytes(text); }
  // Progress is dropped; the tests follow a run by its status texts.
  void SetProgress(int, int) override {}
  void TruncateList(std::size_t count) override {
    // Counts only a call that really shortens the list. With two entries, a count of 2 or more
    // changes nothing and adds nothing to `truncations`, which is what the test of the list that
    // must not blink relies on.
    if (list.size() > count) {
      list.resize(count);
      ++truncations;
    }
  }
  void AddListEntry(core::Utf8View text) override { list.push_back(Bytes(text)); }
  std::optional<std::size_t> SelectedListEntry() const override { return selected; }
  void ProcessPendingEvents() override {
    if (onPendingEvents) onPendingEvents();
  }
  void CloseWindow() override { closed = true; }
  bool BackupChosen() const override { return backup; }
  void ShowBackupPlace(core::Utf8View text) override { backupPlace = Bytes(text); }
  void SetStatusLog(core::Utf8View text) override { statusLog = Bytes(text); }
  void SetActionAvailable(FormAction action, bool value) override { available[action] = value; }
  void ShowPreviewSummary(core::Utf8View text) override { previewSummary = Bytes(text); }
  void SetPreviewEntries(const std::vector<core::Utf8String>& entries) override {
    previewEntries.clear();
    for (const core::Utf8String& entry : entries) previewEntries.push_back(entry.bytes());
    // New entries drop the old selection, as a refilled list box would. A test that then finds an
    // entry selected knows that the behaviour selected it.
    previewSelected.reset();
  }
  std::optional<std::size_t> SelectedPreviewEntry() const override { return previewSelected; }
  void SelectPreviewEntry(std::size_t index) override { previewSelected = index; }
  void ShowDiff(const std::vector<core::DiffRow>& rows) override {
    diff.clear();
    for (const core::DiffRow& row : rows) diff.push_back({row.kind, row.text.bytes()});
  }
  void SetEspLayoutChosen(bool value) override { esp = value; }
  bool HoldsPath(const core::ExactPathText& path) const override {
    // With `holdsEveryPath` off, a path with the byte BC in it is refused, which is the first byte
    // of 甲 in GBK. "/srv/\xBC\xD7/effects.txt" is then turned down, while a path of plain ASCII
    // names is still accepted.
    return holdsEveryPath || path.bytes().find('\xBC') == std::string::npos;
  }
  void ShowVersion(core::Utf8View text) override { version = Bytes(text); }

  void SetListHeading(core::Utf8View text) override { listHeading = Bytes(text); }
  void ShowSummary(core::Utf8View text) override { summary = Bytes(text); }

  bool AskYesNo(core::Utf8View text, core::Utf8View caption) override {
    // The prefix tells which dialog was used: "ask" here, "ask, No by default" below. Tests
    // compare caption and text as well, so a question sent through the wrong dialog fails them.
    calls.push_back("ask: " + Bytes(caption) + ": " + Bytes(text));
    if (whileAsking) whileAsking();
    return answerYes;
  }
  bool AskYesNoDefaultNo(core::Utf8View text, core::Utf8View caption) override {
    // Most tests run with the default plug-in names, which name no file: whether to go on
    // without the light-pillar step is kept apart, answered by `convertWithoutDropEffects`.
    if (text.bytes().starts_with("找不到光柱插件文件 ")) {
      // Kept out of `calls`, so that fixed positions such as calls[2] mean the same question
      // whether or not the test supplied plug-in files.
      withoutDropEffectsQuestions.push_back(Bytes(caption) + ": " + Bytes(text));
      return convertWithoutDropEffects;
    }
    calls.push_back("ask, No by default: " + Bytes(caption) + ": " + Bytes(text));
    return answerYesByDefaultNo;
  }
  void ShowInformation(core::Utf8View text, core::Utf8View caption) override {
    calls.push_back("info: " + Bytes(caption) + ": " + Bytes(text));
  }
  void ShowError(core::Utf8View text) override { calls.push_back("error: " + Bytes(text)); }
  std::optional<fs::path> ChooseFile(core::Utf8View title, const fs::path& start) override {
    // The start folder follows the bar, so a test can check where browsing begins. `chosen`
    // answers this dialog and the folder dialog alike; when it is empty, the user has cancelled.
    calls.push_back("file: " + Bytes(title) + " | " + start.string());
    return chosen;
  }
  std::optional<fs::path> ChooseFolder(core::Utf8View caption, const fs::path& start) override {
    calls.push_back("folder: " + Bytes(caption) + " | " + start.string());
    return chosen;
  }
  bool OpenDocument(const fs::path& path) override {
    // Recorded before the answer and whatever the answer is, so a test with `opens` off can still
    // tell which document was asked for.
    opened.push_back(path);
    return opens;
  }
};

// Every test starts with a fresh folder as its working directory and a behaviour that has already
// been through FormCreate. The view is shared between the test and the behaviour: a test sets
// fields and answers on it, calls a handler, then reads what was recorded. File calls go through
// `files`, where a test can inject an error.
class FormBehaviourTest : public ::testing::Test {
 protected:
  // The members are complete by the time this body runs, so the process is already in the test's
  // folder and the log folder is made there.
  FormBehaviourTest() { behaviour.FormCreate(); }

  // An Envir directory whose trigger file has one label and one script holds an index that
  // cannot be converted, in a folder named in GBK (甲, BC D7).
  // 甲: in GBK where names are bytes, as unpacked from a Windows archive; on Windows, whose
  // names are UTF-16, the character itself.
  static fs::path ScriptFolderName() {
#ifdef _WIN32
    return fs::path(u8"甲");
#else
    return fs::path("\xBC\xD7");
#endif
  }

  // Builds the tree most tests convert and returns its path. With offset 10000 the label 1 becomes
  // 10001 and its LF becomes CR LF. The x in a.txt is no number to raise, so that script ends up
  // in the manual-fix list. The trigger file is also counted among the scripts, which is why a run
  // on this tree counts to 2.
  fs::path MakeEnvir() {
    fs::path envir = work / "Envir";
    WriteBytes(envir / "Market_Def" / "QFunction-0.txt", "[@DropItem1]\n");
    WriteBytes(envir / "Npc_def" / ScriptFolderName() / "a.txt", "<ItemShow:x:a>\n");
    // Fills the field of the fixture's own view only. A test that drives another view has to set
    // that view's field from the path returned.
    view.edits[FormEdit::EnvirDir] = envir.string();
    return envir;
  }

  // The first time the run lets events run, the user closes the window and answers Yes: the
  // run stops after the file in hand. `asked` tells whether that happened.
  void CloseWithYesAtFirstEvents(bool& asked) {
    asked = false;
    // The callback keeps a reference to `asked`, so the caller's variable has to live as long as
    // the callback may run.
    view.onPendingEvents = [this, &asked] {
      // `exchange` sets the flag and returns its former value: the first turn passes with false,
      // each later one leaves here, so the window is closed once however often the run lets events
      // in.
      if (std::exchange(asked, true)) return;
      view.answerYes = true;
      // False means that the window must stay for now. The behaviour closes it itself through
      // CloseWindow when the run has ended.
      EXPECT_FALSE(behaviour.CloseRequested());
    };
  }

  TempDir work;
  // Declared after `work` and before the behaviour. The process enters the folder before anything
  // is made in it, and as members are destroyed in reverse order, it leaves the folder before
  // `work` deletes it.
  testing::WorkingDirectory inWork{work.path()};
  testing::ScriptedFileCalls files;
  FakeView view;
  // The view is passed twice because FakeView is both the window and its dialogs. Both are
  // declared above, so they outlive the behaviour that refers to them.
  FormBehaviour behaviour{view, view, files};
};

TEST_F(FormBehaviourTest, StartsIdleAndMakesTheLogFolder) {
  EXPECT_EQ(view.status, "空闲中");
  EXPECT_TRUE(fs::is_directory(work / "Logs"));
}

// Once told in English, and without the folder's path; every run then failed.
TEST_F(FormBehaviourTest, ALogFolderThatCannotBeMadeIsToldInChineseWithItsPath) {
  fs::remove_all(work / "Logs");
  // An empty file takes the folder's name. That makes creating the folder fail even for root,
  // which taking away permissions would not do.
  WriteBytes(work / "Logs", "");
  const std::string workingLogs = (work / "Logs").string();
  // Set before FormCreate runs, since the behaviour falls back to the user's log folder as it
  // starts. Without this the test would write into the real one.
  testing::UserLogFolderBase userLogs(work / "state");
  FakeView other;
  // A behaviour of its own, because the fixture's had already made its log folder before the test
  // took that folder away.
  FormBehaviour starting{other, other, files};
  starting.FormCreate();
  ASSERT_EQ(other.calls.size(), 1u);
  const std::string& notice = other.calls[0];
  // The start and the end are checked apart: between them stands the system's own reason, whose
  // wording differs from one system to another.
  EXPECT_TRUE(notice.starts_with("info: 提示信息: 无法在工作目录中创建日志文件夹 '" + workingLogs +
                                 "'：\n无法创建文件夹 '" + workingLogs + "'："))
      << notice;
  EXPECT_TRUE(notice.ends_with("\n转换日志将写入：'" + userLogs.logs().string() + "'")) << notice;
  EXPECT_EQ(other.status, "空闲中");

  // The runs' logs go to the user's folder.
  other.edits[FormEdit::EnvirDir] = MakeEnvir().string();
  starting.RzButtonStartClick();
  ASSERT_EQ(other.opened.size(), 1u);
  EXPECT_EQ(other.opened[0].parent_path(), userLogs.logs());
  // Only the start is compared. The plug-in files are missing here, so a note about the step left
  // out follows in brackets.
  EXPECT_TRUE(other.status.starts_with("完成")) << other.status;

  // Neither folder can be made: both are named, each with its reason.
  WriteBytes(work / "no-state", "");
  // Its base is a plain file, so no folder can be made below it. It saves the value set by
  // `userLogs` and, being destroyed first, puts that back before `userLogs` restores the one from
  // before the test.
  testing::UserLogFolderBase noUserLogs(work / "no-state");
  FakeView third;
  FormBehaviour failing{third, third, files};
  failing.FormCreate();
  ASSERT_EQ(third.calls.size(), 1u);
  const std::string& error = third.calls[0];
  EXPECT_TRUE(error.starts_with(
      "error: 无法创建日志文件夹，转换将无法写出日志：\n无法创建文件夹 '" + workingLogs + "'："))
      << error;
  EXPECT_NE(error.find("\n无法创建文件夹 '" + noUserLogs.logs().string() + "'："),
            std::string::npos)
      << error;
}

TEST_F(FormBehaviourTest, ARunReadsTheInputsConfirmsAndListsScriptsByTheirRealPaths) {
  fs::path envir = MakeEnvir();
  view.offsetText = "２００００";  // full-width, as an input method types it
  WriteBytes(work / "effects.txt", "");
  // The effect file now exists and the binding file still does not. One missing file is enough to
  // leave the step out, and the final status names that file only.
  view.edits[FormEdit::DropEffectList] = (work / "effects.txt").string();
  std::vector<std::string> statuses;
  // The status is sampled while events run, because the text for the script in hand is replaced as
  // soon as the run ends.
  view.onPendingEvents = [&] { statuses.push_back(view.status + " | " + view.statusDetail); };
  behaviour.RzButtonStartClick();
  // 1 + 20000, so the full-width digits were read as the number 20000 and not replaced by the
  // default.
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem20001]\r\n");
  EXPECT_EQ(view.offsetText, "20000") << "the field shows the offset the run used";
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(),
            "2 / 2  " +
                Bytes(core::DisplayFromPath(fs::path("Npc_def") / ScriptFolderName() / "a.txt")) +
                " | +20000")
      << "during the run the status shows the script in hand and the offset in use";
  EXPECT_EQ(view.status, "完成（未转换光柱特效：找不到 '绑定特效文件.txt'）")
      << "a skipped light-pillar step is named";
  EXPECT_EQ(view.statusDetail, "");
  EXPECT_EQ(view.calls.front(), "running");
  EXPECT_EQ(view.calls[1], "ask: 确认信息: 转换前请确认是否备份好脚本？");
  EXPECT_EQ(view.calls.back(), "idle");
  ASSERT_EQ(view.list.size(), 1u);
  const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
  EXPECT_EQ(view.list[0],
            envir.string() + separator + "Npc_def" + separator + "甲" + separator + "a.txt");
  ASSERT_EQ(view.opened.size(), 1u) << "the log is opened";
  EXPECT_EQ(view.opened[0].parent_path(), work / "Logs");

  view.opened.clear();
  behaviour.ListBoxTransformDblClick();
  EXPECT_TRUE(view.opened.empty()) << "nothing selected, nothing opened";
  view.selected = 0;
  behaviour.ListBoxTransformDblClick();
  // The path opened is the one on the disk, with the folder's name as the file system holds it.
  // Where names are bytes that is BC D7, while the list shows 甲 in UTF-8, and the text shown would
  // not find the file.
  EXPECT_EQ(view.opened, std::vector<fs::path>{envir / "Npc_def" / ScriptFolderName() / "a.txt"});
}

TEST_F(FormBehaviourTest, ReadsTheOffsetAsAWholeDecimalNumberWithinItsBounds) {
  // A number out of range is moved to the nearer bound: -5 gives 0 and 2000000 gives 1000000.
  // Twenty nines do not fit in 64 bits and still give the upper bound. Leading zeros do not mean
  // octal, so 010000 is ten thousand. Text that is no whole number gives nothing at all, which
  // callers can tell from a typed 0.
  const std::pair<std::string, std::optional<std::int32_t>> cases[] = {
      {"250", 250},
      {"+7", 7},
      {"010000", 10000},
      {"2000000", 1000000},
      {"-5", 0},
      {"", std::nullopt},
      {"1.5", std::nullopt},
      {"--", std::nullopt},
      {"２００００", 20000},
      {"＋３", 3},
      {"99999999999999999999", 1000000},
  };
  for (const auto& [typed, offset] : cases) {
    EXPECT_EQ(FormBehaviour::OffsetInField(core::Utf8View(typed)), offset) << typed;
  }
  // Leaving the field shows the value within bounds.
  view.offsetText = "2000000";
  behaviour.SpinEdit1Exit();
  EXPECT_EQ(view.offsetText, "1000000");
}

// An emptied or unreadable field is no run with offset 0: leaving it shows the offset a run
// uses, and a run started with it is refused with a message; offset 0 is asked about once.
TEST_F(FormBehaviourTest, TheOffsetARunUsesIsTheOneTheFieldShows) {
  for (const char* typed : {"", "--", "1.5"}) {
    EXPECT_EQ(FormBehaviour::OffsetInField(core::Utf8View(typed)), std::nullopt) << typed;
  }
  // Leaving the field with a readable number first makes 250 the value to fall back to; the
  // unreadable entries below must each bring it back.
  view.offsetText = "250";
  behaviour.SpinEdit1Exit();
  for (const char* typed : {"", "--"}) {
    view.offsetText = typed;
    behaviour.SpinEdit1Exit();
    EXPECT_EQ(view.offsetText, "250") << "the offset shown before stays: " << typed;
  }

  fs::path envir = MakeEnvir();
  // The start button is pressed without leaving the field, so SpinEdit1Exit has had no chance to
  // put 250 back and the run itself meets the empty text.
  view.offsetText = "";
  behaviour.RzButtonStartClick();
  EXPECT_EQ(view.calls,
            (std::vector<std::string>{"info: 提示信息: 转换物品IDX的偏移 '' 不是 0 到 1000000 "
                                      "之间的整数，未开始转换。请在偏移框中填写一个整数。"}))
      << "no run began, nothing else was asked";
  EXPECT_EQ(view.offsetText, "") << "the field keeps what the user typed";

  view.calls.clear();
  view.offsetText = "0";
  behaviour.RzButtonStartClick();
  const std::string zero =
      "ask, No by default: 确认信息: 偏移为 0：物品编号和触发编号都不会改变，只转换光柱特效和WIL"
      "资源列表。仍要转换吗？";
  // The question stands alone in the list: with No, the window is never marked as running and the
  // question about a backup is not reached.
  EXPECT_EQ(view.calls, std::vector<std::string>{zero});
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem1]\n");

  view.calls.clear();
  view.answerYesByDefaultNo = true;
  behaviour.RzButtonStartClick();
  EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), zero), 1) << "asked once";
  EXPECT_EQ(view.calls[1], "running");
  // Offset 0 leaves the label at 1, yet the file is written again: its LF has become CR LF. A run
  // with offset 0 is therefore not a run without changes.
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem1]\r\n");
  EXPECT_EQ(view.offsetText, "0");
}

// Given the server's folder: a question, No by default, offers its Envir subfolder, and with
// No nothing is written. A folder with no Envir subfolder is told, naming what it lacks.
TEST_F(FormBehaviourTest, AFolderThatIsNoEnvirDirectoryWritesNothingAndItsEnvirSubfolderIsOffered) {
  const fs::path server = work / "srv";
  WriteBytes(server / "Envir" / "Market_Def" / "QFunction-0.txt", "[@DropItem1]\n");
  fs::create_directories(server / "Envir" / "Npc_def");
  // DescribeTree leaves out a .larkspan folder directly in the folder it is given, so its absence
  // is asserted on its own further down.
  const std::string before = testing::DescribeTree(server);
  view.edits[FormEdit::EnvirDir] = server.string();
  behaviour.RzButtonStartClick();
  const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
  const std::string offer = "ask, No by default: 确认信息: 此文件夹不是Envir目录：'" +
                            server.string() + separator +
                            "'\n其中没有 Market_Def、Npc_def、QuestDiary 或 "
                            "EffectImageList.txt。\n改为转换其中的 '" +
                            (server / "Envir").string() + "' 吗？";
  EXPECT_EQ(view.calls,
            (std::vector<std::string>{"running", "ask: 确认信息: 转换前请确认是否备份好脚本？",
                                      offer, "idle"}))
      << "No needs no further message";
  EXPECT_EQ(testing::DescribeTree(server), before);
  EXPECT_FALSE(fs::exists(server / ".larkspan"));
  // A run declined at this point leaves no log file behind either; the folder itself dates from
  // FormCreate.
  EXPECT_TRUE(fs::is_empty(work / "Logs"));
  EXPECT_EQ(view.status, "空闲中");

  view.answerYesByDefaultNo = true;
  behaviour.RzButtonStartClick();
  // The subfolder accepted goes into the field, so the next click on start takes the Envir
  // directory without asking again.
  EXPECT_EQ(view.edits[FormEdit::EnvirDir], (server / "Envir").string())
      << "the field shows the folder converted";
  EXPECT_EQ(ReadBytes(server / "Envir" / "Market_Def" / "QFunction-0.txt"), "[@DropItem10001]\r\n");

  view.calls.clear();
  fs::create_directories(work / "plain");
  view.edits[FormEdit::EnvirDir] = (work / "plain").string();
  behaviour.RzButtonStartClick();
  // "running", the question about a backup, the error and "idle". There is no subfolder to offer,
  // so no further question comes before the error.
  ASSERT_EQ(view.calls.size(), 4u);
  EXPECT_EQ(view.calls[2], "error: '" + (work / "plain").string() + separator +
                               "' 不是Envir目录：其中没有 Market_Def、Npc_def、QuestDiary 或 "
                               "EffectImageList.txt。未做任何更改");
  EXPECT_TRUE(fs::is_empty(work / "plain"));
}

// With the backup on, the confirmation comes once the Envir directory is chosen: it names the
// folder beside the subfolder converted, where the originals do go.
TEST_F(FormBehaviourTest, TheConfirmationNamesTheBackupBesideTheEnvirSubfolderTaken) {
  const fs::path server = work / "srv";
  WriteBytes(server / "Envir" / "Market_Def" / "QFunction-0.txt", "[@DropItem1]\n");
  view.edits[FormEdit::EnvirDir] = server.string();
  view.backup = true;
  view.answerYesByDefaultNo = true;
  behaviour.RzButtonStartClick();
  std::vector<fs::path> backups;
  // Found by the start of its name, since the rest differs from run to run. The search is in
  // `server`: the backup lies beside the subfolder that was converted, not beside the folder typed
  // into the field.
  for (const auto& entry : fs::directory_iterator(server)) {
    if (entry.path().filename().string().starts_with("Envir-备份-")) backups.push_back(entry);
  }
  ASSERT_EQ(backups.size(), 1u);
  ASSERT_GE(view.calls.size(), 3u);
  // The order is the reverse of the test above, where the backup was off and the confirmation came
  // before the offer. With a backup the confirmation has to name a folder, and that depends on
  // which directory is taken.
  EXPECT_TRUE(view.calls[1].starts_with("ask, No by default: 确认信息: 此文件夹不是Envir目录"));
  EXPECT_EQ(view.calls[2], "ask: 确认信息: 转换前将把要改变的文件备份到 '" +
                               core::DisplayFromPath(backups[0]).bytes() + "'\n开始转换吗？");
  EXPECT_EQ(ReadBytes(backups[0] / "Market_Def" / "QFunction-0.txt"), "[@DropItem1]\n");
}

// A subfolder Envir that is a link is not offered: Yes would convert, under that name, the
// folder it leads to.
TEST_F(FormBehaviourTest, AnEnvirSubfolderThatIsALinkIsNotOffered) {
  const std::string why = testing::WhyNoSymbolicLinks(work.path());
  if (!why.empty()) GTEST_SKIP() << why;
  const fs::path outside = work / "outside" / "Envir";
  WriteBytes(outside / "Market_Def" / "QFunction-0.txt", "[@DropItem1]\n");
  fs::create_directories(work / "srv2");
  fs::create_directory_symlink(outside, work / "srv2" / "Envir");
  view.edits[FormEdit::EnvirDir] = (work / "srv2").string();
  // Yes is ready on purpose. Were the link offered after all, the answer would accept it, and the
  // checks on the outside file and on the field would fail.
  view.answerYesByDefaultNo = true;
  behaviour.RzButtonStartClick();
  ASSERT_EQ(view.calls.size(), 4u);
  EXPECT_TRUE(view.calls[2].starts_with("error: '")) << view.calls[2];
  EXPECT_TRUE(view.calls[2].ends_with("。未做任何更改")) << view.calls[2];
  EXPECT_EQ(view.calls[2].find("但其子文件夹"), std::string::npos) << view.calls[2];
  EXPECT_EQ(ReadBytes(outside / "Market_Def" / "QFunction-0.txt"), "[@DropItem1]\n");
  EXPECT_EQ(view.edits[FormEdit::EnvirDir], (work / "srv2").string());
}

// Missing plug-in files are a question, No by default: No converts nothing. A run that left
// the step out is later asked to add it alone, which raises no index a second time.
TEST_F(FormBehaviourTest, ALeftOutLightPillarStepIsAskedAboutAndAddedLaterAlone) {
  fs::path envir = MakeEnvir();
  // The number tells how often a run raised it: 10030 after one conversion, 20030 after two.
  WriteBytes(envir / "Npc_def" / "index.txt", "<ItemShow:30:a>\n");
  view.convertWithoutDropEffects = false;
  behaviour.RzButtonStartClick();
  ASSERT_EQ(view.withoutDropEffectsQuestions.size(), 1u);
  EXPECT_EQ(view.withoutDropEffectsQuestions[0],
            "确认信息: 找不到光柱插件文件 '" +
                core::DisplayFromPath(work / fs::path(u8"特效ID文件.txt")).bytes() +
                "'：不转换光柱特效，只转换其他内容吗？");
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "index.txt"), "<ItemShow:30:a>\n");
  EXPECT_FALSE(fs::exists(envir / ".larkspan"));
  EXPECT_EQ(view.status, "空闲中");
  // Only errors are counted, because the other entries, such as the confirmation and the change to
  // running and back, belong to a declined run as well.
  EXPECT_EQ(std::count_if(view.calls.begin(), view.calls.end(),
                          [](const std::string& call) { return call.starts_with("error"); }),
            0);

  view.convertWithoutDropEffects = true;
  behaviour.RzButtonStartClick();
  ASSERT_EQ(ReadBytes(envir / "Npc_def" / "index.txt"), "<ItemShow:10030:a>\r\n");
  EXPECT_FALSE(fs::exists(envir / "DropEffectList.txt"));

  // The plug-in files given now: No to adding the step alone leaves the converted tree's
  // question, also No by default.
  WriteBytes(work / "effects.txt", "");
  // Empty files are enough: the step counts them as found and still writes its two lists, as the
  // checks at the end show.
  WriteBytes(work / "bindings.txt", "");
  view.edits[FormEdit::DropEffectList] = (work / "effects.txt").string();
  view.edits[FormEdit::DropItemEffectList] = (work / "bindings.txt").string();
  // The question names the conversion that left the step out.
  const std::string addAlone =
      "ask, No by default: 确认信息: "
      "此目录已转换，光柱特效尚未转换：现在只转换光柱特效？\n（那次转换：";
  view.calls.clear();
  behaviour.RzButtonStartClick();
  // "running", the question about a backup, the offer to add the step alone, the question about
  // converting again, and "idle". Both of the latter were answered No here, which is why the
  // second was reached.
  ASSERT_EQ(view.calls.size(), 5u);
  EXPECT_TRUE(view.calls[2].starts_with(addAlone)) << view.calls[2];
  EXPECT_TRUE(view.calls[2].ends_with("，偏移10000）")) << view.calls[2];
  EXPECT_TRUE(view.calls[3].ends_with("再次转换会重复增加编号。仍要转换吗？")) << view.calls[3];
  EXPECT_FALSE(fs::exists(envir / "DropEffectList.txt"));

  view.calls.clear();
  view.answerYesByDefaultNo = true;
  behaviour.RzButtonStartClick();
  EXPECT_TRUE(view.calls[2].starts_with(addAlone)) << view.calls[2];
  EXPECT_EQ(view.status, "完成（只转换了光柱特效）");
  EXPECT_TRUE(fs::exists(envir / "DropEffectList.txt"));
  EXPECT_TRUE(fs::exists(envir / "DropItemEffectList.txt"));
  // The answer Yes would have accepted a second conversion too. That the index is still 10030 and
  // the label still 10001 shows that the run went no further than the step it was asked to add.
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "index.txt"), "<ItemShow:10030:a>\r\n");
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem10001]\r\n");
}

TEST_F(FormBehaviourTest, ADeclinedRunChangesNothingAndAFailureIsShown) {
  fs::path envir = MakeEnvir();
  view.answerYes = false;
  behaviour.RzButtonStartClick();
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem1]\n");
  EXPECT_EQ(view.status, "空闲中");

  view.answerYes = true;
  // Without its trigger file the tree still passes as an Envir directory, since the folders are
  // there, so the run gets under way and then fails on the missing file.
  fs::remove(envir / "Market_Def" / "QFunction-0.txt");
  behaviour.RzButtonStartClick();
  ASSERT_FALSE(view.calls.empty());
  // The error is the entry before the last: "idle" follows it, so a failed run also hands the
  // window back to the user. `rfind` with position 0 looks at the start of the text only.
  EXPECT_EQ(view.calls[view.calls.size() - 2].rfind("error: ", 0), 0u) << view.calls.back();
  EXPECT_NE(view.calls[view.calls.size() - 2].find("QFunction-0.txt"), std::string::npos);
  EXPECT_FALSE(behaviour.runInProgress());
}

TEST_F(FormBehaviourTest, BrowsingStartsInTheEnvirFolderIsInertDuringARunAndACancelKeeps) {
  const fs::path envirFolder = work / "Envir";
  fs::create_directories(envirFolder);
  view.edits[FormEdit::EnvirDir] = envirFolder.string();
  // No path chosen stands for a cancelled dialog: the field has to keep the text it had.
  view.chosen.reset();
  behaviour.EditDropEffectListButtonClick();
  EXPECT_EQ(view.calls.back(), "file: 选择光柱特效ID文件 | " + envirFolder.string());
  EXPECT_EQ(view.edits[FormEdit::DropEffectList], "特效ID文件.txt");
  behaviour.EditDropItemEffectListButtonClick();
  EXPECT_EQ(view.calls.back(), "file: 选择光柱绑定特效文件 | " + envirFolder.string());
  EXPECT_EQ(view.edits[FormEdit::DropItemEffectList], "绑定特效文件.txt");

  // A path that does not exist: the dialog starts at its nearest existing parent.
  view.edits[FormEdit::EnvirDir] = (envirFolder / "gone" / "Envir ").string();
  // The path need not exist on this machine. The field takes what the dialog returned as it is.
  view.chosen = fs::path("/srv/other/Envir");
  behaviour.EditEnvirDirButtonClick();
  EXPECT_EQ(view.calls.back(), "folder: 版本Envir目录 | " + envirFolder.string());
  EXPECT_EQ(view.edits[FormEdit::EnvirDir], "/srv/other/Envir");

  // During a run, neither a browse button nor the start button does anything.
  MakeEnvir();
  std::size_t dialogsDuringRun = 0;
  view.onPendingEvents = [&] {
    // Taken inside the callback, so that only what the three clicks below add is counted and not
    // the entries of the run itself.
    std::size_t before = view.calls.size();
    behaviour.EditEnvirDirButtonClick();
    behaviour.EditDropEffectListButtonClick();
    // This call comes from within RzButtonStartClick. It must return at once, as otherwise a
    // second run would begin on the same tree in the middle of the first.
    behaviour.RzButtonStartClick();
    dialogsDuringRun += view.calls.size() - before;
  };
  behaviour.RzButtonStartClick();
  EXPECT_EQ(dialogsDuringRun, 0u);
  EXPECT_EQ(view.status.rfind("完成", 0), 0u) << view.status;
}

TEST_F(FormBehaviourTest, TheNearestExistingFolderOfATypedPath) {
  fs::create_directories(work / "Envir" / "Market_Def");
  // The script named in the second case was never written, so its folder is the nearest one.
  // "Envir-gone" begins like the existing "Envir" but is another name: the search climbs whole
  // path elements, past b, a and Envir-gone, up to the work folder. A relative path comes back
  // absolute, and an empty one stays empty.
  const std::pair<fs::path, fs::path> cases[] = {
      {work / "Envir", work / "Envir"},
      {work / "Envir" / "Market_Def" / "QFunction-0.txt", work / "Envir" / "Market_Def"},
      {work / "Envir-gone" / "a" / "b", work.path()},
      {fs::path("Envir"), work / "Envir"},  // relative to the working directory
      {fs::path(), fs::path()},
  };
  for (const auto& [typed, start] : cases) {
    EXPECT_EQ(FormBehaviour::NearestExistingFolder(core::NativeFileCalls(), typed), start) << typed;
  }
}

TEST_F(FormBehaviourTest, ClosingDuringARunAsksOnceAndClosesWhenTheRunEnds) {
  fs::path envir = MakeEnvir();
  WriteBytes(envir / "Npc_def" / "b.txt", "<ItemShow:1:b>\n");
  // The user closes the window while the script step lets events run, and answers No: the
  // run goes on to its end, then the window closes.
  view.onPendingEvents = [&] {
    // Changed to No only here. The confirmation at the start of the run uses the same answer and
    // needed a Yes for the run to begin.
    view.answerYes = false;
    EXPECT_FALSE(behaviour.CloseRequested());
    EXPECT_FALSE(behaviour.CloseRequested()) << "a second close asks nothing more";
  };
  behaviour.RzButtonStartClick();
  // The callback runs at each event turn and asks to close twice each time, so a single question
  // covers the whole run and not just one turn.
  EXPECT_EQ(
      std::count(view.calls.begin(), view.calls.end(), "ask: 确认信息: " + Bytes(kStopQuestion)),
      1);
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "b.txt"), "<ItemShow:10001:b>\r\n");
  EXPECT_EQ(view.status.rfind("完成", 0), 0u) << view.status;
  EXPECT_TRUE(view.closed);
  EXPECT_TRUE(behaviour.CloseRequested()) << "no run: the window closes at once";
}

TEST_F(FormBehaviourTest, ClosingDuringARunWithYesStopsItAfterTheFileInHand) {
  fs::path envir = MakeEnvir();
  // A script that would convert: had the run gone on, it would read <ItemShow:10001:c> with CR LF.
  // Its old bytes are the proof that the run stopped.
  WriteBytes(envir / "QuestDiary" / "c.txt", "<ItemShow:1:c>\n");
  bool asked = false;
  CloseWithYesAtFirstEvents(asked);
  behaviour.RzButtonStartClick();
  EXPECT_TRUE(asked);
  EXPECT_EQ(ReadBytes(envir / "QuestDiary" / "c.txt"), "<ItemShow:1:c>\n")
      << "the run stopped after the file in hand";
  EXPECT_TRUE(std::none_of(view.calls.begin(), view.calls.end(), [](const std::string& call) {
    return call.rfind("error: ", 0) == 0;
  })) << "a stopped run is no failure";
  EXPECT_TRUE(view.closed);
}

TEST_F(FormBehaviourTest, AMissingEnvirDirectoryIsToldAndAnEntryPastTheListOpensNothing) {
  view.edits[FormEdit::EnvirDir] = (work / "nowhere").string();
  behaviour.RzButtonStartClick();
  EXPECT_EQ(view.calls[view.calls.size() - 2],
            "info: 提示信息: 版本Envir目录不存在！\n'" + (work / "nowhere").string() + "'");
  // No run has filled the list, so entry 3 does not exist. The handler has to compare the
  // selection with the entries it knows before it uses it.
  view.selected = 3;
  behaviour.ListBoxTransformDblClick();
  EXPECT_TRUE(view.opened.empty());
}

TEST_F(FormBehaviourTest, ALogOrAScriptThatCannotBeOpenedIsToldWithItsPath) {
  MakeEnvir();
  view.opens = false;
  behaviour.RzButtonStartClick();
  ASSERT_EQ(view.opened.size(), 1u);
  const std::string logShown =
      "info: 提示信息: 无法打开转换日志，日志文件在：\n'" + view.opened[0].string() + "'";
  // Searched for in the whole list, because other messages of the run surround it; a count of 1
  // also rules out telling it twice.
  EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), logShown), 1) << view.calls.back();

  view.selected = 0;
  behaviour.ListBoxTransformDblClick();
  ASSERT_EQ(view.opened.size(), 2u);
  // The expected text goes through DisplayFromPath, unlike the log's path above: the script lies
  // in the folder with the GBK name, and the message has to show 甲 rather than raw bytes.
  EXPECT_EQ(view.calls.back(), "info: 提示信息: 无法打开脚本文件：\n'" +
                                   core::DisplayFromPath(view.opened[1]).bytes() + "'");
}

TEST_F(FormBehaviourTest, AFailureSaysTheRunFailedInChineseAndWhatWasAlreadyWritten) {
  fs::path envir = MakeEnvir();
  const fs::path script = envir / "QuestDiary" / "c.txt";
  WriteBytes(script, "<ItemShow:1:c>\n");
  // Only replacing this one script fails, on each attempt. The trigger file goes through before
  // it, so the failure comes when something has already been written, which the message then has
  // to list.
  files.FailEvery(std::make_error_code(std::errc::no_space_on_device),
                  [&](std::string_view call, const fs::path& path) {
                    return call == "ReplaceAt" && path == script;
                  });
  behaviour.RzButtonStartClick();
  EXPECT_EQ(view.status, "转换失败") << "not the step that was under way";
  const std::string expected =
      "error: 无法替换文件 '" + script.string() + "'：磁盘空间不足\n\n失败前已写入：\n'" +
      (envir / "Market_Def" / "QFunction-0.txt").string() + "'\n失败前已转换的脚本（见转换日志）";
  EXPECT_EQ(view.calls[view.calls.size() - 2], expected);
  // The new contents are written to a temporary file first. The message speaks of the script the
  // user knows and must not mention that file's name.
  EXPECT_EQ(view.calls[view.calls.size() - 2].find(".tmp"), std::string::npos);
  // The three scripts are the trigger file, a.txt and c.txt. The one for a manual fix is a.txt,
  // c.txt failed, and the one file written is the trigger file, so no script counts as converted.
  EXPECT_EQ(view.summary, "转换失败：转换 0 / 3 个脚本，1 个需手动修改，已写入 1 个文件");
}

TEST_F(FormBehaviourTest, ClosingShowsStoppingAtOnceAndIsSeenBeforeTheScriptStep) {
  fs::path envir = MakeEnvir();
  bool asked = false;
  std::string statusAfterAnswer;
  view.onPendingEvents = [&] {
    if (std::exchange(asked, true)) return;
    EXPECT_FALSE(behaviour.CloseRequested());
    // Read straight after the answer, while the run has not yet got control back: the new status
    // must come from CloseRequested itself and not from the run noticing the stop later.
    statusAfterAnswer = view.status;
  };
  behaviour.RzButtonStartClick();
  EXPECT_EQ(statusAfterAnswer, "正在停止…");
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem1]\n")
      << "the close was seen before the first step";
  EXPECT_EQ(view.status, "转换已停止");
  EXPECT_EQ(view.summary, "已停止：未改变任何文件");
  EXPECT_TRUE(view.closed);
}

// The status names the step, then counts the files the listing met, then each script with its
// number and, once there is enough to tell from, the time left; a script is shown a few times a
// second at most, the last one always.
TEST_F(FormBehaviourTest, TheStatusCountsTheListingAndTheScriptsWithTheTimeLeft) {
  fs::path envir = MakeEnvir();
  // With the two files of MakeEnvir this makes 32 scripts. The numbers 100 to 129 all have three
  // digits, so the order by name is also the order by number, and s129 comes last.
  for (int i = 0; i < 30; ++i) {
    WriteBytes(envir / "QuestDiary" / ("s" + std::to_string(100 + i) + ".txt"), "<ItemShow:1:a>\n");
  }
  std::chrono::steady_clock::time_point now{};
  std::chrono::milliseconds tick{1000};
  // The clock moves on by `tick` at each reading and stands still otherwise, so the times shown
  // depend on the behaviour's steps and not on the speed of the machine. It is held by reference,
  // and `now` and `tick` are declared before `timed` for that reason.
  FormBehaviour timed(view, view, files, nullptr, [&] { return now += tick; });
  timed.FormCreate();
  // FormCreate has shown a status of its own. Clearing it leaves only the run's texts, whose
  // positions are compared below.
  view.statuses.clear();
  timed.RzButtonStartClick();
  // Gives the position of a status, or the number of statuses when it was not shown. A result
  // below that number therefore means that the text appeared, and two results can be compared for
  // their order.
  const auto at = [&](const std::string& status) {
    return std::find(view.statuses.begin(), view.statuses.end(), status) - view.statuses.begin();
  };
  const auto step = at("正在转换ITEMSHOW/SOCKETABLEITEM脚本命令");
  const auto firstScript =
      std::find_if(view.statuses.begin(), view.statuses.end(),
                   [](const std::string& status) { return status.starts_with("1 / 32  "); }) -
      view.statuses.begin();
  ASSERT_LT(firstScript, std::ssize(view.statuses));
  // At least one status has to lie between the step's name and the first script; otherwise the
  // loop below would check nothing.
  ASSERT_LT(step + 1, firstScript);
  // A slow listing tells its count on the way too; the whole count comes last.
  for (auto i = step + 1; i < firstScript; ++i) {
    EXPECT_TRUE(view.statuses[static_cast<std::size_t>(i)].starts_with("正在读取脚本目录… "))
        << view.statuses[static_cast<std::size_t>(i)];
  }
  EXPECT_EQ(view.statuses[static_cast<std::size_t>(firstScript) - 1],
            "正在读取脚本目录… 32 个文件");
  const std::string quest = Bytes(core::DisplayFromPath(fs::path("QuestDiary")));
  const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
  // A second a script: after two of 32, 30 seconds are left.
  EXPECT_LT(at("2 / 32  " +
               Bytes(core::DisplayFromPath(fs::path("Npc_def") / ScriptFolderName() / "a.txt"))),
            std::ssize(view.statuses))
      << "too soon to tell the time left";
  EXPECT_LT(at("3 / 32  " + quest + separator + "s100.txt  剩余约 30 秒"),
            std::ssize(view.statuses));
  // One script of 32 is left, about one second by the same count, but the text says 5: a short
  // rest is not told to the second.
  EXPECT_LT(at("32 / 32  " + quest + separator + "s129.txt  剩余约 5 秒"),
            std::ssize(view.statuses));
  EXPECT_EQ(view.listHeading, "以下脚本需手动修改 (1)");
  EXPECT_EQ(view.summary,
            "完成：转换 30 个脚本，1 个需手动修改，未转换光柱特效（找不到 '特效ID文件.txt'）");

  // A millisecond a script: only the first and the last are shown. The summary is gone while
  // the next run goes on.
  tick = std::chrono::milliseconds(1);
  view.statuses.clear();
  view.answerYesByDefaultNo = true;  // convert again
  std::vector<std::string> summaries;
  view.onPendingEvents = [&] { summaries.push_back(view.summary); };
  timed.RzButtonStartClick();
  const auto shown = std::count_if(
      view.statuses.begin(), view.statuses.end(),
      [](const std::string& status) { return status.find(" / 32  ") != std::string::npos; });
  // At a millisecond a reading, the 32 scripts are over in a fraction of a second. That leaves
  // room for no update between the first, checked below, and the last.
  EXPECT_EQ(shown, 2);
  EXPECT_LT(
      at("1 / 32  " + Bytes(core::DisplayFromPath(fs::path("Market_Def") / "QFunction-0.txt"))),
      std::ssize(view.statuses));
  ASSERT_FALSE(summaries.empty());
  // The first sample is taken while the second run is under way; the old summary has to be gone by
  // then, or it would seem to describe the run in progress.
  EXPECT_EQ(summaries.front(), "");
  EXPECT_EQ(view.summary,
            "完成：转换 30 个脚本，1 个需手动修改，未转换光柱特效（找不到 '特效ID文件.txt'）");
}

TEST_F(FormBehaviourTest, TheManualFixListDoesNotBlinkEmptyWhenARunFindsTheSameScripts) {
  fs::path envir = MakeEnvir();
  // A second script whose index is no number, so the list has two entries that could vanish and
  // come back.
  WriteBytes(envir / "QuestDiary" / "z.txt", "<ItemShow:y:z>\n");
  view.answerYesByDefaultNo = true;  // each run converts again
  behaviour.RzButtonStartClick();
  ASSERT_EQ(view.list.size(), 2u);
  std::vector<std::size_t> sizesDuringRun;
  view.onPendingEvents = [&] { sizesDuringRun.push_back(view.list.size()); };
  // The same two scripts are found again. Emptying the list at the start would show as a
  // truncation, and as a size below 2 in one of the samples.
  behaviour.RzButtonStartClick();
  EXPECT_EQ(view.truncations, 0);
  EXPECT_TRUE(std::all_of(sizesDuringRun.begin(), sizesDuringRun.end(),
                          [](std::size_t size) { return size == 2; }));

  // A run that finds fewer: the list then holds that run's entries only.
  fs::remove(envir / "QuestDiary" / "z.txt");
  view.onPendingEvents = nullptr;
  behaviour.RzButtonStartClick();
  EXPECT_EQ(view.list.size(), 1u);
  // This position was valid after the earlier runs. The behaviour has to forget the path behind it
  // together with the entry.
  view.selected = 1;
  view.opened.clear();
  behaviour.ListBoxTransformDblClick();
  EXPECT_TRUE(view.opened.empty()) << "an entry no longer shown opens nothing";
}

TEST(FormLayout, HoldsEveryControlOfTheWindowWithItsTabOrder) {
  EXPECT_EQ(ControlNamed("RzButtonStart").place.left, 544);
  EXPECT_EQ(ControlNamed("EditEnvirDir").text, "D:\\Xelserver\\Xel200\\Envir");
  // One slot for each control that can be reached by Tab; a negative order means none. `at` throws
  // for an order above 16, and two controls with the same order leave another slot empty, which
  // the comparison shows.
  std::vector<std::string_view> tabOrder(17);
  for (const ControlRow& control : kControls) {
    if (control.tabOrder >= 0)
      tabOrder.at(static_cast<std::size_t>(control.tabOrder)) = control.name;
  }
  // The panel beside the inputs follows them, the preview button right after the start button.
  EXPECT_EQ(tabOrder, (std::vector<std::string_view>{
                          "EditDropEffectList", "EditDropItemEffectList", "EditEnvirDir",
                          "RzButtonStart", "RzButtonPreview", "ProgressBar1", "ListBoxTransform",
                          "RzRadioButtonDropESPlugin", "RzRadioButtonDropPlugin", "SpinEdit1",
                          "RzButtonRestore", "CheckBoxBackup", "RzButtonBackupFolder",
                          "RzButtonOpenLog", "RzButtonOpenFolder", "ListBoxPreview", "MemoDiff"}));
  // The panel lies beside the inputs, and the status bar spans the window.
  for (const ControlRow& control : kControls) {
    const Rect& place = control.place;
    EXPECT_LE(place.left + place.width, kClientWidth) << control.name;
    EXPECT_LE(place.top + place.height, kClientHeight) << control.name;
    // The start button is the exception because it stands among the inputs, at 544. The other
    // buttons belong to the panel, which begins at 680.
    if (control.name.starts_with("RzButton") && control.name != "RzButtonStart") {
      EXPECT_GE(place.left, 680) << control.name;
    }
  }
  EXPECT_EQ(ControlNamed("StatusBar1").place.width, kClientWidth);
  // The comparisons are strict, so rectangles that share an edge do not overlap: with left 0 and
  // width 10 beside left 10, the test 10 < 10 is false.
  auto overlap = [](const Rect& a, const Rect& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
  };
  for (const ControlRow& a : kControls) {
    for (const ControlRow& b : kControls) {
      // Comparing addresses within the one table takes each pair once and leaves out a control
      // paired with itself, which would always overlap.
      if (&a < &b) {
        EXPECT_FALSE(overlap(a.place, b.place)) << a.name << " and " << b.name;
      }
    }
  }
  EXPECT_THROW(ControlNamed("NoSuchControl"), std::logic_error);
}

// The questions about an earlier run go through the dialog that has No as its default.
TEST_F(FormBehaviourTest, AConvertedDirectoryIsConvertedAgainOnlyWhenTheUserSaysYes) {
  fs::path envir = MakeEnvir();
  behaviour.RzButtonStartClick();
  ASSERT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem10001]\r\n");

  view.calls.clear();
  behaviour.RzButtonStartClick();
  ASSERT_EQ(view.calls.size(), 4u);
  // After "20" comes the date of the first run, which the test cannot know. The start and the end
  // are compared instead, and the end holds the offset of that run.
  EXPECT_TRUE(view.calls[2].starts_with("ask, No by default: 确认信息: 此Envir目录已于20"))
      << view.calls[2];
  EXPECT_TRUE(view.calls[2].ends_with("转换过（偏移10000），再次转换会重复增加编号。仍要转换吗？"))
      << view.calls[2];
  EXPECT_EQ(view.calls[3], "idle") << "No ends the run without a message";
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem10001]\r\n");

  view.answerYesByDefaultNo = true;
  behaviour.RzButtonStartClick();
  // 1 + 10000 + 10000: the second run adds its offset to labels that were already raised, which is
  // just what the question warns of.
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem20001]\r\n");
}

TEST_F(FormBehaviourTest, AnUnfinishedRunIsFinishedOnlyWhenTheUserSaysYes) {
  fs::path envir = MakeEnvir();
  // Stopped by closing the window, while the script step lets pending events run.
  view.onPendingEvents = [&] {
    // Waits for the status of the script listing, which comes after the trigger step. The stop
    // thus leaves a tree that is partly converted: the label is 10001 and the scripts are still to
    // do.
    if (view.status.starts_with("正在读取脚本目录")) behaviour.CloseRequested();
  };
  behaviour.RzButtonStartClick();
  view.onPendingEvents = nullptr;
  ASSERT_EQ(view.status, "转换已停止");
  ASSERT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem10001]\r\n");

  view.calls.clear();
  // Emptied by hand, so that the one entry checked at the end can only have been put there by a
  // later run.
  view.list.clear();
  behaviour.RzButtonStartClick();
  ASSERT_EQ(view.calls.size(), 4u);
  EXPECT_TRUE(view.calls[2].starts_with("ask, No by default: 确认信息: 此Envir目录于20"));
  EXPECT_TRUE(view.calls[2].ends_with("开始的转换（偏移10000）没有完成。要继续完成这次转换吗？"))
      << view.calls[2];
  EXPECT_EQ(view.calls[3], "idle");

  // The record of the stopped run holds offset 10000. Going on with 5 would leave one tree with
  // numbers raised by two different offsets, so the run is refused even though the user says Yes.
  view.offsetText = "5";
  view.answerYesByDefaultNo = true;
  view.calls.clear();
  behaviour.RzButtonStartClick();
  EXPECT_EQ(
      view.calls[3],
      "error: 无法继续：此Envir目录未完成的转换使用偏移10000和其他插件的布局，本次转换要求偏移5和"
      "其他插件的布局。未作任何改动");
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem10001]\r\n");

  // The stopped run's tree copied with its record: the copy's record is no record of it.
  view.offsetText = "10000";
  const fs::path copy = work / "EnvirCopy";
  // The recursive copy takes the .larkspan folder along, so the copy holds a record that names
  // another directory.
  fs::copy(envir, copy, fs::copy_options::recursive);
  view.edits[FormEdit::EnvirDir] = copy.string();
  view.calls.clear();
  behaviour.RzButtonStartClick();
  ASSERT_EQ(view.calls.size(), 5u);
  EXPECT_TRUE(view.calls[3].starts_with("error: 无法继续：'")) << view.calls[3];
  EXPECT_NE(view.calls[3].find("中未完成转换的记录是在另一个Envir目录中写下的"), std::string::npos)
      << view.calls[3];
  // The copy keeps the label it was copied with: the refusal comes before anything in it is
  // written.
  EXPECT_EQ(ReadBytes(copy / "Market_Def" / "QFunction-0.txt"), "[@DropItem10001]\r\n");
  view.edits[FormEdit::EnvirDir] = envir.string();

  behaviour.RzButtonStartClick();
  EXPECT_TRUE(view.status.starts_with("完成")) << view.status;  // no plug-in files here
  EXPECT_EQ(view.list.size(), 1u) << "the manual-fix list of the whole conversion";
  // 10001 and not 20001: finishing takes up the recorded run where it stopped and does not raise
  // the trigger labels again.
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem10001]\r\n");
}

// A tree with a trigger to renumber, a script the run converts (its item in GBK, 甲) and one
// it lists for a manual fix; the bytes of each file as it was.
class FormSafePathTest : public FormBehaviourTest {
 protected:
  // The base class is complete here, so its work folder and view are ready. The bytes are kept
  // before any run and are what each restore or preview is measured against.
  FormSafePathTest() {
    envir = MakeEnvir();
    WriteBytes(envir / "QuestDiary" / "b.txt", "[@main]\n<ItemShow:5:\xBC\xD7>\n");
    for (const fs::path& file : Files()) pristine.emplace_back(file, ReadBytes(file));
  }

  // The order counts: `pristine` is filled in the same order, and the restore that is stopped
  // halfway uses index 0 for the trigger file and index 2 for b.txt.
  std::vector<fs::path> Files() const {
    return {envir / "Market_Def" / "QFunction-0.txt",
            envir / "Npc_def" / ScriptFolderName() / "a.txt", envir / "QuestDiary" / "b.txt"};
  }

  // Checks the three files and also that no run record is there. A preview must not make one, and
  // a restore that reached its end must have removed it. `when` tells in a failure which stage was
  // being checked.
  void ExpectPristine(const std::string& when) const {
    for (const auto& [file, bytes] : pristine) EXPECT_EQ(ReadBytes(file), bytes) << when;
    EXPECT_FALSE(fs::exists(envir / ".larkspan" / "run-record")) << when;
  }

  // The folders beside the Envir directory whose names say they hold a backup of it.
  std::vector<fs::path> BackupsBeside() const {
    // Looks in the folder that contains the Envir directory, where a backup goes unless another
    // place was chosen. An empty result therefore says nothing about backups elsewhere.
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(work.path())) {
      if (entry.path().filename().string().starts_with("Envir-备份-"))
        found.push_back(entry.path());
    }
    return found;
  }

  fs::path envir;
  std::vector<std::pair<fs::path, std::string>> pristine;
};

TEST_F(FormSafePathTest, APreviewListsTheChangesShowsEachDiffDecodedAndWritesNothing) {
  view.backup = true;  // a preview keeps no backup, since it changes nothing
  behaviour.RzButtonPreviewClick();
  ExpectPristine("after the preview");
  EXPECT_TRUE(BackupsBeside().empty());
  EXPECT_EQ(std::count_if(view.calls.begin(), view.calls.end(),
                          [](const std::string& call) { return call.starts_with("ask"); }),
            0)
      << "a preview asks nothing";
  // In the order the run reports them: the scripts as converted, the files steps share at
  // the end.
  // The entries name paths as the system spells them; the diffs as patch tools do.
  const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
  // b.txt counts two lines although it holds one index, since [@main] changes by its line end.
  // a.txt is missing from the entries: its index cannot be converted, and its LF alone is no
  // reason to write it.
  EXPECT_EQ(view.previewEntries,
            (std::vector<std::string>{"替换  QuestDiary" + separator + "b.txt  -2 +2",
                                      "替换  Market_Def" + separator + "QFunction-0.txt  -1 +1"}));
  EXPECT_EQ(view.previewSummary,
            "将有 2 个文件改变；Envir目录中未写入任何内容\n需手动修改的脚本：1 个（见左侧列表）");
  EXPECT_EQ(view.list.size(), 1u) << "the manual-fix list is the preview's";
  EXPECT_TRUE(view.opened.empty()) << "a preview's log stays closed";
  EXPECT_TRUE(view.statusLog.starts_with("日志：'")) << view.statusLog;
  EXPECT_EQ(view.statusLog.find("备份"), std::string::npos) << view.statusLog;

  using Kind = core::DiffRow::Kind;
  ASSERT_EQ(view.previewSelected, std::optional<std::size_t>(0)) << "the first file is shown";
  const std::vector<std::pair<Kind, std::string>> script = {
      {Kind::Header, "--- a/QuestDiary/b.txt"}, {Kind::Header, "+++ b/QuestDiary/b.txt"},
      {Kind::Hunk, "@@ -1,2 +1,2 @@"},          {Kind::Removed, "-[@main]"},
      {Kind::Removed, "-<ItemShow:5:甲>"},      {Kind::Added, "+[@main]"},
      {Kind::Added, "+<ItemShow:10005:甲>"},
  };
  EXPECT_EQ(view.diff, script) << "LF became CR LF on every line; GBK shows as UTF-8";
  // Setting the selection changes only the fake view. As with a real list box, the pane follows
  // when the click handler is called.
  view.previewSelected = 1;
  behaviour.ListBoxPreviewClick();
  const std::vector<std::pair<Kind, std::string>> trigger = {
      {Kind::Header, "--- a/Market_Def/QFunction-0.txt"},
      {Kind::Header, "+++ b/Market_Def/QFunction-0.txt"},
      {Kind::Hunk, "@@ -1,1 +1,1 @@"},
      {Kind::Removed, "-[@DropItem1]"},
      {Kind::Added, "+[@DropItem10001]"},
  };
  EXPECT_EQ(view.diff, trigger);

  view.previewSelected = 5;
  behaviour.ListBoxPreviewClick();
  EXPECT_EQ(view.diff, trigger) << "an entry past the list shows nothing else";
}

// A script of many changed lines shows the start of its diff and how much is left out, so that
// the pane stays quick; a real run then clears what the preview showed.
TEST_F(FormSafePathTest, ALongDiffIsShownInPartAndARunClearsThePreview) {
  std::string many;
  // Each of the 3000 lines changes, so the diff has 3000 removed and 3000 added rows. With two
  // header rows and one hunk row that makes 6003.
  for (int line = 0; line < 3000; ++line) many += "<ItemShow:5:a>\n";
  WriteBytes(envir / "QuestDiary" / "b.txt", many);
  behaviour.RzButtonPreviewClick();
  ASSERT_FALSE(view.previewEntries.empty());
  // Of the 6003 rows the note reports 1003 as left out, so 5000 are shown. The note is the one row
  // beyond kMaxDiffRows.
  ASSERT_EQ(view.diff.size(), kMaxDiffRows + 1);
  EXPECT_EQ(view.diff.back().first, core::DiffRow::Kind::Note);
  EXPECT_EQ(view.diff.back().second,
            "……另有 1003 行未显示；完整的差异：larkspan-cli --dry-run --diff");

  behaviour.RzButtonStartClick();
  EXPECT_TRUE(view.previewEntries.empty());
  EXPECT_TRUE(view.diff.empty());
  EXPECT_EQ(view.previewSummary, "");
}

TEST_F(FormSafePathTest, WithTheBackupTheConfirmationNamesItsFolderAndRestoreUndoesTheRun) {
  view.backup = true;
  behaviour.RzButtonStartClick();
  const std::vector<fs::path> backups = BackupsBeside();
  ASSERT_EQ(backups.size(), 1u);
  const std::string folder = "'" + core::DisplayFromPath(backups[0]).bytes() + "'";
  EXPECT_EQ(view.calls.at(1),
            "ask: 确认信息: 转换前将把要改变的文件备份到 " + folder + "\n开始转换吗？");
  // Only the length is compared, because the digits at the end differ from run to run; the sample
  // name has as many of them as a real one.
  EXPECT_EQ(backups[0].filename().string().size(), std::string("Envir-备份-20261230120000").size());
  EXPECT_EQ(ReadBytes(backups[0] / "Market_Def" / "QFunction-0.txt"), "[@DropItem1]\n");
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem10001]\r\n");
  EXPECT_NE(view.statusLog.find("  备份：" + folder), std::string::npos) << view.statusLog;

  view.calls.clear();
  behaviour.RzButtonRestoreClick();
  ExpectPristine("after 还原");
  // Two files come back, the trigger file and b.txt. The run never wrote a.txt, so there is
  // nothing of it to undo, and it made no new file that would have to be deleted.
  const std::string report =
      "已还原 2 个，已删除 0 个，来自 " + core::DisplayFromPath(backups[0]).bytes();
  // The question comes before "running", other than in a run, where "running" comes first. The
  // report follows "idle", so the window is free again when the message appears.
  EXPECT_EQ(view.calls, (std::vector<std::string>{
                            "ask: 确认信息: 将用备份 " + folder + " 还原Envir目录 '" +
                                core::DisplayFromPath(core::MakeEnvirDir(files, envir)).bytes() +
                                "'，撤销转换所做的改动。继续吗？",
                            "running", "idle", "info: 提示信息: " + report}));
  EXPECT_EQ(view.status, report);
}

// Closing the window during a restore asks, as during a run, whether to stop after the file in
// hand: Yes puts that file back and stops, the record stays for the same restore again, which
// finishes it, and the window closes.
TEST_F(FormSafePathTest, ClosingTheWindowDuringARestoreStopsItAfterTheFileInHand) {
  view.backup = true;
  behaviour.RzButtonStartClick();
  const fs::path triggerFolder = envir / "Market_Def";
  // A name beginning with .larkspan- next to the trigger file is the temporary file of a
  // replacement under way. Seeing one means that the trigger file is the file in hand at this
  // moment.
  auto inHand = [&] {
    for (const auto& entry : fs::directory_iterator(triggerFolder))
      if (entry.path().filename().string().starts_with(".larkspan-")) return true;
    return false;
  };
  bool asked = false;
  view.onPendingEvents = [&] {
    // Lets the event turns pass until the trigger file is in hand, then closes once. Closing at
    // the first turn could stop the restore before it had begun on any file.
    if (asked || !inHand()) return;
    asked = true;
    EXPECT_FALSE(behaviour.CloseRequested()) << "the window waits for the restore";
  };
  view.calls.clear();
  behaviour.RzButtonRestoreClick();
  ASSERT_TRUE(asked) << "the restore let events run while it put the trigger file back";
  EXPECT_TRUE(view.closed);
  EXPECT_FALSE(inHand()) << "no temporary file stays";
  EXPECT_EQ(ReadBytes(Files()[0]), pristine[0].second) << "the file in hand was put back";
  EXPECT_NE(ReadBytes(Files()[2]), pristine[2].second) << "the restore stopped before its end";
  EXPECT_TRUE(view.status.starts_with("还原已中断：已还原 1 个，已删除 0 个")) << view.status;
  EXPECT_EQ(view.calls.back(), "info: 提示信息: " + view.status);
  // The record is what the next restore works from. Removing it here would leave b.txt converted
  // with no way back from the window.
  EXPECT_TRUE(fs::exists(envir / ".larkspan" / "run-record"));

  view.onPendingEvents = nullptr;
  behaviour.RzButtonRestoreClick();
  ExpectPristine("after the same restore again");
}

TEST_F(FormSafePathTest, ARestoreOverLaterChangesAsksWithNoAsItsDefault) {
  view.backup = true;
  behaviour.RzButtonStartClick();
  // These bytes are neither what the run wrote nor what the backup holds, so a restore would
  // destroy them. That is the case the second question exists for.
  WriteBytes(envir / "QuestDiary" / "b.txt", "edited by hand\n");

  view.answerYes = false;  // the restore's first question
  behaviour.RzButtonRestoreClick();
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem10001]\r\n")
      << "No to the restore restores nothing";

  view.answerYes = true;
  view.calls.clear();
  behaviour.RzButtonRestoreClick();
  // The restore's own question, "running", the warning, and "idle". The later changes are looked
  // for only once the restore is under way, so the warning comes after "running".
  ASSERT_EQ(view.calls.size(), 4u);
  EXPECT_EQ(view.calls[1], "running");
  EXPECT_TRUE(
      view.calls[2].starts_with("ask, No by default: 确认信息: "
                                "转换之后Envir目录又被改动过；还原会丢失以下文件中的改动："))
      << view.calls[2];
  // The name of b.txt stands directly before the closing question, so the trigger file, which
  // nobody touched after the run, is not listed after it.
  EXPECT_NE(view.calls[2].find("b.txt'\n\n仍要还原吗？"), std::string::npos) << view.calls[2];
  EXPECT_EQ(view.calls[3], "idle") << "a restore declined lets the window take clicks again";
  EXPECT_EQ(ReadBytes(envir / "QuestDiary" / "b.txt"), "edited by hand\n") << "No: nothing";
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem10001]\r\n");

  view.answerYesByDefaultNo = true;
  behaviour.RzButtonRestoreClick();
  ExpectPristine("after the forced restore");
  // The count is 2 again: the file edited by hand is put back like the other one, and the edit is
  // gone.
  EXPECT_TRUE(view.calls.back().starts_with("info: 提示信息: 已还原 2 个")) << view.calls.back();
}

TEST_F(FormSafePathTest, WithoutTheBackupTheOldQuestionStandsAndThereIsNothingToRestore) {
  behaviour.RzButtonStartClick();
  EXPECT_EQ(view.calls.at(1), "ask: 确认信息: 转换前请确认是否备份好脚本？");
  EXPECT_TRUE(BackupsBeside().empty());
  EXPECT_TRUE(view.statusLog.starts_with("日志：'")) << view.statusLog;
  EXPECT_EQ(view.statusLog.find("备份"), std::string::npos);

  view.calls.clear();
  behaviour.RzButtonRestoreClick();
  // The error is the only entry. With nothing to restore from, the user is not asked first and the
  // window does not change to running.
  ASSERT_EQ(view.calls.size(), 1u);
  EXPECT_TRUE(view.calls[0].starts_with("error: ")) << view.calls[0];
  EXPECT_NE(view.calls[0].find("run-record"), std::string::npos) << view.calls[0];
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem10001]\r\n");

  fs::remove_all(envir);
  view.calls.clear();
  behaviour.RzButtonRestoreClick();
  EXPECT_EQ(view.calls, std::vector<std::string>{"info: 提示信息: 版本Envir目录不存在！\n'" +
                                                 envir.string() + "'"});
}

TEST_F(FormSafePathTest, ABackupFolderChosenGetsEachRunsBackupAsAFolderOfItsOwn) {
  view.backup = true;
  fs::create_directories(work / "backups");
  view.chosen = work / "backups";
  behaviour.RzButtonBackupFolderClick();
  // Browsing for a backup folder starts in the folder that holds the Envir directory, which is
  // also where the backups go when nothing is chosen.
  EXPECT_EQ(view.calls.back(), "folder: 选择存放备份的文件夹 | " + work.path().string());
  EXPECT_EQ(view.backupPlace, "备份位置：'" + (work / "backups").string() + "'");
  behaviour.RzButtonStartClick();
  EXPECT_TRUE(BackupsBeside().empty());
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(work / "backups")) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].filename().string().starts_with("Envir-备份-"));
  EXPECT_EQ(ReadBytes(kept[0] / "QuestDiary" / "b.txt"), "[@main]\n<ItemShow:5:\xBC\xD7>\n");
  // Restore is told no folder. It finds the backup in the chosen place although nothing lies
  // beside the Envir directory.
  behaviour.RzButtonRestoreClick();
  ExpectPristine("after 还原 from the folder chosen");
}

// A run stopped with its backup in a folder chosen is finished from the window: it goes on
// with that backup, which the question about the stopped run names in place of the
// confirmation, and 还原 then gives back the tree from before the first run.
TEST_F(FormSafePathTest, AStoppedRunWithItsBackupInAFolderChosenIsFinishedWithThatBackup) {
  view.backup = true;
  fs::create_directories(work / "backups");
  view.chosen = work / "backups";
  behaviour.RzButtonBackupFolderClick();
  bool asked = false;
  CloseWithYesAtFirstEvents(asked);
  behaviour.RzButtonStartClick();
  ASSERT_TRUE(asked);
  view.onPendingEvents = nullptr;
  // Stopping the run closed the fake window. The flag is put back, and the same behaviour is used
  // as if the window were still open.
  view.closed = false;
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(work / "backups")) kept.push_back(entry.path());
  // The run was stopped at its first event turn, and its backup folder is there already. The
  // finishing run has to go on with this one.
  ASSERT_EQ(kept.size(), 1u);

  view.calls.clear();
  view.answerYesByDefaultNo = true;
  behaviour.RzButtonStartClick();
  for (const std::string& call : view.calls) {
    // With position 0, `rfind` can match only at the very start, so npos means that the entry is
    // no error, even if the word stands somewhere inside it.
    EXPECT_EQ(call.rfind("error: ", 0), std::string::npos) << call;
    EXPECT_EQ(call.find("转换前将把要改变的文件备份到"), std::string::npos) << call;
  }
  const std::string folder = "'" + core::DisplayFromPath(kept[0]).bytes() + "'";
  EXPECT_TRUE(std::any_of(view.calls.begin(), view.calls.end(), [&](const std::string& call) {
    return call.find("继续完成时，原文件仍备份到 " + folder) != std::string::npos;
  }));
  // The index is 5 + 10000, raised once, and the GBK bytes of the item's name are as they were.
  EXPECT_EQ(ReadBytes(envir / "QuestDiary" / "b.txt"), "[@main]\r\n<ItemShow:10005:\xBC\xD7>\r\n");
  std::size_t folders = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(work / "backups")) ++folders;
  EXPECT_EQ(folders, 1u) << "no second backup";
  behaviour.RzButtonRestoreClick();
  ExpectPristine("after 还原 of the finished run");
}

TEST_F(FormSafePathTest, TheLogAndTheFolderOpenOnceARunHasGivenThem) {
  // `at` throws when the behaviour has never reported on an action, so this also checks that
  // FormCreate states both as unavailable instead of leaving them unset.
  EXPECT_FALSE(view.available.at(FormAction::OpenLog));
  EXPECT_FALSE(view.available.at(FormAction::OpenFolder));
  behaviour.RzButtonOpenLogClick();
  behaviour.RzButtonOpenFolderClick();
  EXPECT_TRUE(view.opened.empty());

  behaviour.RzButtonStartClick();
  EXPECT_TRUE(view.available.at(FormAction::OpenLog));
  EXPECT_TRUE(view.available.at(FormAction::OpenFolder));
  ASSERT_EQ(view.opened.size(), 1u);
  const fs::path log = view.opened[0];
  EXPECT_EQ(view.statusLog, "日志：'" + log.string() + "'");
  view.opened.clear();
  behaviour.RzButtonOpenLogClick();
  behaviour.RzButtonOpenFolderClick();
  // The log opens before the folder because that is the order of the clicks; the folder is the
  // Envir directory of the run and not the log folder.
  EXPECT_EQ(view.opened, (std::vector<fs::path>{log, envir}));

  view.opens = false;
  view.calls.clear();
  behaviour.RzButtonOpenFolderClick();
  EXPECT_EQ(view.calls,
            std::vector<std::string>{"info: 提示信息: 无法打开文件夹：\n'" + envir.string() + "'"});
}

// A settings store in memory, as kept between two starts of the window.
class FakeSettings : public FormSettings {
 public:
  // Paths and texts are kept apart because a path may hold bytes that are not UTF-8, such as a GBK
  // name. The transparent comparison lets `find` take a string_view without building a string.
  std::map<std::string, std::string, std::less<>> paths;
  std::map<std::string, std::string, std::less<>> texts;

  std::optional<core::ExactPathText> LoadPath(std::string_view name) override {
    auto found = paths.find(name);
    if (found == paths.end()) return std::nullopt;
    return core::ExactPathText(found->second);
  }
  void SavePath(std::string_view name, const core::ExactPathText& path) override {
    paths[std::string(name)] = path.bytes();
  }
  std::optional<core::Utf8String> LoadText(std::string_view name) override {
    auto found = texts.find(name);
    if (found == texts.end()) return std::nullopt;
    return core::Utf8String(found->second);
  }
  void SaveText(std::string_view name, core::Utf8View text) override {
    texts[std::string(name)] = Bytes(text);
  }
};

class FormMemoryTest : public FormBehaviourTest {
 protected:
  // The behaviour under test here is `remembering`, with `first` as its view. The one from the
  // base class exists beside it without a settings store, so it neither reads nor writes what
  // these tests check.
  FormMemoryTest() { remembering.FormCreate(); }

  // The window started again on what the first one kept.
  FormBehaviour& Restart() {
    // The new view starts with its own defaults, so anything else it shows after FormCreate came
    // from the settings. The reference returned is good until the next Restart replaces both
    // objects.
    restarted = std::make_unique<FakeView>();
    restartedBehaviour = std::make_unique<FormBehaviour>(*restarted, *restarted, files, &settings);
    restartedBehaviour->FormCreate();
    return *restartedBehaviour;
  }

  FakeSettings settings;
  FakeView first;
  // Built after the settings and the view, which it refers to, and destroyed before them.
  FormBehaviour remembering{first, first, files, &settings};
  std::unique_ptr<FakeView> restarted;
  std::unique_ptr<FormBehaviour> restartedBehaviour;
};

TEST_F(FormMemoryTest, OnTheFirstStartTheLayoutTableStandsAndAStartShowsTheInputsKept) {
  EXPECT_EQ(first.edits[FormEdit::EnvirDir], "D:\\Xelserver\\Xel200\\Envir");
  EXPECT_EQ(first.edits[FormEdit::DropEffectList], "特效ID文件.txt");
  EXPECT_FALSE(first.esp);
  EXPECT_EQ(first.offsetText, "10000");
  EXPECT_TRUE(settings.paths.empty()) << "nothing is kept before a run or a close";

  // Paths that do not exist (one named in GBK bytes) are shown again as they were.
  first.edits = {{FormEdit::EnvirDir, (work / "gone" / "Envir").string()},
                 {FormEdit::DropEffectList, "/srv/\xBC\xD7/effects.txt"},
                 {FormEdit::DropItemEffectList, ""}};
  first.esp = true;
  first.offsetText = "２００００";
  // No run is in progress, so the window may close at once. This is also the moment the inputs are
  // kept, as the store was still empty just before.
  EXPECT_TRUE(remembering.CloseRequested());
  // The full-width digits were read as a number and are stored as plain ones, so the store does
  // not depend on how the user typed them.
  EXPECT_EQ(settings.texts.at("IdOffset"), "20000");
  EXPECT_EQ(settings.texts.at("PluginLayout"), "ESP");

  Restart();
  // The whole map is compared, including the binding field: emptied by the user, it comes back
  // empty and not with its default name.
  EXPECT_EQ(restarted->edits, first.edits);
  EXPECT_TRUE(restarted->esp);
  EXPECT_EQ(restarted->offsetText, "20000");

  // A field that cannot hold a stored path keeps its default; a value no number or no layout
  // leaves the table's.
  settings.texts["IdOffset"] = "many";
  settings.texts["PluginLayout"] = "esp?";
  restarted = std::make_unique<FakeView>();
  // The view now refuses the effect file's path for its BC byte. That one field keeps its default,
  // while the Envir path, which it can hold, is still filled in from the store.
  restarted->holdsEveryPath = false;
  FormBehaviour skipping{*restarted, *restarted, files, &settings};
  skipping.FormCreate();
  EXPECT_EQ(restarted->edits[FormEdit::DropEffectList], "特效ID文件.txt");
  EXPECT_EQ(restarted->edits[FormEdit::EnvirDir], (work / "gone" / "Envir").string());
  EXPECT_FALSE(restarted->esp);
  EXPECT_EQ(restarted->offsetText, "10000");
}

TEST_F(FormMemoryTest, ARunThatStartsKeepsItsInputsAndTheRestartedWindowConvertsThemAgain) {
  // Hides the fixture's own `view`, so that the lines below read like those of the other tests and
  // still drive `remembering`.
  FakeView& view = first;
  const fs::path envir = MakeEnvir();
  view.edits[FormEdit::EnvirDir] = envir.string();
  view.offsetText = "7";
  bool keptDuringRun = false;
  view.onPendingEvents = [&] {
    // Sampled during the run, since a value kept only at its end would look the same afterwards.
    // `count` comes first because the subscript alone would insert an empty entry.
    keptDuringRun =
        settings.paths.count("EnvirDir") && settings.paths["EnvirDir"] == envir.string();
  };
  remembering.RzButtonStartClick();
  EXPECT_TRUE(keptDuringRun) << "kept as the run starts";
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem8]\r\n");

  FormBehaviour& again = Restart();
  restarted->answerYesByDefaultNo = true;  // convert the converted directory again
  again.RzButtonStartClick();
  // 1 + 7 + 7. Had the restarted window gone back to its default offset, the label would be 10008,
  // so 15 shows that both the offset and the directory came from the store.
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem15]\r\n");
}

TEST_F(FormMemoryTest, EachBrowseStartsWhereItsFieldWasLastAnsweredAndTheBindingWhereTheEffects) {
  FakeView& view = first;
  const fs::path envir = work / "Envir";
  fs::create_directories(envir);
  fs::create_directories(work / "plugins");
  fs::create_directories(work / "other");
  view.edits[FormEdit::EnvirDir] = envir.string();

  view.chosen = work / "plugins" / "effects.txt";
  remembering.EditDropEffectListButtonClick();
  EXPECT_EQ(view.calls.back(), "file: 选择光柱特效ID文件 | " + envir.string());
  // The binding field has not been answered yet, so its first browse starts where the effect file
  // was chosen. Once it has an answer of its own, that one counts, as the browse after the next
  // one shows.
  view.chosen = work / "other" / "bindings.txt";
  remembering.EditDropItemEffectListButtonClick();
  EXPECT_EQ(view.calls.back(), "file: 选择光柱绑定特效文件 | " + (work / "plugins").string())
      << "where the effect file was chosen";
  view.chosen.reset();
  remembering.EditDropEffectListButtonClick();
  EXPECT_EQ(view.calls.back(), "file: 选择光柱特效ID文件 | " + (work / "plugins").string());
  remembering.EditDropItemEffectListButtonClick();
  EXPECT_EQ(view.calls.back(), "file: 选择光柱绑定特效文件 | " + (work / "other").string());
  // Neither this folder nor the one above it exists. The browse still starts at the field's
  // directory, because the answer is given only after the dialog has opened.
  view.chosen = work / "servers" / "Envir";
  remembering.EditEnvirDirButtonClick();
  EXPECT_EQ(view.calls.back(), "folder: 版本Envir目录 | " + envir.string());
  ASSERT_TRUE(remembering.CloseRequested());

  // After a restart too; a folder since removed gives way to the nearest one above it.
  fs::remove(work / "other");
  FormBehaviour& again = Restart();
  // The field names a folder that exists, so a browse that starts elsewhere shows that the
  // remembered folder goes before the one in the field.
  restarted->edits[FormEdit::EnvirDir] = envir.string();
  again.EditDropEffectListButtonClick();
  EXPECT_EQ(restarted->calls.back(), "file: 选择光柱特效ID文件 | " + (work / "plugins").string());
  again.EditDropItemEffectListButtonClick();
  EXPECT_EQ(restarted->calls.back(), "file: 选择光柱绑定特效文件 | " + work.path().string());
  again.EditEnvirDirButtonClick();
  // The last answer was servers/Envir below the work folder. Neither of the two exists, so the
  // nearest folder above them is the work folder itself.
  EXPECT_EQ(restarted->calls.back(), "folder: 版本Envir目录 | " + work.path().string());
}

TEST_F(FormMemoryTest, DroppedFoldersAndFilesFillTheirFields) {
  FakeView& view = first;
  const fs::path server = work / "server";
  WriteBytes(server / "Envir" / "EffectImageList.txt", "");
  // The extension is in capitals while the default name has it in small letters, so a dropped file
  // is recognised whatever the case. It goes to the effect field, though the drop lies over the
  // binding field.
  const fs::path effects = work / "plugin" / fs::path(u8"特效ID文件.TXT");
  WriteBytes(effects, "");
  WriteBytes(work / "plugin" / "mine.txt", "");
  // Over the binding file's field, where a file of no default name goes.
  const int x = 300, y = 58;
  remembering.FilesDropped({server, effects, work / "plugin" / "mine.txt"}, x, y);
  // The server's folder was dropped, and the field gets its Envir subfolder. EffectImageList.txt
  // alone is enough to mark that as an Envir directory.
  EXPECT_EQ(view.edits[FormEdit::EnvirDir], (server / "Envir").string());
  EXPECT_EQ(view.edits[FormEdit::DropEffectList], core::ExactTextFromPath(effects).bytes());
  EXPECT_EQ(view.edits[FormEdit::DropItemEffectList], (work / "plugin" / "mine.txt").string());

  // During a run a drop changes nothing.
  MakeEnvir();
  const auto before = view.edits;
  view.onPendingEvents = [&] { remembering.FilesDropped({server}, x, y); };
  remembering.RzButtonStartClick();
  EXPECT_EQ(view.edits, before);
}

TEST_F(FormMemoryTest, TheVersionAndLicenceAreInTheStatusTooltipAndTheAboutBox) {
  const std::string expected = "Larkspan " + std::string(core::ProductVersion()) +
                               "\n许可：MIT License\n版权所有 (c) Larkspan developers";
  // FormCreate hands this text to the view and AboutClick shows the same one, so a single expected
  // string covers both places.
  EXPECT_EQ(first.version, expected);
  EXPECT_NE(first.version.find("Larkspan 0."), std::string::npos);
  first.calls.clear();
  remembering.AboutClick();
  EXPECT_EQ(first.calls, std::vector<std::string>{"info: 关于: " + expected});
}

}  // namespace
}  // namespace larkspan::form
