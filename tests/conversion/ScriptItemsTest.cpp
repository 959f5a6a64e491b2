/*
 * Runs the script renumbering over small temporary trees and checks what it leaves behind: the
 * collected file list, the rewritten bytes, the log and the calls made to the host. The tests
 * share a fixture whose state points at the temporary tree and whose host records what it is told.
 * The number 10000 passed to each run is added to the item numbers that can be converted, so 25
 * becomes 10025.
 */
#include "conversion/ScriptItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RecordingHost.h"
#include "support/SystemFacts.h"
#include "support/TempDir.h"
#include "text/AnsiCodePage.h"
#include "text/FileSystem.h"

namespace larkspan::conversion {
namespace {

namespace fs = std::filesystem;
using testing::Gbk;
using testing::ReadBytes;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteBytes;

class ScriptItemsTest : public ::testing::Test {
 protected:
  // Joining with an empty name makes the directory end in a separator.
  ScriptItemsTest() { state.EnvirDir = envir.path() / ""; }
  // The hook set by a test captures that test's object, so it must not outlive the test.
  ~ScriptItemsTest() override { text::SetFaultHook(nullptr); }

  // Does a full renumbering run, since the file list is filled as part of it. Names come back
  // relative to the tree and with forward slashes, so one expected list serves every platform.
  std::vector<std::string> CollectedNames() {
    RenumberScriptItems(state, host, 10000);
    std::vector<std::string> names;
    for (fs::path script : state.ScriptFiles)
      names.push_back(fs::relative(script, envir.path()).generic_string());
    return names;
  }
  // Log entries are held in the ANSI code page; they are turned into UTF-8 here to compare with
  // the literals in this source.
  std::vector<std::string> Log() const {
    std::vector<std::string> log;
    for (const std::string& entry : state.ConvertLog) log.push_back(text::Utf8FromAnsi(entry));
    return log;
  }

  TempDir envir;
  SharedState state;
  RecordingHost host;
};

TEST_F(ScriptItemsTest, CollectsTxtFilesOfTheThreeFoldersDepthFirstInByteOrder) {
  // The list mixes files to collect with near misses: a longer extension, a .txt in the middle of
  // a name, and a folder outside the three. A file named just .txt counts.
  for (const char* name :
       {"QuestDiary/q.txt", "Npc_def/b.txt", "Npc_def/a/z.TXT", "Npc_def/a/y/x.Txt",
        "Npc_def/c.txt", "Npc_def/readme.text", "Npc_def/notes.txt.bak", "Market_Def/.txt",
        "Other/o.txt", "Market_Def/m.txt"}) {
    WriteBytes(envir / name, "");
  }
  // A folder whose name ends in .txt must not be taken for a script.
  fs::create_directories(envir / "Npc_def" / "dir.txt");
  // In byte order "a" comes before "b.txt" and "y" before "z.TXT", so the files of those
  // subfolders come ahead of their neighbours.
  EXPECT_EQ(CollectedNames(),
            (std::vector<std::string>{"Market_Def/.txt", "Market_Def/m.txt", "Npc_def/a/y/x.Txt",
                                      "Npc_def/a/z.TXT", "Npc_def/b.txt", "Npc_def/c.txt",
                                      "QuestDiary/q.txt"}));
}

TEST_F(ScriptItemsTest, NeverWalksAFolderTwice) {
  if (std::string why = testing::WhyNoSymbolicLinks(envir.path()); !why.empty())
    GTEST_SKIP() << why;
  WriteBytes(envir / "Npc_def" / "sub" / "a.txt", "");
  // The first link leads back to a folder above it, and the second gives a walked folder another
  // name. Following either would list a.txt again or never end.
  fs::create_directory_symlink(envir / "Npc_def", envir / "Npc_def" / "sub" / "loop");
  fs::create_directory_symlink(envir / "Npc_def", envir / "QuestDiary");
  EXPECT_EQ(CollectedNames(), (std::vector<std::string>{"Npc_def/sub/a.txt"}));
}

TEST_F(ScriptItemsTest, FindsTheFoldersWhateverTheirCase) {
  WriteBytes(envir / "NPC_DEF" / "a.txt", "");
  WriteBytes(envir / "questdiary" / "b.txt", "");
  // Where names ignore case, the folders are found under the tool's own spelling.
  EXPECT_EQ(CollectedNames(),
            testing::kNamesIgnoreCase
                ? (std::vector<std::string>{"Npc_def/a.txt", "QuestDiary/b.txt"})
                : (std::vector<std::string>{"NPC_DEF/a.txt", "questdiary/b.txt"}));
}

TEST_F(ScriptItemsTest, WritesConvertedScriptsAndListsFailedOnes) {
  // The four scripts cover the four outcomes: converted only, failed only, both in one file, and
  // nothing to convert.
  std::string onlyFailures = Gbk("<ItemShow:x:a>\n");
  WriteBytes(envir / "Market_Def" / "a.txt", Gbk("说明\n<ItemShow:25:宝石>\n"));
  WriteBytes(envir / "Market_Def" / "b.txt", onlyFailures);
  WriteBytes(envir / "Market_Def" / "c.txt",
             Gbk("SOCKETABLEITEM 1 2 3 4 5 6 7 8 25\n<ItemShow:0>\n"));
  WriteBytes(envir / "Market_Def" / "d.txt", "nothing\n");
  RenumberScriptItems(state, host, 10000);

  // Rewriting a script also turns its LF line ends into CRLF, which is why the scripts that are
  // not written are compared with their LF intact.
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "a.txt"), Gbk("说明\r\n<ItemShow:10025:宝石>\r\n"));
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "b.txt"), onlyFailures)
      << "a script with failures only is not written";
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "c.txt"),
            Gbk("SOCKETABLEITEM 1 2 3 4 5 6 7 8 10025\r\n<ItemShow:0>\r\n"));
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "d.txt"), "nothing\n")
      << "an untouched script keeps its line ends";
  // A script with a failure is listed even if other lines in it were converted and written, as in
  // c.txt. The list follows the order of the scripts.
  EXPECT_EQ(host.manualFix, (std::vector<fs::path>{envir / "Market_Def" / "b.txt",
                                                   envir / "Market_Def" / "c.txt"}));

  std::string separator(42, '=');
  std::string dir = (envir / "Market_Def").string() + char(fs::path::preferred_separator);
  EXPECT_EQ(Log(), (std::vector<std::string>{"转换：1", "脚本：" + dir + "a.txt", separator,
                                             "行号：1", "失败：<ItemShow:x:a>->x", "出错：1",
                                             "脚本：" + dir + "b.txt", separator, "行号：2",
                                             "失败：<ItemShow:0>->0", "转换：1", "出错：1",
                                             "脚本：" + dir + "c.txt", separator}));
  // The old list is cleared before anything else, so entries of an earlier run cannot mix with
  // those of this one.
  EXPECT_EQ(host.calls.front(), "clear manual-fix list");
  EXPECT_EQ(host.calls[1], "progress: 0/4");
  // Pending events run once per script, d.txt included.
  EXPECT_EQ(host.pendingEventRuns, 4);
}

