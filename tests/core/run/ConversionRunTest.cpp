#include "core/run/ConversionRun.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "core/files/FileSystem.h"
#include "core/run/EnvirDir.h"
#include "core/run/LogFolder.h"
#include "support/BindMount.h"
#include "support/RecordingHost.h"
#include "support/ScriptedFileCalls.h"
#include "support/SmallTmpfs.h"
#include "support/SystemFacts.h"
#include "support/TempDir.h"
#include "support/UserLogFolder.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteBytes;

class ConversionRunTest : public ::testing::Test {
 protected:
  ConversionRunTest() {
    fs::create_directory(kLogFolderName);
    inputs.envirPath = envir.path();
    inputs.effectFile = fs::path(u8"特效ID文件.txt");
    inputs.bindingFile = fs::path(u8"绑定特效文件.txt");
  }

  RunResult Run() {
    DiskWriter disk;
    return PerformConversionRun(inputs, state, host, disk, nullptr, files,
                                [] { return std::time_t{1781500000}; });
  }
  fs::path TriggerPath() const { return envir / "Market_Def" / "QFunction-0.txt"; }

  TempDir workDir;
  testing::WorkingDirectory inWorkDir{workDir.path()};
  TempDir envir;
  RunInputs inputs;
  RunResults state;
  RecordingHost host;
  testing::ScriptedFileCalls files;
};

// Which calls replace the file named `name`.
testing::ScriptedFileCalls::Which Replacing(const char* name) {
  return [name](std::string_view call, const fs::path& path) {
    return call == "ReplaceAt" && path.filename() == name;
  };
}

TEST_F(ConversionRunTest, DeclinedChangesNothing) {
  WriteBytes(TriggerPath(), "[@DropItem1]");
  host.answerYes = false;
  RunResult result = Run();
  EXPECT_EQ(result.outcome, RunOutcome::Declined);
  // The whole list is compared, so the question has to be the first and only call: no status or
  // progress may come before the answer.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"ask: 确认信息: 转换前请确认是否备份好脚本？"}));
  EXPECT_EQ(ReadBytes(TriggerPath()), "[@DropItem1]");
  EXPECT_TRUE(state.EnvirDir.empty());
}

TEST_F(ConversionRunTest, AMissingEnvirDirectoryStopsTheRun) {
  WriteBytes(envir / "file", "x");
  // Three ways to have no folder: an empty path, a name that does not exist, and a regular file
  // where the folder should be.
  for (fs::path missing : {fs::path(), envir / "nowhere", envir / "file"}) {
    // Cleared so that back() cannot be a message from the pass before.
    host.calls.clear();
    inputs.envirPath = missing;
    RunResult result = Run();
    EXPECT_EQ(result.outcome, RunOutcome::Stopped) << missing;
    EXPECT_EQ(host.calls.back(),
              "info: 提示信息: 版本Envir目录不存在！\n'" + missing.string() + "'")
        << "the path looked for is named, quoted so that a stray space shows";
    EXPECT_FALSE(result.logPath.has_value());
    EXPECT_TRUE(state.EnvirDir.empty());
  }
}

TEST_F(ConversionRunTest, EnvirDirIsAbsoluteWithOneTrailingSeparator) {
  WriteBytes(TriggerPath(), "");
  std::string expected = envir.path().string() + char(fs::path::preferred_separator);
  // With or without the separator at the end, the result has to be the same string: /tmp/x and
  // /tmp/x/ both give /tmp/x/ on a POSIX system.
  for (const std::string& given : {envir.path().string(), envir.path().string() + "/"}) {
    inputs.envirPath = given;
    Run();
    EXPECT_EQ(state.EnvirDir.string(), expected);
  }
  // A relative folder is resolved against the current directory, which is workDir here.
  fs::create_directory(workDir / "relative");
  inputs.envirPath = "relative";
  Run();
  EXPECT_EQ(state.EnvirDir.string(),
            (workDir / "relative").string() + char(fs::path::preferred_separator));
}

// Paths built on EnvirDir once read "Envir/\Market_Def" in the log.
TEST(MakeEnvirDir, SpellsEveryFormOfTheFolderTheSameWay) {
  struct Case {
    const char* given;
    const char* envirDir;
  };
  const Case cases[] = {
#ifdef _WIN32
      {"D:\\Srv\\Envir", "D:\\Srv\\Envir\\"},
      {"D:\\Srv\\Envir\\", "D:\\Srv\\Envir\\"},
      {"D:/Srv/Envir", "D:\\Srv\\Envir\\"},
      {"D:/Srv/Envir/", "D:\\Srv\\Envir\\"},
      {"D:/Srv//Envir//", "D:\\Srv\\Envir\\"},
      {"\\\\server\\share\\Envir", "\\\\server\\share\\Envir\\"},
      {"//server/share/Envir/", "\\\\server\\share\\Envir\\"},
      {"D:\\", "D:\\"},
#else
      {"/srv/Envir", "/srv/Envir/"},
      {"/srv/Envir/", "/srv/Envir/"},
      {"/srv/Envir//", "/srv/Envir/"},
      {"/", "/"},
#endif
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakeEnvirDir(NativeFileCalls(), c.given).string(), c.envirDir) << c.given;
}

