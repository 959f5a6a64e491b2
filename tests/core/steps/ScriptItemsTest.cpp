#include "core/steps/ScriptItems.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/encoding/AnsiCodePage.h"
#include "core/files/FileSystem.h"
#include "support/BindMount.h"
#include "support/DeepTree.h"
#include "support/RecordingHost.h"
#include "support/ScriptedFileCalls.h"
#include "support/StepsAlone.h"
#include "support/SystemFacts.h"
#include "support/TempDir.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;
using testing::Gbk;
using testing::ReadBytes;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteBytes;

class ScriptItemsTest : public ::testing::Test {
 protected:
  ScriptItemsTest() { state.EnvirDir = envir.path() / ""; }

  std::vector<std::string> CollectedNames() {
    RenumberScriptItems(state, host, 10000);
    std::vector<std::string> names;
    for (fs::path script : state.ScriptFiles)
      names.push_back(fs::relative(script, envir.path()).generic_string());
    return names;
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> log;
    for (const core::AnsiString& entry : state.ConvertLog) {
      log.push_back(core::Utf8FromAnsi(entry).bytes());
    }
    return log;
  }

  TempDir envir;
  RunResults state;
  RecordingHost host;
};

TEST_F(ScriptItemsTest, CollectsTxtFilesOfTheThreeFoldersDepthFirstInByteOrder) {
  for (const char* name :
       {"QuestDiary/q.txt", "Npc_def/b.txt", "Npc_def/a/z.TXT", "Npc_def/a/y/x.Txt",
        "Npc_def/c.txt", "Npc_def/readme.text", "Npc_def/notes.txt.bak", "Market_Def/.txt",
        "Other/o.txt", "Market_Def/m.txt"}) {
    WriteBytes(envir / name, "");
  }
  // A folder whose name ends in .txt is not a script, so it must not appear below.
  fs::create_directories(envir / "Npc_def" / "dir.txt");
  EXPECT_EQ(CollectedNames(),
            (std::vector<std::string>{"Market_Def/.txt", "Market_Def/m.txt", "Npc_def/a/y/x.Txt",
                                      "Npc_def/a/z.TXT", "Npc_def/b.txt", "Npc_def/c.txt",
                                      "QuestDiary/q.txt"}));
}

TEST_F(ScriptItemsTest, NeverWalksAFolderTwice) {
  if (std::string why = testing::WhyNoSymbolicLinks(envir.path()); !why.empty())
    GTEST_SKIP() << why;
  WriteBytes(envir / "Npc_def" / "sub" / "a.txt", "");
  // QuestDiary leads to a folder already walked, and loop leads back to a folder above itself,
  // which without a check would be entered without end.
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
  std::string onlyFailures = Gbk("<ItemShow:x:a>\n");
  WriteBytes(envir / "Market_Def" / "a.txt", Gbk("说明\n<ItemShow:25:宝石>\n"));
  WriteBytes(envir / "Market_Def" / "b.txt", onlyFailures);
  WriteBytes(envir / "Market_Def" / "c.txt",
             Gbk("SOCKETABLEITEM 1 2 3 4 5 6 7 8 25\n<ItemShow:0>\n"));
  WriteBytes(envir / "Market_Def" / "d.txt", "nothing\n");
  RenumberScriptItems(state, host, 10000);

  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "a.txt"), Gbk("说明\r\n<ItemShow:10025:宝石>\r\n"));
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "b.txt"), onlyFailures)
      << "a script with failures only is not written";
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "c.txt"),
            Gbk("SOCKETABLEITEM 1 2 3 4 5 6 7 8 10025\r\n<ItemShow:0>\r\n"));
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "d.txt"), "nothing\n")
      << "an untouched script keeps its line ends";
  EXPECT_EQ(host.manualFix, (std::vector<fs::path>{envir / "Market_Def" / "b.txt",
                                                   envir / "Market_Def" / "c.txt"}));

  std::string separator(42, '=');
  std::string dir = (envir / "Market_Def").string() + char(fs::path::preferred_separator);
  EXPECT_EQ(Log(), (std::vector<std::string>{"转换：1", "脚本：" + dir + "a.txt", separator,
                                             "行号：1", "失败：<ItemShow:x:a>->x", "出错：1",
                                             "脚本：" + dir + "b.txt", separator, "行号：2",
                                             "失败：<ItemShow:0>->0", "转换：1", "出错：1",
                                             "脚本：" + dir + "c.txt", separator}));
  EXPECT_EQ(host.calls.front(), "clear manual-fix list");
  EXPECT_EQ(host.calls[1], "progress: 0/4");
  EXPECT_EQ(host.pendingEventRuns, 4);
  EXPECT_EQ(state.ConvertedScripts, 2u) << "a and c were written";
  EXPECT_EQ(state.ManualFixScripts, 2u);
  EXPECT_EQ(host.reached, (std::vector<std::string>{"1/4", "2/4", "3/4", "4/4"}));
}

TEST_F(ScriptItemsTest, KeepsTheEncodingAndEveryCharacterOfUnicodeScripts) {
  WriteBytes(envir / "QuestDiary" / "u8.txt", "\xEF\xBB\xBF😀<ItemShow:5:✔>😀\r\nkeep\n");
  // The NUL after the colon is spelled \000 because \05 would be read as one octal escape and
  // swallow the digit. The length is the 2 bytes of the mark and 12 characters of 2 bytes each, 26
  // in all.
  WriteBytes(envir / "QuestDiary" / "u16.txt",
             std::string("\xFF\xFE<\0I\0t\0e\0m\0S\0h\0o\0w\0:\0005\0>\0", 26));
  RenumberScriptItems(state, host, 10000);
  EXPECT_EQ(ReadBytes(envir / "QuestDiary" / "u8.txt"),
            "\xEF\xBB\xBF😀<ItemShow:10005:✔>😀\r\nkeep\r\n");
  std::string expected = "\xFF\xFE";
  // The item had no name part, and the converted form gains a colon for an empty one. The last
  // line also gains the CR LF it lacked.
  for (char c : std::string("<ItemShow:10005:>\r\n")) expected += std::string{c, '\0'};
  EXPECT_EQ(ReadBytes(envir / "QuestDiary" / "u16.txt"), expected);
}