TEST_F(ScriptItemsTest, KeepsTheEncodingAndEveryCharacterOfUnicodeScripts) {
  // Neither the emoji nor the check mark exists in GBK, so a detour through the ANSI code page
  // would lose them.
  WriteBytes(envir / "QuestDiary" / "u8.txt", "\xEF\xBB\xBF😀<ItemShow:5:✔>😀\r\nkeep\n");
  // The length is given because the text holds zero bytes: 2 for the byte order mark and 12
  // characters of 2 bytes make 26. In "\0005" the escape ends after three octal digits, leaving a
  // zero byte and then the character 5.
  WriteBytes(envir / "QuestDiary" / "u16.txt",
             std::string("\xFF\xFE<\0I\0t\0e\0m\0S\0h\0o\0w\0:\0005\0>\0", 26));
  RenumberScriptItems(state, host, 10000);
  EXPECT_EQ(ReadBytes(envir / "QuestDiary" / "u8.txt"),
            "\xEF\xBB\xBF😀<ItemShow:10005:✔>😀\r\nkeep\r\n");
  std::string expected = "\xFF\xFE";
  // The input has neither a second colon nor a line end; the output gains both. A zero after each
  // ASCII byte makes it little-endian UTF-16.
  for (char c : std::string("<ItemShow:10005:>\r\n")) expected += std::string{c, '\0'};
  EXPECT_EQ(ReadBytes(envir / "QuestDiary" / "u16.txt"), expected);
}

TEST_F(ScriptItemsTest, LogsChineseScriptPathsInGbk) {
  WriteBytes(envir / "Npc_def" / "比奇城" / "老兵.txt", "<ItemShow:1:a>");
  RenumberScriptItems(state, host, 10000);
  // Entry 0 is the count of converted items, and the path follows it.
  EXPECT_EQ(state.ConvertLog[1],
            Gbk("脚本：" + (envir / "Npc_def" / "比奇城" / "老兵.txt").string()));
}

TEST_F(ScriptItemsTest, AFailureStopsAtTheScriptThatFailed) {
  WriteBytes(envir / "Npc_def" / "a.txt", "<ItemShow:1:a>\n");
  WriteBytes(envir / "Npc_def" / "b.txt", "<ItemShow:2:a>\n");
  WriteBytes(envir / "Npc_def" / "c.txt", "<ItemShow:3:a>\n");
  // A non-empty string from the hook makes the operation fail with that reason, and an empty one
  // lets it go on. The prefix test also catches a longer file name that begins with b.txt.
  text::SetFaultHook([&](text::FileOperation operation, const fs::path& path) {
    bool writingB =
        operation == text::FileOperation::Write && path.filename().string().starts_with("b.txt");
    return writingB ? std::string("No space left on device") : std::string();
  });
  try {
    RenumberScriptItems(state, host, 10000);
    FAIL() << "the step must raise the failure";
  } catch (const text::FileError& error) {
    EXPECT_NE(std::string(error.what()).find("No space left on device"), std::string::npos);
  }
  // There is no rollback: a.txt stays converted, b.txt keeps its old bytes and c.txt is not
  // reached.
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"), "<ItemShow:10001:a>\r\n");
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "b.txt"), "<ItemShow:2:a>\n");
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "c.txt"), "<ItemShow:3:a>\n");
  EXPECT_EQ(host.calls.back(), "progress: 2/3");
}

}  // namespace
}  // namespace larkspan::conversion