TEST_F(ConversionRunTest, EnvirDirIsNormalised) {
  WriteBytes(TriggerPath(), "");
  fs::create_directory(workDir / "sub");
  // Step by step this goes into sub, back out, into sub again, stays there, goes back out and
  // enters Envir, which leaves workDir/Envir. The folder sub has to exist because a POSIX system
  // walks through each part of the path.
  inputs.envirPath = fs::path("sub") / ".." / "sub" / "." / ".." / "Envir";
  fs::create_directory(workDir / "Envir");
  WriteBytes(workDir / "Envir" / "Market_Def" / "QFunction-0.txt", "");
  Run();
  EXPECT_EQ(state.EnvirDir.string(),
            (workDir / "Envir").string() + char(fs::path::preferred_separator));
}

TEST_F(ConversionRunTest, ALinkBeforeDotDotLeadsWhereTheSystemSays) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows resolves \"..\" by the spelling of the path, before any link";
#else
  // Through a link, ".." leads where the link's target says, not where the spelling does:
  // the folder checked must be the folder converted.
  fs::create_directories(workDir / "real" / "deep");
  // Both candidate folders get the same script, so the one that was converted shows which way the
  // path was followed.
  WriteBytes(workDir / "real" / "Envir" / "Market_Def" / "QFunction-0.txt", "[@DropItem1]");
  WriteBytes(workDir / "Envir" / "Market_Def" / "QFunction-0.txt", "[@DropItem1]");
  fs::create_directory_symlink(workDir / "real" / "deep", workDir / "link");
  // The link points at real/deep, so its parent is real and the path means real/Envir. Dropping
  // "link/.." by spelling alone would give workDir/Envir instead.
  inputs.envirPath = fs::path("link") / ".." / "Envir";
  Run();
  // Label 1 becomes 10001, and the last line gains a line ending it did not have.
  EXPECT_EQ(ReadBytes(workDir / "real" / "Envir" / "Market_Def" / "QFunction-0.txt"),
            "[@DropItem10001]\r\n");
  EXPECT_EQ(ReadBytes(workDir / "Envir" / "Market_Def" / "QFunction-0.txt"), "[@DropItem1]");
#endif
}

TEST_F(ConversionRunTest, TheLogHoldsEachNameAsItsOwnBytesOnOneLine) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names are UTF-16 and cannot hold a line break";
#else
  // A folder named in GBK (甲, BC D7), as unpacked from a Windows archive, and a script whose
  // name holds a line break.
  WriteBytes(TriggerPath(), "");
  fs::path gbkFolder = envir / "Npc_def" / "\xBC\xD7";
  WriteBytes(gbkFolder / "a.txt", "<ItemShow:x:a>\n");
  WriteBytes(envir / "QuestDiary" / "b\nc.txt", "<ItemShow:1:a>\n");
  RunResult result = Run();
  ASSERT_EQ(result.outcome, RunOutcome::Complete) << result.error.bytes();
  std::string log = ReadBytes(*result.logPath);
  EXPECT_NE(
      log.find("\xBD\xC5\xB1\xBE\xA3\xBA" + envir.path().string() + "/Npc_def/\xBC\xD7/a.txt\r\n"),
      std::string::npos)
      << log;
  EXPECT_NE(
      log.find("\xBD\xC5\xB1\xBE\xA3\xBA" + envir.path().string() + "/QuestDiary/b\\x0Ac.txt\r\n"),
      std::string::npos)
      << log;
  EXPECT_EQ(host.manualFix, (std::vector<fs::path>{gbkFolder / "a.txt"}))
      << "the list keeps the real path";
#endif
}

// The trigger step cannot run without its file: the run fails before the steps before it
// write their lists, and it leaves no log.
TEST_F(ConversionRunTest, AMissingTriggerFileFailsTheRunBeforeAnythingIsWritten) {
  fs::create_directories(TriggerPath().parent_path());
  WriteBytes(envir / "EffectImageList.txt", "a.WIL\r\n");
  WriteBytes(workDir / fs::path(u8"特效ID文件.txt"), "");
  WriteBytes(workDir / fs::path(u8"绑定特效文件.txt"), "");
  const std::string before = testing::DescribeTree(envir.path());
  RunResult result = Run();
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_EQ(result.error.bytes(),
            "cannot open file '" + TriggerPath().string() + "': " + testing::MissingFileReason());
  EXPECT_TRUE(host.statuses.empty()) << "no step began";
  EXPECT_FALSE(result.logPath.has_value());
  EXPECT_TRUE(fs::is_empty(workDir / "Logs"));
  EXPECT_EQ(testing::DescribeTree(envir.path()), before) << "no list, no record";
}

// A failure before the script step is the log's one entry: the log says why it holds no more.
TEST_F(ConversionRunTest, AFailureBeforeTheScriptStepIsWrittenIntoTheLog) {
  WriteBytes(TriggerPath(), "[@DropItem1]\n");
  WriteBytes(inputs.effectFile, "");
  WriteBytes(inputs.bindingFile, "");
  files.FailEvery(testing::InjectedError("disk full"), Replacing("DropItemEffectList.txt"));
  RunResult result = Run();
  ASSERT_EQ(result.outcome, RunOutcome::Failed) << result.error.bytes();
  ASSERT_TRUE(result.logPath.has_value()) << "the log that the run created is named";
  // 中断： in GBK, then the failure as the record keeps it.
  EXPECT_EQ(ReadBytes(*result.logPath),
            "\xD6\xD0\xB6\xCF\xA3\xBA"
            "failed: " +
                result.error.bytes() + "\r\n");
  EXPECT_NE(result.error.bytes().find("disk full"), std::string::npos) << result.error.bytes();
}