// The stray byte once stayed in the converted line, so that the CR LF after it fell on odd
// offsets and the rest of the file read as other characters.
TEST_F(ScriptItemsTest, AUtf16ScriptWithAStrayLastByteKeepsItAfterTheLastLineBreak) {
  auto utf16 = [](std::string_view ascii) {
    std::string bytes;
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
  };
  // The "A" is one byte without its second half. It has to end up behind the new CR LF, so that
  // the line break starts on an even offset.
  WriteBytes(envir / "QuestDiary" / "odd.txt", "\xFF\xFE" + utf16("<ItemShow:5:a>") + "A");
  RenumberScriptItems(state, host, 10000);
  EXPECT_EQ(ReadBytes(envir / "QuestDiary" / "odd.txt"),
            "\xFF\xFE" + utf16("<ItemShow:10005:a>\r\n") + "A");
}

TEST_F(ScriptItemsTest, LogsChineseScriptPathsInGbk) {
  WriteBytes(envir / "Npc_def" / "比奇城" / "老兵.txt", "<ItemShow:1:a>");
  RenumberScriptItems(state, host, 10000);
  EXPECT_EQ(state.ConvertLog[1].bytes(),
            Gbk("脚本：" + (envir / "Npc_def" / "比奇城" / "老兵.txt").string()));
}

TEST_F(ScriptItemsTest, AFailureStopsAtTheScriptThatFailed) {
  WriteBytes(envir / "Npc_def" / "a.txt", "<ItemShow:1:a>\n");
  WriteBytes(envir / "Npc_def" / "b.txt", "<ItemShow:2:a>\n");
  WriteBytes(envir / "Npc_def" / "c.txt", "<ItemShow:3:a>\n");
  // The writes of b.txt's replacement, which follow the reading of it, fail.
  testing::ScriptedFileCalls files;
  bool replacingB = false;
  files.before = [&](std::string_view call, const fs::path& path) {
    if (call == "OpenForReadingAt" || call == "OpenToReadAt") {
      replacingB = path.filename() == "b.txt";
    }
    return call == "WriteFully" && replacingB ? testing::InjectedError("No space left on device")
                                              : std::error_code();
  };
  RunOutputs outputs = RunOutputs::Direct(state.EnvirDir, files);
  try {
    RenumberScriptItems(state, host, 10000, outputs);
    FAIL() << "the step must raise the failure";
  } catch (const core::FileError& error) {
    EXPECT_NE(std::string(error.what()).find("No space left on device"), std::string::npos);
  }
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"), "<ItemShow:10001:a>\r\n");
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "b.txt"), "<ItemShow:2:a>\n");
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "c.txt"), "<ItemShow:3:a>\n");
  EXPECT_EQ(host.calls.back(), "progress: 2/3");
}

// A disk that the new files of the scripts before filled: they are put in place, which gives
// back the room of their originals, and the script is written once more. A disk still full
// then stops the step at that script, as any failed write does.
TEST_F(ScriptItemsTest, AFullDiskPutsTheWaitingScriptsInPlaceAndTriesOnceMore) {
  const fs::path dir = envir / "Npc_def";
  for (const int fullWrites : {1, 2}) {
    SCOPED_TRACE(std::to_string(fullWrites) + " writes of b.txt find the disk full");
    fs::remove_all(dir);
    WriteBytes(dir / "a.txt", "<ItemShow:1:a>\n");
    WriteBytes(dir / "b.txt", "<ItemShow:2:b>\n");
    WriteBytes(dir / "c.txt", "<ItemShow:3:c>\n");
    testing::ScriptedFileCalls files;
    bool writingB = false;
    int full = 0;
    files.before = [&](std::string_view call, const fs::path& path) {
      // From b.txt's reading to c.txt's: a.txt may be read again meanwhile, to be checked.
      if (call == "OpenForReadingAt" || call == "OpenToReadAt") {
        if (path.filename() == "b.txt") writingB = true;
        if (path.filename() == "c.txt") writingB = false;
      }
      if (call == "WriteFully" && writingB && full < fullWrites) {
        ++full;
        return std::make_error_code(std::errc::no_space_on_device);
      }
      return std::error_code();
    };
    RunOutputs outputs = RunOutputs::Direct(state.EnvirDir, files);
    bool stopped = false;
    try {
      RenumberScriptItems(state, host, 10000, outputs);
    } catch (const core::FileError& error) {
      stopped = true;
      EXPECT_NE(std::string(error.what()).find((dir / "b.txt").string()), std::string::npos);
    }
    EXPECT_EQ(full, fullWrites);
    EXPECT_EQ(stopped, fullWrites > 1);
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "<ItemShow:10001:a>\r\n");
    EXPECT_EQ(ReadBytes(dir / "b.txt"), stopped ? "<ItemShow:2:b>\n" : "<ItemShow:10002:b>\r\n");
    EXPECT_EQ(ReadBytes(dir / "c.txt"), stopped ? "<ItemShow:3:c>\n" : "<ItemShow:10003:c>\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
  }
}