// The trigger file is written by the trigger step and again by the script step: an edit in
// between is not written over, and the run fails naming the file.
TEST_F(ConversionRunTest, ATriggerFileEditedBetweenItsTwoStepsKeepsTheEdit) {
  WriteBytes(TriggerPath(), "[@DropItem1]\n<ItemShow:1:a>\n");
  bool placed = false;
  bool edited = false;
  files.before = [&](std::string_view call, const fs::path& path) {
    if (placed && !edited) {
      edited = true;
      // The same size as the trigger step left it.
      WriteBytes(TriggerPath(), "[@DropItem10009]\r\n<ItemShow:1:a>\r\n");
    }
    if (call == "ReplaceAt" && path.filename() == "QFunction-0.txt") placed = true;
    return std::error_code();
  };
  RunResult result = Run();
  ASSERT_TRUE(edited);
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_EQ(result.error.bytes(),
            "the file changed while it was being converted: " + TriggerPath().string());
  EXPECT_EQ(ReadBytes(TriggerPath()), "[@DropItem10009]\r\n<ItemShow:1:a>\r\n");
  // Resumed, the script step converts the file as it is now, not taking it for one it wrote.
  files.before = nullptr;
  host.earlierRunAnswer = EarlierRunAnswer::Resume;
  state = RunResults();
  result = Run();
  EXPECT_EQ(result.outcome, RunOutcome::Complete) << result.error.bytes();
  EXPECT_EQ(ReadBytes(TriggerPath()), "[@DropItem10009]\r\n<ItemShow:10001:a>\r\n");
}

TEST_F(ConversionRunTest, ACompleteRunConvertsWritesTheLogAndEndsWithDone) {
  WriteBytes(TriggerPath(), "[@StdModeFunc12]\n<ItemShow:x:a>\n");
  WriteBytes(envir / "Npc_def" / "a.txt", "<ItemShow:1:a>\n");
  RunResult result = Run();
  EXPECT_EQ(result.outcome, RunOutcome::Complete);
  EXPECT_EQ(ReadBytes(TriggerPath()), "[@StdModeFunc10012]\r\n<ItemShow:x:a>\r\n");
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"), "<ItemShow:10001:a>\r\n");

  std::time_t now = 1781500000;
  fs::path logPath = MakeLogPath(*std::localtime(&now));
  ASSERT_EQ(result.logPath, logPath);
  // The labels as the literal GBK bytes of 行号： 失败： 出错： 脚本： 转换：.
  const std::string separator(42, '=');
  EXPECT_EQ(ReadBytes(logPath),
            "\xD0\xD0\xBA\xC5\xA3\xBA"
            "2\r\n"
            "\xCA\xA7\xB0\xDC\xA3\xBA"
            "<ItemShow:x:a>->x\r\n"
            "\xB3\xF6\xB4\xED\xA3\xBA"
            "1\r\n"
            "\xBD\xC5\xB1\xBE\xA3\xBA" +
                TriggerPath().string() + "\r\n" + separator +
                "\r\n"
                "\xD7\xAA\xBB\xBB\xA3\xBA"
                "1\r\n"
                "\xBD\xC5\xB1\xBE\xA3\xBA" +
                (envir / "Npc_def" / "a.txt").string() + "\r\n" + separator + "\r\n");
  EXPECT_EQ(host.manualFix, (std::vector<fs::path>{TriggerPath()}));
  const Utf8String skipped(std::string("完成（未转换光柱特效：找不到 '特效ID文件.txt'）"));
  EXPECT_EQ(host.statuses,
            (std::vector<Utf8String>{Utf8String(kStatusEffectImages), Utf8String(kStatusTriggers),
                                     Utf8String(kStatusScripts), skipped}));
  EXPECT_EQ(host.opened, (std::vector<fs::path>{logPath}));
  std::vector<std::string> tail(host.calls.end() - 3, host.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"open: " + logPath.string(), "progress: 0/100",
                                            "status: " + skipped.bytes()}));
}

// The step left out is added alone later; its log says why it holds no script's entries.
TEST_F(ConversionRunTest, ConvertsDropEffectsOnlyWhenBothPluginFilesExist) {
  WriteBytes(TriggerPath(), "");
  WriteBytes(workDir / fs::path(u8"特效ID文件.txt"), "Glow 1 2 3 4 5 6 7\n");
  Run();
  EXPECT_FALSE(fs::exists(envir / "DropEffectList.txt"));
  EXPECT_EQ(host.statuses.front(), kStatusEffectImages);

  host.statuses.clear();
  WriteBytes(workDir / fs::path(u8"绑定特效文件.txt"), "Sword Glow\n");
  inputs.pluginKind = PluginKind::Esp;
  RunResult result = Run();
  EXPECT_TRUE(result.dropEffectsOnly);
  EXPECT_EQ(host.statuses.front(), kStatusDropEffects);
  ASSERT_TRUE(result.logPath);
  EXPECT_EQ(ReadBytes(*result.logPath),
            "\xD7\xA2\xD2\xE2\xA3\xBAlight-pillar step only: the Envir directory was converted "
            "before without it, and no index or label was raised again\r\n");
  EXPECT_NE(
      ReadBytes(envir / "DropEffectList.txt").find("10000\t2\t3\t4\t7\t5\t6\t0\t1\t0\tGlow\r\n"),
      std::string::npos);
  EXPECT_NE(ReadBytes(envir / "DropItemEffectList.txt").find("10000\tSword\r\n"),
            std::string::npos);
}

// The effect list is written before the binding list: a failure at the second once left the
// first out of what the run had already written.
TEST_F(ConversionRunTest, AFailureAtTheBindingListCountsTheEffectListAsWritten) {
  WriteBytes(TriggerPath(), "");
  WriteBytes(inputs.effectFile, "");
  WriteBytes(inputs.bindingFile, "");
  files.FailEvery(testing::InjectedError("disk full"), Replacing("DropItemEffectList.txt"));
  RunResult result = Run();
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  ASSERT_EQ(result.written.size(), 1u);
  EXPECT_EQ(result.written[0].filename(), "DropEffectList.txt");
  EXPECT_FALSE(result.scriptStepBegun);
}

TEST_F(ConversionRunTest, AnEmptyLogIsStillWritten) {
  WriteBytes(TriggerPath(), "");
  RunResult result = Run();
  ASSERT_TRUE(result.logPath.has_value());
  // An empty trigger file gives nothing to report, yet the log exists with no bytes in it.
  EXPECT_EQ(ReadBytes(*result.logPath), "");
}

TEST_F(ConversionRunTest, AFailedScriptStepStillWritesAndOpensTheLog) {
  WriteBytes(TriggerPath(), "<ItemShow:x:a>\n");
  WriteBytes(envir / "Npc_def" / "unwritable.txt", "<ItemShow:1:a>\n");
  files.FailEvery(testing::InjectedError("injected fault"), Replacing("unwritable.txt"));
  RunResult result = Run();
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_NE(result.error.bytes().find("unwritable.txt"), std::string::npos) << result.error.bytes();
  ASSERT_TRUE(result.logPath.has_value());
  const std::string log = ReadBytes(*result.logPath);
  EXPECT_NE(log.find("<ItemShow:x:a>->x"), std::string::npos);
  // The failed script's block stays whole: its count, the failure, its path, the separator.
  const std::string failedBlock =
      "\xD7\xAA\xBB\xBB\xA3\xBA"
      "1\r\n"  // 转换：1
      "\xCE\xB4\xD0\xB4\xC8\xEB\xA3\xBA"
      "cannot replace file '" +  // 未写入：
      (envir / "Npc_def" / "unwritable.txt").string() +
      "': injected fault\r\n"
      "\xBD\xC5\xB1\xBE\xA3\xBA" +  // 脚本：
      (envir / "Npc_def" / "unwritable.txt").string() +
      "\r\n" + std::string(42, '=') + "\r\n";
  EXPECT_NE(log.find(failedBlock), std::string::npos) << log;
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "unwritable.txt"), "<ItemShow:1:a>\n");
  EXPECT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.statuses.back(), kStatusScripts) << "the status keeps the failed step";
}

// A run that cannot keep its log changes nothing: the log is created before the first file.
TEST_F(ConversionRunTest, ALogThatCannotBeCreatedFailsTheRunBeforeAnyChange) {
  WriteBytes(TriggerPath(), "[@DropItem1]\n");
  WriteBytes(envir / "Npc_def" / "a.txt", "<ItemShow:1:a>\n");
  fs::remove(workDir / "Logs");
  WriteBytes(workDir / "Logs", "a file where the folder should be");
  // Nor can the user's own log folder be made, below a file.
  WriteBytes(workDir / "state", "");
  testing::UserLogFolderBase userLogs(workDir / "state");
  RunResult result = Run();
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_NE(result.error.bytes().find((workDir / "Logs").string()), std::string::npos)
      << result.error.bytes();
  EXPECT_FALSE(result.logPath.has_value());
  EXPECT_TRUE(host.opened.empty());
  EXPECT_EQ(ReadBytes(TriggerPath()), "[@DropItem1]\n");
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"), "<ItemShow:1:a>\n");
}

TEST_F(ConversionRunTest, AReadOnlyLogFolderFailsTheRunBeforeAnyChange) {
#ifdef _WIN32
  GTEST_SKIP() << "a read-only bind mount is Linux's";
#else
  WriteBytes(TriggerPath(), "[@DropItem1]\n");
  const std::string logs = (workDir / "Logs").string();
  testing::BindMount readOnlyLogs(logs, logs, true);
  if (!readOnlyLogs.mounted()) {
    GTEST_SKIP() << "a read-only bind mount needs root and a system that allows mounts";
  }
  RunResult result = Run();
  readOnlyLogs.Unmount();
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_NE(result.error.bytes().find("Read-only file system"), std::string::npos)
      << result.error.bytes();
  EXPECT_NE(result.error.bytes().find(logs), std::string::npos) << result.error.bytes();
  EXPECT_EQ(ReadBytes(TriggerPath()), "[@DropItem1]\n");
#endif
}

TEST_F(ConversionRunTest, ASpaceCheckThatAKilledRunLeftIsNoHindrance) {
  WriteBytes(TriggerPath(), "[@DropItem1]\n");
  std::time_t now = 1781500000;
  fs::path logPath = MakeLogPath(*std::localtime(&now));
  // A leftover under the name the run itself uses for its space check. The run has to get past it
  // and leave no such file behind.
  WriteBytes(logPath.parent_path() / (logPath.filename().string() + ".probe"), "   ");
  EXPECT_EQ(Run().outcome, RunOutcome::Complete);
  EXPECT_FALSE(fs::exists(logPath.parent_path() / (logPath.filename().string() + ".probe")));
}