// The scripts before one that found the disk full cannot be put in place: the step stops with
// that failure, and the script that found the disk full is logged once, as not written.
TEST_F(ScriptItemsTest, AFullDiskWhoseWaitingScriptsCannotBePutInPlaceStillLogsTheScript) {
  const fs::path dir = envir / "Npc_def";
  WriteBytes(dir / "a.txt", "<ItemShow:1:a>\n");
  WriteBytes(dir / "b.txt", "<ItemShow:2:b>\n<ItemShow:x:b>\n");
  testing::ScriptedFileCalls files;
  bool writingB = false;
  files.before = [&](std::string_view call, const fs::path& path) {
    if ((call == "OpenForReadingAt" || call == "OpenToReadAt") && path.filename() == "b.txt") {
      writingB = true;
    }
    if (call == "WriteFully" && writingB)
      return std::make_error_code(std::errc::no_space_on_device);
    if (call == "ReplaceAt" && path.filename() == "a.txt") {
      return testing::InjectedError("the disk went away");
    }
    return std::error_code();
  };
  RunOutputs outputs = RunOutputs::Direct(state.EnvirDir, files);
  try {
    RenumberScriptItems(state, host, 10000, outputs);
    FAIL() << "the step must raise the failure";
  } catch (const core::FileError& error) {
    EXPECT_NE(std::string(error.what()).find("the disk went away"), std::string::npos);
  }
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "<ItemShow:1:a>\n");
  EXPECT_EQ(ReadBytes(dir / "b.txt"), "<ItemShow:2:b>\n<ItemShow:x:b>\n");
  const std::vector<std::string> log = Log();
  for (const char* name : {"a.txt", "b.txt"}) {
    SCOPED_TRACE(name);
    const auto block = std::find(log.begin(), log.end(), "脚本：" + (dir / name).string());
    ASSERT_NE(block, log.end());
    EXPECT_EQ(std::count(block, log.end(), *block), 1);
    const auto start =
        std::find(std::make_reverse_iterator(block), log.rend(), std::string(42, '='));
    EXPECT_TRUE(std::any_of(start.base(), block, [](const std::string& entry) {
      return entry.starts_with("未写入：");
    }));
  }
  EXPECT_EQ(host.manualFix, (std::vector<fs::path>{dir / "b.txt"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// A script changed by someone else between its reading and its replacement keeps that change:
// its new contents are not put in its place, the step stops naming it, the script before it
// stays converted and the one after it as it was, with no new file left beside them.
TEST_F(ScriptItemsTest, AScriptChangedWhileItWasConvertedKeepsTheChange) {
  const fs::path dir = envir / "Npc_def";
  struct Change {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string left;
    // Last written an hour before it is read, so that its times alone must tell the change.
    bool longAgo = false;
    bool ofContents = true;  // not only of its attributes
  };
  const Change changes[] = {
      // The same size and modification time: only the contents tell.
      {"edited in place within the same tick",
       [](const fs::path& b) {
         const fs::file_time_type time = fs::last_write_time(b);
         WriteBytes(b, "<ItemShow:9:b>\n");
         fs::last_write_time(b, time);
       },
       "<ItemShow:9:b>\n"},
      {"grown", [](const fs::path& b) { WriteBytes(b, "<ItemShow:2:b>\n<ItemShow:5:b>\n"); },
       "<ItemShow:2:b>\n<ItemShow:5:b>\n"},
      {"swapped for another file",
       [](const fs::path& b) {
         const fs::file_time_type time = fs::last_write_time(b);
         WriteBytes(b.parent_path() / "b.other", "<ItemShow:2:b>\n");
         fs::last_write_time(b.parent_path() / "b.other", time);
         fs::rename(b.parent_path() / "b.other", b);
       },
       "<ItemShow:2:b>\n"},
#ifndef _WIN32
      {"edited to the same size, its time set back",
       [](const fs::path& b) {
         const fs::file_time_type time = fs::last_write_time(b);
         WriteBytes(b, "<ItemShow:9:b>\n");
         fs::last_write_time(b, time);
       },
       "<ItemShow:9:b>\n", true},
      {"its permissions changed",
       [](const fs::path& b) {
         fs::permissions(b, fs::perms::owner_read | fs::perms::owner_write);
       },
       "<ItemShow:2:b>\n", true, false},
#endif
  };
  // Made as its new file is created, or, where a script's facts are asked once it is read,
  // between the two: a change there shows in the facts, which must not pass for those read.
  std::vector<std::string_view> moments{"CreateNewWithModeAt"};
#ifndef _WIN32
  moments.push_back("FactsOfFile");
#endif
  for (const std::string_view moment : moments) {
    for (const Change& change : changes) {
      if (moment == "FactsOfFile" && !change.ofContents) continue;
      SCOPED_TRACE(std::string(change.what) + " at " + std::string(moment));
      fs::remove_all(dir);
      WriteBytes(dir / "a.txt", "<ItemShow:1:a>\n");
      WriteBytes(dir / "b.txt", "<ItemShow:2:b>\n");
      WriteBytes(dir / "c.txt", "<ItemShow:3:c>\n");
      // As if written in the very tick it is read, so that its time cannot tell a later write.
      fs::last_write_time(dir / "b.txt", fs::file_time_type::clock::now() +
                                             std::chrono::hours(change.longAgo ? -1 : 1));
      testing::ScriptedFileCalls files;
      bool readB = false;
      bool changed = false;
      files.before = [&](std::string_view call, const fs::path& path) {
        if (call == "OpenForReadingAt" || call == "OpenToReadAt")
          readB = path.filename() == "b.txt";
        if (readB && !changed &&
            (call == moment || (moment == "CreateNewWithModeAt" && call == "CreateNewAt"))) {
          changed = true;
          change.make(dir / "b.txt");
        }
        return std::error_code();
      };
      RunOutputs outputs = RunOutputs::Direct(state.EnvirDir, files);
      try {
        RenumberScriptItems(state, host, 10000, outputs);
        ADD_FAILURE() << "the step must stop at the changed script";
      } catch (const core::FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "the file changed while it was being converted: " + (dir / "b.txt").string());
      }
      EXPECT_TRUE(changed);
      EXPECT_EQ(ReadBytes(dir / "a.txt"), "<ItemShow:10001:a>\r\n");
      EXPECT_EQ(ReadBytes(dir / "b.txt"), change.left);
      EXPECT_EQ(ReadBytes(dir / "c.txt"), "<ItemShow:3:c>\n");
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
    }
  }
}

// A name that shows another file once the walk is done (a link to a file outside the tree, or
// another file renamed over it) is neither converted nor written: it is left for the operator.
// Nor is what the other file holds logged for it, even when nothing in it converts.
TEST_F(ScriptItemsTest, AScriptReplacedAfterTheWalkIsLeftAsItIsNow) {
  TempDir outside;
  WriteBytes(outside / "canary.txt", "<ItemShow:7:c>\n");
  const fs::path dir = envir / "Npc_def";
  WriteBytes(dir / "a.txt", "<ItemShow:1:a>\n");
  WriteBytes(dir / "b.txt", "<ItemShow:2:b>\n");
  WriteBytes(dir / "c.txt", "<ItemShow:3:c>\n");
  WriteBytes(dir / "d.txt", "<ItemShow:5:d>\n");
  WriteBytes(dir / "other.dat", "<ItemShow:4:o>\n");
  WriteBytes(dir / "failing.dat", "<ItemShow:OTHER:o>\n");
  bool walked = false;
  RenumberScriptItems(state, host, 10000, [&] {
    if (std::exchange(walked, true)) return;
#ifdef _WIN32
    // A copy made while the script still exists, so that it is another file.
    fs::copy_file(outside / "canary.txt", dir / "a.new");
    fs::rename(dir / "a.new", dir / "a.txt");
#else
    fs::remove(dir / "a.txt");
    fs::create_symlink(outside / "canary.txt", dir / "a.txt");
#endif
    fs::rename(dir / "other.dat", dir / "b.txt");
    fs::rename(dir / "failing.dat", dir / "d.txt");
  });
  EXPECT_EQ(ReadBytes(outside / "canary.txt"), "<ItemShow:7:c>\n");
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "<ItemShow:7:c>\n");
  EXPECT_EQ(ReadBytes(dir / "b.txt"), "<ItemShow:4:o>\n");
  EXPECT_EQ(ReadBytes(dir / "c.txt"), "<ItemShow:10003:c>\r\n");
  EXPECT_EQ(ReadBytes(dir / "d.txt"), "<ItemShow:OTHER:o>\n");
  EXPECT_EQ(host.manualFix, (std::vector<fs::path>{dir / "a.txt", dir / "b.txt", dir / "d.txt"}));
  const std::vector<std::string> log = Log();
  for (const char* name : {"a.txt", "b.txt", "d.txt"}) {
    EXPECT_NE(
        std::find(log.begin(), log.end(),
                  "跳过：" + (dir / name).string() + " (replaced during the run; not converted)"),
        log.end())
        << name;
  }
  for (const std::string& line : log) EXPECT_EQ(line.find("OTHER"), std::string::npos) << line;
}

// What is put under a script's name after the walk, when it cannot be read as a file, stops the
// step with the reason: it is no regular file.
TEST_F(ScriptItemsTest, AScriptReplacedAfterTheWalkByNoRegularFileStopsTheStepAndSaysWhy) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no pipes in a folder";
#else
  struct Swap {
    const char* what;
    std::function<int(const fs::path&)> make;  // returns a descriptor to close afterwards
  };
  const Swap swaps[] = {
      {"a folder",
       [](const fs::path& b) {
         EXPECT_TRUE(fs::create_directory(b));
         return -1;
       }},
      {"a pipe with a writer and nothing written",
       [](const fs::path& b) {
         EXPECT_EQ(mkfifo(b.c_str(), 0644), 0);
         return open(b.c_str(), O_RDWR | O_NONBLOCK);
       }},
  };
  for (const Swap& swap : swaps) {
    SCOPED_TRACE(swap.what);
    TempDir tree;
    RunResults run;
    run.EnvirDir = tree.path() / "";
    const fs::path dir = tree / "Npc_def";
    WriteBytes(dir / "a.txt", "<ItemShow:1:a>\n");
    WriteBytes(dir / "b.txt", "<ItemShow:2:b>\n");
    int descriptor = -1;
    bool walked = false;
    try {
      RenumberScriptItems(run, host, 10000, [&] {
        if (std::exchange(walked, true)) return;
        fs::remove(dir / "b.txt");
        descriptor = swap.make(dir / "b.txt");
      });
      ADD_FAILURE() << "the step must stop at the name";
    } catch (const core::FileError& error) {
      EXPECT_EQ(std::string(error.what()),
                "cannot read file '" + (dir / "b.txt").string() + "': not a regular file");
    }
    if (descriptor >= 0) close(descriptor);
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "<ItemShow:10001:a>\r\n");
  }