TEST_F(ConversionRunTest, AFullLogFolderFailsTheRunBeforeAnyChange) {
  WriteBytes(TriggerPath(), "[@DropItem1]\n");
  WriteBytes(envir / "Npc_def" / "a.txt", "<ItemShow:1:a>\n");
  const std::string logs = (workDir / "Logs").string();
  testing::SmallTmpfs disk(logs);
  if (!disk.mounted()) GTEST_SKIP() << "a small tmpfs needs root and a system that allows mounts";
  // dd ends with an error once the disk is full, which is what it is there for.
  [[maybe_unused]] const int filled =
      std::system(("dd if=/dev/zero of='" + logs + "/fill' bs=4k count=100 2>/dev/null").c_str());
  RunResult result = Run();
  disk.Unmount();
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_NE(result.error.bytes().find("No space left on device"), std::string::npos)
      << result.error.bytes();
  EXPECT_EQ(ReadBytes(TriggerPath()), "[@DropItem1]\n");
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"), "<ItemShow:1:a>\n");
}

// What the record says a run is about to change is on disk before the change: a power cut can
// leave no converted file that the record does not know of.
TEST_F(ConversionRunTest, TheRecordIsOnDiskBeforeEachFileIsPutInPlace) {
  WriteBytes(TriggerPath(), "[@DropItem1]\n");
  for (int i = 0; i < 30; ++i) {
    WriteBytes(envir / "Npc_def" / ("s" + std::to_string(i) + ".txt"), "<ItemShow:1:a>\n");
  }
  inputs.scriptBatch.files = 7;
  const fs::path record = envir / ".larkspan" / "run-record";
  bool recordWritten = false;  // since it was last put on disk
  int replaced = 0;
  files.before = [&](std::string_view call, const fs::path& path) {
    if (call == "WriteFully" && path == record) recordWritten = true;
    if (call == "FlushToDisk" && path == record) recordWritten = false;
    if (call == "ReplaceAt" && path.parent_path() == envir / "Npc_def") {
      ++replaced;
      EXPECT_FALSE(recordWritten) << path << " is put in place before the record is on disk";
    }
    return std::error_code();
  };
  RunResult result = Run();
  files.before = nullptr;
  EXPECT_EQ(result.outcome, RunOutcome::Complete) << result.error.bytes();
  EXPECT_EQ(replaced, 30);
}

// A large script's new contents go to its new file piece by piece, never held whole beside it:
// also when few of its lines hold anything to convert.
TEST_F(ConversionRunTest, ALargeScriptIsWrittenInPieces) {
  struct Case {
    const char* what;
    int convertedEvery;  // every how manyth line holds an index
  };
  for (const Case& each : {Case{"every line converted", 1}, Case{"one line converted", 200000}}) {
    WriteBytes(TriggerPath(), "");
    std::string script;
    std::string converted;
    for (int i = 0; i < 200000; ++i) {
      const bool index = i % each.convertedEvery == 0;
      script += index ? "<ItemShow:1:a>\n" : "plain words here\n";
      converted += index ? "<ItemShow:10001:a>\r\n" : "plain words here\r\n";
    }
    const fs::path large = envir / "Npc_def" / "large.txt";
    WriteBytes(large, script);
    int pieces = 0;  // writes to the new file beside it
    files.before = [&](std::string_view call, const fs::path& path) {
      if (call == "WriteFully" && path.parent_path() == large.parent_path() &&
          path.filename().string().rfind(".larkspan-", 0) == 0) {
        ++pieces;
      }
      return std::error_code();
    };
    RunResult result = Run();
    files.before = nullptr;
    EXPECT_EQ(result.outcome, RunOutcome::Complete) << each.what << ": " << result.error.bytes();
    EXPECT_EQ(ReadBytes(large), converted) << each.what;
    EXPECT_GE(pieces, 3) << each.what << ": its " << converted.size() << " bytes were written in "
                         << pieces << " pieces";
    fs::remove_all(envir / ".larkspan");
  }
}

// The scripts' entries reach the log once their new contents are in place, before the next
// batch of scripts is changed: a log that stops taking entries stops the run, and the log keeps
// the record of what was changed.
TEST_F(ConversionRunTest, TheLogIsWrittenAsTheRunGoesOn) {
  WriteBytes(TriggerPath(), "");
  WriteBytes(envir / "Npc_def" / "a.txt", "<ItemShow:1:a>\n");
  WriteBytes(envir / "Npc_def" / "b.txt", "<ItemShow:2:b>\n");
  WriteBytes(envir / "Npc_def" / "c.txt", "<ItemShow:3:c>\n");
  inputs.scriptBatch.files = 1;
  // The second write to the log (not to the probe that checks its folder's space).
  files.FailNth(2, testing::InjectedError("No space left on device"),
                [&](std::string_view call, const fs::path& path) {
                  return call == "WriteFully" && path.parent_path() == workDir / "Logs" &&
                         path.extension() == ".log";
                });
  RunResult result = Run();
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_NE(result.error.bytes().find("No space left on device"), std::string::npos)
      << result.error.bytes();
  // a.txt's block went in; b.txt's block could not, so c.txt was never changed.
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"), "<ItemShow:10001:a>\r\n");
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "b.txt"), "<ItemShow:10002:b>\r\n");
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "c.txt"), "<ItemShow:3:c>\n");
  std::time_t now = 1781500000;
  const std::string log = ReadBytes(MakeLogPath(*std::localtime(&now)));
  EXPECT_EQ(log,
            "\xD7\xAA\xBB\xBB\xA3\xBA"
            "1\r\n"
            "\xBD\xC5\xB1\xBE\xA3\xBA" +
                (envir / "Npc_def" / "a.txt").string() + "\r\n" + std::string(42, '=') + "\r\n");
}