#endif
}

TEST_F(ScriptItemsTest, ScriptsThatAreNoRegularFilesAreSkippedAndNamedInTheLog) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no pipes or device links in a folder";
#else
  const fs::path dir = envir / "Npc_def";
  WriteBytes(dir / "a.txt", "<ItemShow:1:a>\n");
  // Opening a pipe for reading waits for a writer, and /dev/zero never ends, so trying to read
  // either would hang the step. The kind of file has to be known before it is read.
  ASSERT_EQ(mkfifo((dir / "b.txt").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir / "c.txt");
  fs::create_symlink(dir / "nowhere", dir / "d.txt");
  EXPECT_EQ(CollectedNames(), (std::vector<std::string>{"Npc_def/a.txt"}));
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "跳过：" + (dir / "b.txt").string() + " (not a regular file)",
                       "跳过：" + (dir / "c.txt").string() + " (not a regular file)",
                       "跳过：" + (dir / "d.txt").string() + " (not a regular file)", "转换：1",
                       "脚本：" + (dir / "a.txt").string(), std::string(42, '=')}));
  // The pipe must not have been replaced by a regular file under its name.
  EXPECT_TRUE(fs::is_fifo(dir / "b.txt"));
#endif
}

TEST_F(ScriptItemsTest, AScriptReachedAgainThroughALinkIsConvertedOnceAndTheLinkStays) {
  if (std::string why = testing::WhyNoSymbolicLinks(envir.path()); !why.empty())
    GTEST_SKIP() << why;
  const fs::path dir = envir / "Market_Def";
  // The script can be reached as a.txt, as link.txt and through QuestDiary. Converted once, 25
  // becomes 10025; a second pass would make it 20025.
  WriteBytes(dir / "a.txt", "SOCKETABLEITEM 1 2 3 4 5 6 7 8 25\n");
  fs::create_symlink("a.txt", dir / "link.txt");
  fs::create_directory_symlink(dir, envir / "QuestDiary");
  EXPECT_EQ(CollectedNames(), (std::vector<std::string>{"Market_Def/a.txt"}));
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "SOCKETABLEITEM 1 2 3 4 5 6 7 8 10025\r\n");
  // A replacement moved onto the link's name would have turned the link into a file of its own.
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(Log()[0], "跳过：" + (dir / "link.txt").string() + " (same file as " +
                          (dir / "a.txt").string() + ")");
}