// How many times `part` stands in `text`.
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A record line that cannot be written once a batch is in place fails the run; each script
// of the batch still reaches the log, and the manual-fix list, once.
TEST_F(ConversionRunTest, ARecordLineThatFailsAfterABatchLeavesEachScriptLoggedOnce) {
  WriteBytes(TriggerPath(), "");
  WriteBytes(envir / "Npc_def" / "a.txt", "<ItemShow:1:a>\n<ItemShow:x:a>\n");
  WriteBytes(envir / "Npc_def" / "b.txt", "<ItemShow:2:b>\n");
  WriteBytes(envir / "Npc_def" / "c.txt", "<ItemShow:3:c>\n");
  inputs.scriptBatch.files = 2;
  const fs::path record = envir / ".larkspan" / "run-record";
  int placed = 0;
  bool failed = false;
  files.before = [&](std::string_view call, const fs::path& path) {
    if (call == "ReplaceAt" && path.parent_path() == envir / "Npc_def") ++placed;
    // The first line after a.txt and b.txt are in place: the one that says a.txt is finished.
    if (call == "WriteFully" && path == record && placed == 2 && !failed) {
      failed = true;
      return testing::InjectedError("No space left on device");
    }
    return std::error_code();
  };
  RunResult result = Run();
  files.before = nullptr;
  ASSERT_TRUE(failed);
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"), "<ItemShow:10001:a>\r\n<ItemShow:x:a>\r\n");
  EXPECT_EQ(host.manualFix, (std::vector<fs::path>{envir / "Npc_def" / "a.txt"}));
  std::time_t now = 1781500000;
  const std::string log = ReadBytes(MakeLogPath(*std::localtime(&now)));
  for (const char* script : {"a.txt", "b.txt"}) {
    EXPECT_EQ(Occurrences(log, (envir / "Npc_def" / script).string()), 1u) << script << "\n" << log;
  }
}

// A script written at once (here the trigger file, held by the run) after one whose rename
// then fails in the same batch is changed all the same: the log and the manual-fix list say so.
TEST_F(ConversionRunTest, AScriptChangedAtOnceAfterOneWhoseRenameFailsIsStillLogged) {
  WriteBytes(envir / "Market_Def" / "A.txt", "<ItemShow:1:a>\n");
  WriteBytes(TriggerPath(), "<ItemShow:2:q>\n<ItemShow:x:q>\n");
  files.FailEvery(testing::InjectedError("injected fault"), Replacing("A.txt"));
  RunResult result = Run();
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "A.txt"), "<ItemShow:1:a>\n");
  ASSERT_EQ(ReadBytes(TriggerPath()), "<ItemShow:10002:q>\r\n<ItemShow:x:q>\r\n");
  std::time_t now = 1781500000;
  const std::string log = ReadBytes(MakeLogPath(*std::localtime(&now)));
  EXPECT_NE(log.find("\xBD\xC5\xB1\xBE\xA3\xBA" + TriggerPath().string()), std::string::npos)
      << log;
  EXPECT_EQ(host.manualFix, (std::vector<fs::path>{TriggerPath()}));
}

// A rewrite in place that cannot go on because the record cannot be put on disk leaves the
// script as it was and nothing of its own beside it.
TEST_F(ConversionRunTest, ARewriteInPlaceStoppedBeforeItBeginsLeavesNoMarker) {
  WriteBytes(TriggerPath(), "");
  WriteBytes(envir / "Npc_def" / "b.txt", "<ItemShow:2:b>\n");
  std::error_code linked;
  fs::create_hard_link(envir / "Npc_def" / "b.txt", envir / "Npc_def" / "c.txt", linked);
  if (linked) GTEST_SKIP() << "no hard links here: " << linked.message();
  const fs::path record = envir / ".larkspan" / "run-record";
  // Once the whole copy of the new contents is beside the script.
  auto copyBeside = [&] {
    for (const auto& entry : fs::directory_iterator(envir / "Npc_def")) {
      if (entry.path().extension() == ".new") return true;
    }
    return false;
  };
  bool failed = false;
  files.before = [&](std::string_view call, const fs::path& path) {
    if (call == "FlushToDisk" && path == record && copyBeside()) {
      failed = true;
      return testing::InjectedError("injected fault");
    }
    return std::error_code();
  };
  RunResult result = Run();
  files.before = nullptr;
  ASSERT_TRUE(failed) << "the rewrite in place never asked for the record on disk";
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "b.txt"), "<ItemShow:2:b>\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(envir / "Npc_def")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "c.txt"}));
}