TEST_F(ScriptItemsTest, AHardLinkedScriptIsConvertedOnceAndKeepsAllItsNames) {
  WriteBytes(envir / "Npc_def" / "a.txt", "<ItemShow:1:a>\n");
  // All three names lie in folders that the step walks, so it can account for each of them. The
  // case of a name outside those folders is tested below.
  fs::create_hard_link(envir / "Npc_def" / "a.txt", envir / "Npc_def" / "b.txt");
  fs::create_directories(envir / "QuestDiary");
  fs::create_hard_link(envir / "Npc_def" / "a.txt", envir / "QuestDiary" / "c.txt");
  EXPECT_EQ(CollectedNames(), (std::vector<std::string>{"Npc_def/a.txt"}));
  for (const char* name : {"Npc_def/a.txt", "Npc_def/b.txt", "QuestDiary/c.txt"}) {
    EXPECT_EQ(ReadBytes(envir / name), "<ItemShow:10001:a>\r\n") << name;
  }
  // Replacing a.txt with a new file would leave the other two names on the old one. A count of 3
  // shows that they still share one file.
  EXPECT_EQ(testing::HardLinkCount(envir / "QuestDiary" / "c.txt"), 3u);
}

// A name of the script beyond the folders walked may lie outside the Envir directory, whose
// file would be written through it: the script is left as it is, for a manual fix.
TEST_F(ScriptItemsTest, AScriptWithANameBeyondTheScriptFoldersIsLeftForAManualFix) {
  const fs::path script = envir / "Npc_def" / "a.txt";
  WriteBytes(script, "<ItemShow:1:a>\n");
  // The Envir directory itself is not one of the folders walked, so the step meets one name of a
  // file that has two.
  fs::create_hard_link(script, envir / "elsewhere.txt");
  if (testing::HardLinkCount(script) != 2) GTEST_SKIP() << "no hard links here";
  RenumberScriptItems(state, host, 10000);
  EXPECT_EQ(ReadBytes(envir / "elsewhere.txt"), "<ItemShow:1:a>\n");
  EXPECT_EQ(host.manualFix, (std::vector<fs::path>{script}));
  const std::vector<std::string> log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& entry) {
                           return entry.find("hard links") != std::string::npos;
                         }),
            log.end());
}

TEST_F(ScriptItemsTest, AScriptOfAnotherUserKeepsItsOwnerAndMode) {
#ifdef _WIN32
  GTEST_SKIP() << "owner and mode are POSIX's; ReplaceFileW keeps the ACL";
#else
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const fs::path script = envir / "Npc_def" / "server.txt";
  WriteBytes(script, "<ItemShow:1:a>\n");
  // User and group differ from each other and from root's, so neither a mix-up nor a new file
  // owned by root would pass.
  ASSERT_EQ(chown(script.c_str(), 1500, 1501), 0);
  ASSERT_EQ(chmod(script.c_str(), 0640), 0);
  RenumberScriptItems(state, host, 10000);
  struct stat status;
  ASSERT_EQ(stat(script.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 1500u);
  EXPECT_EQ(status.st_gid, 1501u);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(script), "<ItemShow:10001:a>\r\n");
#endif
}

// A script of the run's own user keeps its permissions, also those the file mode mask would
// take off a new file, and its extended attributes.
TEST_F(ScriptItemsTest, AScriptKeepsItsPermissionsAndExtendedAttributes) {
#ifdef _WIN32
  GTEST_SKIP() << "permission bits and extended attributes are POSIX's";
#else
  const mode_t mask = umask(022);
  const fs::path dir = envir / "Npc_def";
  const mode_t modes[] = {0604, 0666, 0600, 0750};
  for (mode_t mode : modes) {
    const fs::path script = dir / ("m" + std::to_string(mode) + ".txt");
    WriteBytes(script, "<ItemShow:1:a>\n");
    ASSERT_EQ(chmod(script.c_str(), mode), 0);
  }
  const fs::path tagged = dir / "tagged.txt";
  WriteBytes(tagged, "<ItemShow:1:a>\n");
  const bool attributes = setxattr(tagged.c_str(), "user.origin", "server", 6, 0) == 0;
  RenumberScriptItems(state, host, 10000);
  umask(mask);
  for (mode_t mode : modes) {
    const fs::path script = dir / ("m" + std::to_string(mode) + ".txt");
    struct stat status;
    ASSERT_EQ(stat(script.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode) << script;
    EXPECT_EQ(ReadBytes(script), "<ItemShow:10001:a>\r\n");
  }
  EXPECT_EQ(ReadBytes(tagged), "<ItemShow:10001:a>\r\n");
  if (!attributes) GTEST_SKIP() << "this file system takes no user attributes";
  char value[16] = {};
  EXPECT_EQ(getxattr(tagged.c_str(), "user.origin", value, sizeof value), 6);
  EXPECT_EQ(std::string(value), "server");
#endif
}

// A folder's default ACL gives each new file an ACL of its own: a script that had none, and was
// rewritten through a new file, has none either, in both ways a script is replaced.
TEST_F(ScriptItemsTest, AScriptWithoutAnAclGetsNoneFromItsFoldersDefault) {
#ifndef __linux__
  GTEST_SKIP() << "ACLs are extended attributes on Linux";
#else
  const fs::path dir = envir / "Npc_def";
  fs::create_directories(dir);
  // Version 2; the owner, user 1500, the group, the mask and others, each with its permissions.
  const std::uint32_t entries[][2] = {{0x01 | (7u << 16), 0xffffffffu},
                                      {0x02 | (7u << 16), 1500u},
                                      {0x04 | (5u << 16), 0xffffffffu},
                                      {0x10 | (7u << 16), 0xffffffffu},
                                      {0x20 | (5u << 16), 0xffffffffu}};
  std::string acl("\x02\0\0\0", 4);
  acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
  if (setxattr(dir.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "this file system takes no ACLs";
  }
  const fs::path plain = dir / "plain.txt";
  WriteBytes(plain, "<ItemShow:1:a>\n");
  removexattr(plain.c_str(), "system.posix_acl_access");
  ASSERT_EQ(chmod(plain.c_str(), 0644), 0);
  const fs::path linked = dir / "linked.txt";
  WriteBytes(linked, "<ItemShow:1:a>\n");
  removexattr(linked.c_str(), "system.posix_acl_access");
  ASSERT_EQ(chmod(linked.c_str(), 0644), 0);
  // Reached through a link, the script is replaced the general way.
  fs::create_symlink("linked.txt", dir / "link.txt");
  RenumberScriptItems(state, host, 10000);
  for (const fs::path& script : {plain, linked}) {
    SCOPED_TRACE(script.string());
    EXPECT_EQ(ReadBytes(script), "<ItemShow:10001:a>\r\n");
    EXPECT_LT(getxattr(script.c_str(), "system.posix_acl_access", nullptr, 0), 0);
    struct stat status;
    ASSERT_EQ(stat(script.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
  }
#endif
}

TEST_F(ScriptItemsTest, AScriptWithA250ByteNameIsConverted) {
  // 246 letters and ".txt" make 250 bytes, close to the 255 that common file systems allow. A
  // temporary name made by adding more than five bytes to the script's own would not fit.
  const std::string name = std::string(246, 's') + ".txt";
  WriteBytes(envir / "QuestDiary" / name, "<ItemShow:1:a>\n");
  RenumberScriptItems(state, host, 10000);
  EXPECT_EQ(ReadBytes(envir / "QuestDiary" / name), "<ItemShow:10001:a>\r\n");
}

TEST_F(ScriptItemsTest, AScriptBelowThousandsOfFoldersIsReachedQuickly) {
  fs::create_directory(envir / "Npc_def");
  // Each level adds two characters, "d" and a separator, so 2,100 levels add 4,200 to the path.
  const int levels = static_cast<int>(testing::kDeepTreeLength / 4);  // 2,100 on Linux
  testing::DeepTree tree{envir / "Npc_def", levels, "d", "deep.txt"};
  tree.Create("<ItemShow:1:a>\n");
  // Makes sure that the script really lies beyond the path limit; with a shorter path the test
  // would prove nothing about such depths.
  ASSERT_GT(tree.FilePath().native().size(), testing::kPathLimit);
  auto start = std::chrono::steady_clock::now();
  RenumberScriptItems(state, host, 10000);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::seconds(15)) << "the walk is linear in the number of folders";
  EXPECT_EQ(tree.ReadFile(), "<ItemShow:10001:a>\r\n");
  ASSERT_EQ(state.ScriptFiles.size(), 1u);
  EXPECT_EQ(fs::path(state.ScriptFiles[0]), tree.FilePath());
  tree.Remove();
}

// Folders deep in a branch are closed while their subfolders are walked, and opened again
// for the entries after them.
TEST_F(ScriptItemsTest, EntriesAfterADeepSubfolderAreStillFound) {
  fs::path folder = envir / "Npc_def";
  for (int level = 0; level < 100; ++level) folder /= "d";
  WriteBytes(folder / "bottom.txt", "<ItemShow:1:a>\n");
  fs::path middle = envir / "Npc_def";
  for (int level = 0; level < 80; ++level) middle /= "d";
  WriteBytes(middle / "z.txt", "<ItemShow:2:a>\n");
  RenumberScriptItems(state, host, 10000);
  // In byte order "d" comes before "z.txt", so at level 80 the walk first goes down the remaining
  // 20 levels to bottom.txt and has to come back for z.txt.
  EXPECT_EQ(state.ScriptFiles, (std::vector<fs::path::string_type>{(folder / "bottom.txt").native(),
                                                                   (middle / "z.txt").native()}));
  EXPECT_EQ(ReadBytes(middle / "z.txt"), "<ItemShow:10002:a>\r\n");
}

TEST_F(ScriptItemsTest, AFolderLinkToAFolderAboveIsNotEntered) {
  if (std::string why = testing::WhyNoSymbolicLinks(envir.path()); !why.empty())
    GTEST_SKIP() << why;
  WriteBytes(envir / "Market_Def" / "m.txt", "");
  WriteBytes(envir / "Other" / "o.txt", "");
  // Both links lead to a folder that contains Market_Def itself. Entered, they would take the walk
  // out of the script folders and, in the case of root, over the whole system.
  fs::create_directory_symlink("..", envir / "Market_Def" / "up");
  fs::create_directory_symlink("/", envir / "Market_Def" / "root");
  EXPECT_EQ(CollectedNames(), (std::vector<std::string>{"Market_Def/m.txt"}));
  EXPECT_EQ(
      Log(),
      (std::vector<std::string>{
          "跳过：" + (envir / "Market_Def" / "root").string() + " (link to a folder that holds it)",
          "跳过：" + (envir / "Market_Def" / "up").string() + " (link to a folder that holds it)",
      }));
}

TEST_F(ScriptItemsTest, TemporaryFilesOfAKilledRunAreRemovedAndLogged) {
  const fs::path besideFixedFiles = envir / ".larkspan-fedcba9876543210.tmp";
  const fs::path besideScripts = envir / "Npc_def" / ".larkspan-0123456789abcdef.tmp";
  // A copy without its marker was never whole, and its file was never touched.
  const fs::path unfinishedCopy = envir / "Npc_def" / ".larkspan-00000000000000aa.new";
  const fs::path strayMarker = envir / "Npc_def" / ".larkspan-00000000000000bb.target";
  WriteBytes(besideFixedFiles, "x");
  WriteBytes(besideScripts, "<ItemShow:1:a>\n");
  WriteBytes(unfinishedCopy, "<ItemShow:100");
  WriteBytes(strayMarker, "a.txt");
  // Has the extension of a leftover but not the prefix, so it is somebody else's file and must
  // stay.
  WriteBytes(envir / "Npc_def" / "keep.tmp", "x");
  RenumberScriptItems(state, host, 10000);
  for (const fs::path& leftover : {besideFixedFiles, besideScripts, unfinishedCopy, strayMarker}) {
    EXPECT_FALSE(fs::exists(leftover)) << leftover;
  }
  EXPECT_TRUE(fs::exists(envir / "Npc_def" / "keep.tmp"));
  std::vector<std::string> log = Log();
  // The first entry is left out of the sort: it belongs to the Envir directory, which is cleaned
  // before the script folders, and that order is part of the check.
  std::sort(log.begin() + 1, log.end());  // a folder's entries come in the system's order
  EXPECT_EQ(
      log,
      (std::vector<std::string>{
          "删除：" + besideFixedFiles.string() + " (temporary file left by an interrupted run)",
          "删除：" + unfinishedCopy.string() +
              " (unfinished copy left by an interrupted run; its file was not touched)",
          "删除：" + strayMarker.string() + " (marker left by an interrupted run)",
          "删除：" + besideScripts.string() + " (temporary file left by an interrupted run)",
      }));
}

// A kill in the middle of a rewrite in place leaves the file half written: new contents at
// its start, old ones after. The next run finishes the rewrite from the whole copy, and does
// not convert the file a second time.
TEST_F(ScriptItemsTest, AHalfWrittenRewriteInPlaceIsFinishedFromItsCopyNotConvertedAgain) {
  const fs::path script = envir / "Npc_def" / "a.txt";
  // The first number already has the offset and the second has not. Converting this text again
  // would turn 10001 into 20001, and nothing in it tells the two halves apart.
  WriteBytes(script, "<ItemShow:10001:a>\r\n<ItemShow:2:b>\n");  // killed half way
  fs::create_hard_link(script, envir / "Npc_def" / "b.txt");
  // The copy and its marker share the hexadecimal part of their names. The marker's contents name
  // the file that the copy belongs to, and its presence says that the copy is whole.
  WriteBytes(envir / "Npc_def" / ".larkspan-0123456789abcdef.new",
             "<ItemShow:10001:a>\r\n<ItemShow:10002:b>\r\n");
  WriteBytes(envir / "Npc_def" / ".larkspan-0123456789abcdef.target", "a.txt");
  RenumberScriptItems(state, host, 10000);
  EXPECT_EQ(ReadBytes(script), "<ItemShow:10001:a>\r\n<ItemShow:10002:b>\r\n");
  EXPECT_TRUE(fs::equivalent(script, envir / "Npc_def" / "b.txt")) << "one file, two names";
  EXPECT_FALSE(fs::exists(envir / "Npc_def" / ".larkspan-0123456789abcdef.new"));
  EXPECT_FALSE(fs::exists(envir / "Npc_def" / ".larkspan-0123456789abcdef.target"));
  // No count of conversions appears: the finished file is kept out of the scripts to convert, and
  // so is its second name b.txt.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "注意：" + script.string() +
                           " (an interrupted run had left it half rewritten; finished from its "
                           "whole copy, and not converted again)",
                       "跳过：" + (envir / "Npc_def" / "b.txt").string() + " (same file as " +
                           script.string() + ")"}));
}