// A record that could not take the lines of a rewrite in place takes no more: the scripts
// waiting in the batch before it are not put in place without their lines on disk, where a
// resume would not know them and would convert them again.
TEST_F(ConversionRunTest, AFailedRecordBeforeARewriteInPlacePutsNothingMoreInPlace) {
  WriteBytes(TriggerPath(), "");
  WriteBytes(envir / "Npc_def" / "a.txt", "<ItemShow:1:a>\n");
  WriteBytes(envir / "Npc_def" / "b.txt", "<ItemShow:2:b>\n");
  std::error_code linked;
  fs::create_hard_link(envir / "Npc_def" / "b.txt", envir / "Npc_def" / "c.txt", linked);
  if (linked) GTEST_SKIP() << "no hard links here: " << linked.message();
  const fs::path record = envir / ".larkspan" / "run-record";
  bool rewriting = false;  // b.txt is about to be rewritten in place
  bool failed = false;
  files.before = [&](std::string_view call, const fs::path& path) {
    if (call == "OpenToOverwriteAt" && path.parent_path() == envir / "Npc_def") rewriting = true;
    if (call == "WriteFully" && path == record && rewriting && !failed) {
      failed = true;
      return std::make_error_code(std::errc::no_space_on_device);
    }
    if (call == "ReplaceAt" && path.parent_path() == envir / "Npc_def") {
      EXPECT_FALSE(failed) << path << " is put in place after the record failed to take its line";
    }
    return std::error_code();
  };
  RunResult result = Run();
  files.before = nullptr;
  ASSERT_TRUE(failed) << "the rewrite in place never wrote the record";
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"), "<ItemShow:1:a>\n");
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "b.txt"), "<ItemShow:2:b>\n");
}

// On a first run the record's folder is new: its name is on disk before the first file of the
// tree changes, or a power cut could leave converted files and no record of them, and the next
// run would convert them again.
TEST_F(ConversionRunTest, TheNewRecordFolderIsOnDiskBeforeTheFirstChange) {
  WriteBytes(TriggerPath(), "[@DropItem1]\n");
  WriteBytes(envir / "Npc_def" / "a.txt", "<ItemShow:1:a>\n");
  files.durability = platform::Durability::WholeFileSystem;
  const fs::path recordFolder = envir / ".larkspan";
  bool folderMade = false;
  bool folderOnDisk = false;
  bool changed = false;
  files.before = [&](std::string_view call, const fs::path& path) {
    const bool isEnvir = !path.empty() && fs::exists(path) && fs::equivalent(path, envir.path());
    if (call == "CreateFolderAt" && path == recordFolder) folderMade = true;
    if (folderMade && isEnvir && (call == "FlushFolder" || call == "SyncFileSystemOf")) {
      folderOnDisk = true;
    }
    if (call == "ReplaceAt" && path.parent_path() != recordFolder && !changed) {
      changed = true;
      EXPECT_TRUE(folderMade);
      EXPECT_TRUE(folderOnDisk) << path << " is changed before the record's folder is on disk";
    }
    return std::error_code();
  };
  RunResult result = Run();
  files.before = nullptr;
  EXPECT_EQ(result.outcome, RunOutcome::Complete) << result.error.bytes();
  EXPECT_TRUE(changed);
}

#ifndef _WIN32
// A batch waits for many scripts, each in a folder of its own: the descriptors it holds stay
// within what the process may open, so a run under a small limit converts them all, as one that
// puts each script in place at once does.
TEST_F(ConversionRunTest, ABatchOfScriptsInManyFoldersFitsASmallDescriptorLimit) {
  WriteBytes(TriggerPath(), "");
  for (int i = 0; i < 120; ++i) {
    WriteBytes(envir / "Npc_def" / ("d" + std::to_string(i)) / "s.txt", "<ItemShow:1:a>\n");
  }
  int open = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++open;
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlimit small{static_cast<rlim_t>(open + 64), limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &small), 0);
  RunResult result = Run();
  setrlimit(RLIMIT_NOFILE, &limit);
  EXPECT_EQ(result.outcome, RunOutcome::Complete) << result.error.bytes();
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "d119" / "s.txt"), "<ItemShow:10001:a>\r\n");
}
#endif

TEST_F(ConversionRunTest, AHalfRewrittenTriggerFileIsFinishedAndTheRunChangesNothing) {
  WriteBytes(TriggerPath(), "[@DropItem10001]\r\n[@DropItem2]\n");  // killed half way
  WriteBytes(TriggerPath().parent_path() / ".larkspan-0123456789abcdef.new",
             "[@DropItem10001]\r\n[@DropItem10002]\r\n");
  WriteBytes(TriggerPath().parent_path() / ".larkspan-0123456789abcdef.target", "QFunction-0.txt");
  WriteBytes(envir / "EffectImageList.txt", "a.wil\n");
  RunResult result = Run();
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_NE(result.error.bytes().find("nothing was converted"), std::string::npos)
      << result.error.bytes();
  EXPECT_EQ(ReadBytes(TriggerPath()), "[@DropItem10001]\r\n[@DropItem10002]\r\n");
  EXPECT_EQ(ReadBytes(envir / "EffectImageList.txt"), "a.wil\n");
  std::time_t now = 1781500000;
  EXPECT_NE(ReadBytes(MakeLogPath(*std::localtime(&now))).find(TriggerPath().string()),
            std::string::npos);

  // In Chinese, with the log's path (this message once stayed English in the window).
  WriteBytes(TriggerPath(), "[@DropItem10001]\r\n[@DropItem2]\n");
  WriteBytes(TriggerPath().parent_path() / ".larkspan-0123456789abcdef.new",
             "[@DropItem10001]\r\n[@DropItem10002]\r\n");
  WriteBytes(TriggerPath().parent_path() / ".larkspan-0123456789abcdef.target", "QFunction-0.txt");
  inputs.language = MessageLanguage::Chinese;
  result = Run();
  EXPECT_EQ(result.error.bytes().rfind(
                "上次中断的转换留下了一个改写到一半的文件，现已恢复完整（见日志 ", 0),
            0u)
      << result.error.bytes();
  // The runs of this test share one second: this log is the second of it.
  std::string secondLog =
      MakeLogPath(*std::localtime(&now)).replace_extension().string() + "-2.log";
  EXPECT_NE(result.error.bytes().find(secondLog), std::string::npos) << result.error.bytes();
}