// A listing gives a name with a file mounted on it the number of the file it covers: the
// script shown under two names must still be told as one, or its items get the offset twice.
TEST_F(ScriptItemsTest, AScriptMountedOnASecondNameIsConvertedOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "bind-mounts a file";
#else
  const fs::path script = envir / "Npc_def" / "b.txt";
  const fs::path mountedOn = envir / "Npc_def" / "a.txt";
  WriteBytes(script, "<ItemShow:1:a>\r\n");
  WriteBytes(mountedOn, "covered");
  // While this stands, a.txt shows the contents of b.txt. The walk meets a.txt first, so b.txt is
  // the name logged as skipped.
  testing::BindMount mount(script, mountedOn);
  if (!mount.mounted()) GTEST_SKIP() << "a bind mount needs root and a system that allows mounts";
  RenumberScriptItems(state, host, 10000);
  // Taken off before the reads, so that a.txt shows its own contents again and a write to the
  // covered file would be seen.
  mount.Unmount();
  EXPECT_EQ(ReadBytes(script), "<ItemShow:10001:a>\r\n");
  EXPECT_EQ(ReadBytes(mountedOn), "covered");
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "跳过：" + script.string() + " (same file as " + mountedOn.string() + ")"),
            log.end());
#endif
}

TEST_F(ScriptItemsTest, AHalfWrittenRewriteThroughAMountIsFinishedNotConvertedAgain) {
#ifdef _WIN32
  GTEST_SKIP() << "bind-mounts a file";
#else
  TempDir elsewhere;
  const fs::path script = envir / "Npc_def" / "a.txt";
  // This file lies under the mount for the whole step. It must still read "covered" at the end,
  // which shows that the rewrite went to the mounted file.
  WriteBytes(script, "covered");
  WriteBytes(elsewhere / "a.txt", "<ItemShow:10001:a>\r\n<ItemShow:2:b>\n");  // killed half way
  testing::BindMount mount(elsewhere / "a.txt", script);
  if (!mount.mounted()) GTEST_SKIP() << "a bind mount needs root and a system that allows mounts";
  // The copy lies beside the name a.txt in the Envir directory, while the file it finishes lives
  // in another folder. Moving the copy onto the name cannot work on a mount point, so its contents
  // have to be written into the mounted file.
  WriteBytes(envir / "Npc_def" / ".larkspan-0123456789abcdef.new",
             "<ItemShow:10001:a>\r\n<ItemShow:10002:b>\r\n");
  WriteBytes(envir / "Npc_def" / ".larkspan-0123456789abcdef.target", "a.txt");
  RenumberScriptItems(state, host, 10000);
  mount.Unmount();
  EXPECT_EQ(ReadBytes(elsewhere / "a.txt"), "<ItemShow:10001:a>\r\n<ItemShow:10002:b>\r\n");
  EXPECT_EQ(ReadBytes(script), "covered");
#endif
}

TEST_F(ScriptItemsTest, ScriptsBeforeAFinishedRewriteKeepTheirPaths) {
  // "0.txt" sorts before the finished a.txt and c.txt after it. Taking a.txt and its second name
  // out of the work must leave both neighbours with their own paths, so each has a number of its
  // own to be recognised by.
  WriteBytes(envir / "Npc_def" / "0.txt", "<ItemShow:1:z>\r\n");
  WriteBytes(envir / "Npc_def" / "a.txt", "<ItemShow:10001:a>\r\n<ItemShow:2:b>\n");
  fs::create_hard_link(envir / "Npc_def" / "a.txt", envir / "Npc_def" / "b.txt");
  WriteBytes(envir / "Npc_def" / ".larkspan-0123456789abcdef.new",
             "<ItemShow:10001:a>\r\n<ItemShow:10002:b>\r\n");
  WriteBytes(envir / "Npc_def" / ".larkspan-0123456789abcdef.target", "a.txt");
  WriteBytes(envir / "Npc_def" / "c.txt", "<ItemShow:3:c>\r\n");
  RenumberScriptItems(state, host, 10000);
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "0.txt"), "<ItemShow:10001:z>\r\n");
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"), "<ItemShow:10001:a>\r\n<ItemShow:10002:b>\r\n");
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "c.txt"), "<ItemShow:10003:c>\r\n");
}

TEST_F(ScriptItemsTest, AStopRequestEndsTheStepAfterTheScriptInHand) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    WriteBytes(envir / "Npc_def" / name, "<ItemShow:1:a>\n");
  }
  host.stopFromQuestion = 2;
  EXPECT_FALSE(RenumberScriptItems(state, host, 10000));
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"), "<ItemShow:10001:a>\r\n");
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "b.txt"), "<ItemShow:1:a>\n");
  EXPECT_EQ(Log().back(), "中断：stopped after 1 of 3 scripts");
}

// A listing of many files tells how far it is as it goes, and a stop asked there ends the step
// before any script is read, with the listing logged as where it stopped.
TEST_F(ScriptItemsTest, TheListingTellsItsCountAsItGoesAndStopsWhenAsked) {
  constexpr std::size_t kScripts = 600;
  for (std::size_t i = 0; i < kScripts; ++i) {
    WriteBytes(envir / "Npc_def" / ("s" + std::to_string(i) + ".txt"), "<ItemShow:1:a>\n");
  }
  host.stopFromQuestion = 1;
  EXPECT_FALSE(RenumberScriptItems(state, host, 10000));
  ASSERT_EQ(host.listed.size(), 1u) << "the stop is asked at the first report";
  EXPECT_LT(host.listed[0], kScripts);
  EXPECT_TRUE(host.reached.empty());
  EXPECT_TRUE(state.ScriptFiles.empty());
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "s0.txt"), "<ItemShow:1:a>\n");
  EXPECT_EQ(Log().back(), "中断：stopped while listing the scripts, before any was converted");

  RecordingHost unstopped;
  EXPECT_TRUE(RenumberScriptItems(state, unstopped, 10000));
  ASSERT_GE(unstopped.listed.size(), 3u) << "every 256 entries, and once at the end";
  EXPECT_TRUE(std::is_sorted(unstopped.listed.begin(), unstopped.listed.end()));
  EXPECT_EQ(unstopped.listed.back(), kScripts);
  EXPECT_GE(unstopped.pendingEventRuns, 2 + static_cast<int>(kScripts));
  EXPECT_EQ(unstopped.reached.back(), "600/600");
  EXPECT_EQ(state.ConvertedScripts, kScripts);
}

#ifdef _WIN32
// Writes a file through the long form, in which a name may end in a dot or a space, as archives
// unpacked elsewhere leave them; the usual form drops that dot or space.
void WriteThroughLongForm(const fs::path& folder, const std::wstring& folderName,
                          const std::string& bytes) {
  const std::wstring longFolder =
      L"\\\\?\\" + fs::absolute(folder).make_preferred().wstring() + L"\\" + folderName;
  ASSERT_TRUE(CreateDirectoryW(longFolder.c_str(), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  HANDLE file = CreateFileW((longFolder + L"\\s.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::string ReadThroughLongForm(const fs::path& folder, const std::wstring& folderName) {
  const std::wstring path = L"\\\\?\\" + fs::absolute(folder).make_preferred().wstring() + L"\\" +
                            folderName + L"\\s.txt";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // A text that no script holds, so a missing file fails the comparison with a readable message.
  if (file == INVALID_HANDLE_VALUE) return "(missing)";
  // Far longer than the scripts of this test. The string is cut to the bytes actually read,
  // without which the zero bytes after them would break the comparison.
  std::string bytes(256, '\0');
  DWORD got = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  bytes.resize(got);
  return bytes;
}

// "dir." beside "dir" and "sp " beside "sp" are four folders: each script in them is converted
// once, in its own folder.
TEST_F(ScriptItemsTest, NamesEndingInADotOrASpaceAreTheFilesTheyName) {
  const fs::path scripts = envir / "Npc_def";
  fs::create_directories(scripts);
  // Each script has its own number, so a mix-up shows: if "dir." were opened as "dir", the 2 would
  // stay as it is and the 1 could get the offset twice.
  const std::pair<std::wstring, std::string> folders[] = {
      {L"dir", "<ItemShow:1:a>\r\n"},
      {L"dir.", "<ItemShow:2:a>\r\n"},
      {L"sp", "<ItemShow:3:a>\r\n"},
      {L"sp ", "<ItemShow:4:a>\r\n"},
  };
  for (const auto& [name, bytes] : folders) WriteThroughLongForm(scripts, name, bytes);
  RenumberScriptItems(state, host, 10000);
  EXPECT_EQ(state.ScriptFiles.size(), 4u);
  EXPECT_EQ(ReadThroughLongForm(scripts, L"dir"), "<ItemShow:10001:a>\r\n");
  EXPECT_EQ(ReadThroughLongForm(scripts, L"dir."), "<ItemShow:10002:a>\r\n");
  EXPECT_EQ(ReadThroughLongForm(scripts, L"sp"), "<ItemShow:10003:a>\r\n");
  EXPECT_EQ(ReadThroughLongForm(scripts, L"sp "), "<ItemShow:10004:a>\r\n");
}
#endif

}  // namespace
}  // namespace larkspan::core