TEST_F(ConversionRunTest, AFixedFileLinkThatLeadsNowhereFailsTheRunBeforeAnyChange) {
  if (std::string why = testing::WhyNoSymbolicLinks(envir.path()); !why.empty())
    GTEST_SKIP() << why;
  WriteBytes(envir / "Npc_def" / "a.txt", "<ItemShow:1:a>\n");
  fs::create_directories(TriggerPath().parent_path());
  WriteBytes(envir / "EffectImageList.txt", "a.wil\n");
  // A trigger file that is a link to itself, and then one that leads to no file.
  fs::create_symlink("QFunction-0.txt", TriggerPath());
  for (const char* reason : {"Too many levels of symbolic links", "the link leads to no file"}) {
    RunResult result = Run();
    EXPECT_EQ(result.outcome, RunOutcome::Failed);
    EXPECT_NE(result.error.bytes().find(reason), std::string::npos) << result.error.bytes();
    EXPECT_NE(result.error.bytes().find("QFunction-0.txt"), std::string::npos)
        << result.error.bytes();
    EXPECT_EQ(ReadBytes(envir / "EffectImageList.txt"), "a.wil\n") << "changed before the check";
    fs::remove(TriggerPath());
    fs::create_symlink("nowhere.txt", TriggerPath());
  }
}

TEST_F(ConversionRunTest, AFixedFileThatIsNoRegularFileFailsTheRunBeforeAnyChange) {
  WriteBytes(envir / "EffectImageList.txt", "a.wil\n");
#ifdef _WIN32
  fs::create_directories(TriggerPath());  // Windows has no pipes in a folder; a folder will do
#else
  fs::create_directories(TriggerPath().parent_path());
  ASSERT_EQ(mkfifo(TriggerPath().c_str(), 0644), 0);
#endif
  RunResult result = Run();
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_EQ(result.error.bytes(),
            "cannot convert file '" + TriggerPath().string() + "': not a regular file");
  EXPECT_EQ(ReadBytes(envir / "EffectImageList.txt"), "a.wil\n");
  EXPECT_TRUE(fs::is_empty(workDir / "Logs"));
}

TEST_F(ConversionRunTest, ALinkedTriggerFileHasItsTargetRewrittenAndStaysALink) {
  if (std::string why = testing::WhyNoSymbolicLinks(envir.path()); !why.empty())
    GTEST_SKIP() << why;
  WriteBytes(envir / "shared" / "QFunction-0.txt", "[@DropItem1]\n");
  fs::create_directories(TriggerPath().parent_path());
  // The target is relative to the link's own folder, Market_Def, so it leads to shared inside
  // envir.
  fs::create_symlink("../shared/QFunction-0.txt", TriggerPath());
  EXPECT_EQ(Run().outcome, RunOutcome::Complete);
  // A rename onto the link's own path would put a regular file in its place and leave the shared
  // file unconverted.
  EXPECT_TRUE(fs::is_symlink(TriggerPath()));
  EXPECT_EQ(ReadBytes(envir / "shared" / "QFunction-0.txt"), "[@DropItem10001]\r\n");
}

TEST_F(ConversionRunTest, AStopRequestEndsTheRunAsInterruptedWithItsLog) {
  WriteBytes(TriggerPath(), "[@DropItem1]\n");
  WriteBytes(envir / "Npc_def" / "a.txt", "<ItemShow:1:a>\n");
  WriteBytes(envir / "Npc_def" / "b.txt", "<ItemShow:2:a>\n");
  // Asked before the steps (1 to 3) and before each script: the trigger file (4), a.txt (5),
  // b.txt (6).
  host.stopFromQuestion = 6;
  RunResult result = Run();
  EXPECT_EQ(result.outcome, RunOutcome::Interrupted);
  EXPECT_TRUE(result.error.bytes().empty());
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"), "<ItemShow:10001:a>\r\n");
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "b.txt"), "<ItemShow:2:a>\n");
  ASSERT_TRUE(result.logPath.has_value());
  EXPECT_EQ(ReadBytes(*result.logPath),
            "\xD7\xAA\xBB\xBB\xA3\xBA"
            "1\r\n"                       // 转换：1
            "\xBD\xC5\xB1\xBE\xA3\xBA" +  // 脚本：
                (envir / "Npc_def" / "a.txt").string() +
                "\r\n" + std::string(42, '=') +
                "\r\n"
                "\xD6\xD0\xB6\xCF\xA3\xBA"
                "stopped after 2 of 3 scripts\r\n");  // 中断：
  EXPECT_NE(host.statuses.back(), kStatusDone);
}

TEST(MakeLogPath, NamesTheLogAfterTheLocalTime) {
  // Months count from 0 and years from 1900, so these fields mean 5 January 2026, 07:08:09. Single
  // digits are padded with a zero, which keeps the name at 14 digits.
  std::tm time{};
  time.tm_year = 2026 - 1900;
  time.tm_mon = 0;
  time.tm_mday = 5;
  time.tm_hour = 7;
  time.tm_min = 8;
  time.tm_sec = 9;
  EXPECT_EQ(MakeLogPath(time), fs::absolute("Logs") / "20260105070809.log");
}

}  // namespace
}  // namespace larkspan::core
