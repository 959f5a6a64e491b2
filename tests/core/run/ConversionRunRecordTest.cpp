// The run and the record its Envir directory keeps: a second conversion refused, an unfinished
// run finished as if it had never stopped, one run at a time.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"
#include "core/files/ProcessLock.h"
#include "core/journal/RunRecord.h"
#include "core/lines/FieldEscaping.h"
#include "core/run/ConversionRun.h"
#include "core/run/LogFolder.h"
#include "core/run/RunSummary.h"
#include "support/BindMount.h"
#include "support/RecordingHost.h"
#include "support/ScriptedFileCalls.h"
#include "support/TempDir.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;
using testing::FilesBelow;
using testing::FileTree;
using testing::ReadBytes;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteBytes;

const std::time_t kClockTime = 1781500000;

// What a conversion leaves: the tree, the log, the manual-fix list and the summary's counts.
struct ConversionResult {
  FileTree tree;
  std::string log;
  std::vector<fs::path> manualFix;
  std::string summary;
  bool operator==(const ConversionResult&) const = default;
};

void PrintTo(const ConversionResult& result, std::ostream* out) {
  *out << result.tree.size() << " files, " << result.manualFix.size() << " to fix, summary \""
       << result.summary << '"';
}

class ConversionRunRecordTest : public ::testing::Test {
 protected:
  ConversionRunRecordTest() {
    inputs.envirPath = envir.path();
    inputs.effectFile = workDir / "effects.txt";
    inputs.bindingFile = workDir / "bindings.txt";
    WriteBytes(inputs.effectFile, "Glow 1 2 3 4 5 6 7\n");
    WriteBytes(inputs.bindingFile, "Sword Glow\n");
    inputs.toolVersion = "9.8.7";
  }

  // A tree in which each step changes something: the trigger file also holds an item index
  // for the script step, a script needs a manual fix, and one folder has two names.
  void MakeTree() {
    fs::remove_all(envir.path());
    fs::create_directories(envir.path());
    WriteBytes(envir / "EffectImageList.txt", "Effect.WIL\r\nMagic.PAK\r\n");
    WriteBytes(TriggerPath(), "[@DropItem1]\r\n#IF\r\n<ItemShow:7:a>\r\n");
    WriteBytes(envir / "Market_Def" / "a.txt", "<ItemShow:1:a>\r\n");
    WriteBytes(envir / "Npc_def" / "b.txt", "<ItemShow:x:b>\r\n<ItemShow:2:b>\r\n");
    WriteBytes(envir / "Npc_def" / "c.txt", "no index\r\n");
    WriteBytes(envir / "QuestDiary" / "d.txt", "SOCKETABLEITEM 0 0 0 0 0 0 0 0 4\r\n");
    WriteBytes(envir / "QuestDiary" / "e.txt", "<ItemShow:y:e>\r\n");
#ifndef _WIN32
    fs::create_directory_symlink(envir / "Npc_def", envir / "QuestDiary" / "again");
#endif
  }

  RunResult Run(RecordingHost& runHost) {
    DiskWriter disk;
    return PerformConversionRun(inputs, state, runHost, disk, nullptr, files,
                                [] { return kClockTime; });
  }

  ConversionResult ResultOf(const RunResult& result, const RecordingHost& runHost) {
    EXPECT_TRUE(result.logPath.has_value());
    const std::optional<RunSummary> summary = SummaryOf(result, state);
    return {FilesBelow(envir.path()), result.logPath ? ReadBytes(*result.logPath) : "",
            runHost.manualFix, summary ? Worded(*summary, MessageLanguage::English).bytes() : ""};
  }

  ConversionResult Uninterrupted() {
    MakeTree();
    RecordingHost fresh;
    RunResult result = Run(fresh);
    EXPECT_EQ(result.outcome, RunOutcome::Complete) << result.error.bytes();
    ConversionResult converted = ResultOf(result, fresh);
    MakeTree();
    return converted;
  }

  // Resumes until the conversion is complete; the last run's result.
  ConversionResult ResumeToTheEnd() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      RecordingHost resuming;
      resuming.earlierRunAnswer = EarlierRunAnswer::Resume;
      RunResult result = Run(resuming);
      if (result.outcome == RunOutcome::Complete) return ResultOf(result, resuming);
      ADD_FAILURE() << "resume did not complete: " << result.error.bytes();
    }
    return {};
  }

  // Stops a run on the tree as it is at ever later questions, until the record calls `script`
  // finished when it stops.
  void StopOnceRecorded(const fs::path& script) {
    const FileTree tree = FilesBelow(envir.path());
    for (int stopAt = 1;; ++stopAt) {
      fs::remove_all(envir / ".larkspan");
      for (const auto& [path, contents] : tree) WriteBytes(envir / path, contents);
      RecordingHost stopping;
      stopping.stopFromQuestion = stopAt;
      ASSERT_EQ(Run(stopping).outcome, RunOutcome::Interrupted);
      if (ReadBytes(RecordPath()).find("script\t" + RecordedName(script) + "\t") !=
          std::string::npos) {
        return;
      }
    }
  }

  // A path below the Envir directory as the record writes it.
  static std::string RecordedName(const fs::path& relative) {
    return core::EscapedField(core::ExactTextFromPath(relative));
  }

  // The header that a run of `inputs` on this tree writes.
  RunRecordHeader HeaderOfThisTree() const {
    return {"9.8.7",
            10000,
            PluginKind::Other,
            inputs.effectFile,
            inputs.bindingFile,
            "2026-12-01 08:00:00",
            {},
            RootedTree(envir.path(), NativeFileCalls()).identity(),
            ContentsDigest(ReadBytes(inputs.effectFile)),
            ContentsDigest(ReadBytes(inputs.bindingFile))};
  }

  // Runs on the tree, writing `edit` into `file` at the first call that `when` picks: the run
  // stops, naming the change, and the edit is kept.
  void StopByAnEdit(const fs::path& file, const std::string& edit,
                    const std::function<bool(std::string_view, const fs::path&)>& when) {
    bool edited = false;
    files.before = [&](std::string_view call, const fs::path& path) {
      if (!edited && when(call, path)) {
        edited = true;
        WriteBytes(file, edit);
      }
      return std::error_code();
    };
    RunResult stopped = Run(host);
    files.before = nullptr;
    ASSERT_TRUE(edited);
    ASSERT_EQ(stopped.outcome, RunOutcome::Failed) << stopped.error.bytes();
    EXPECT_NE(stopped.error.bytes().find("the file changed while it was being converted"),
              std::string::npos)
        << stopped.error.bytes();
    EXPECT_EQ(ReadBytes(file), edit);
  }

  fs::path TriggerPath() const {
    return envir / "Market_Def" / "QFunction-0.txt";
  }
  fs::path RecordPath() const {
    return envir / ".larkspan" / "run-record";
  }

  TempDir workDir;
  testing::WorkingDirectory inWorkDir{workDir.path()};
  TempDir envir;
  RunInputs inputs;
  RunResults state;
  RecordingHost host;
  testing::ScriptedFileCalls files;
};

TEST_F(ConversionRunRecordTest, ASecondRunIsRefusedUnlessTheHostConvertsAgain) {
  MakeTree();
  ASSERT_EQ(Run(host).outcome, RunOutcome::Complete);
  const FileTree once = FilesBelow(envir.path());
  const std::size_t logs = std::distance(fs::directory_iterator(workDir / "Logs"), {});

  RecordingHost second;
  RunResult refused = Run(second);
  EXPECT_EQ(refused.outcome, RunOutcome::Refused);
  EXPECT_EQ(refused.refusal, RunRefusal::ConvertedAlready);
  EXPECT_NE(refused.error.bytes().find("with offset 10000"), std::string::npos)
      << refused.error.bytes();
  ASSERT_EQ(second.calls.size(), 2u);
  EXPECT_TRUE(second.calls[1].starts_with("earlier: 此Envir目录已于20")) << second.calls[1];
  EXPECT_EQ(FilesBelow(envir.path()), once);
  EXPECT_EQ(std::distance(fs::directory_iterator(workDir / "Logs"), {}), logs)
      << "a refused run writes no log";

  RecordingHost again;
  again.earlierRunAnswer = EarlierRunAnswer::ConvertAgain;
  RunResult result = Run(again);
  EXPECT_EQ(result.outcome, RunOutcome::Complete);
  EXPECT_EQ(ReadBytes(TriggerPath()), "[@DropItem20001]\r\n#IF\r\n<ItemShow:20007:a>\r\n");
}

TEST_F(ConversionRunRecordTest, TwoRunsInOneSecondKeepBothLogs) {
  MakeTree();
  RunResult first = Run(host);
  host.earlierRunAnswer = EarlierRunAnswer::ConvertAgain;
  RunResult second = Run(host);
  ASSERT_TRUE(first.logPath && second.logPath);
  EXPECT_EQ(first.logPath->filename(), MakeLogPath(*std::localtime(&kClockTime)).filename());
  EXPECT_EQ(second.logPath->filename().string(), first.logPath->stem().string() + "-2.log");
  EXPECT_TRUE(fs::exists(*first.logPath));
}

// The run is stopped between any two scripts or steps, and then resumed: the same tree, log
// and manual-fix list as a run that never stopped.
TEST_F(ConversionRunRecordTest, AResumedRunEndsAsOneThatNeverStopped) {
  const ConversionResult converted = Uninterrupted();
  for (int stopAt = 1;; ++stopAt) {
    SCOPED_TRACE("stopped at question " + std::to_string(stopAt));
    MakeTree();
    fs::remove_all(envir / ".larkspan");
    RecordingHost stopping;
    stopping.stopFromQuestion = stopAt;
    RunResult stopped = Run(stopping);
    if (stopped.outcome == RunOutcome::Complete) break;
    ASSERT_EQ(stopped.outcome, RunOutcome::Interrupted);

    RecordingHost declining;
    RunResult refused = Run(declining);
    EXPECT_EQ(refused.refusal, RunRefusal::Unfinished);
    EXPECT_NE(refused.error.bytes().find("(it was interrupted)"), std::string::npos)
        << refused.error.bytes();

    EXPECT_EQ(ResumeToTheEnd(), converted);
  }
}

// Each line of the record fails to be written, as when a kill lands just before it: after a
// file was replaced and before its line, between steps, between the trigger file's two
// writes. Resuming still ends as a run that never stopped.
TEST_F(ConversionRunRecordTest, ARecordThatEndsAtAnyLineIsResumedToTheSameEnd) {
  const ConversionResult converted = Uninterrupted();
  int cut = 0;
  for (int failing = 1;; ++failing) {
    SCOPED_TRACE("record line " + std::to_string(failing) + " not written");
    MakeTree();
    fs::remove_all(envir / ".larkspan");
    // The record's first text goes in by replacing the file, each line after it by a write.
    files.FailNth(failing, testing::InjectedError("injected fault"),
                  [](std::string_view call, const fs::path& path) {
                    return (call == "ReplaceAt" || call == "WriteFully") &&
                           path.filename() == "run-record";
                  });
    RunResult failed = Run(host);
    files.before = nullptr;
    if (files.counted() < failing) break;
    ++cut;
    ASSERT_EQ(failed.outcome, RunOutcome::Failed);
    EXPECT_EQ(ResumeToTheEnd(), converted);
  }
  EXPECT_GT(cut, 10) << "every line of the record was left out once";
}

// Any call that puts a file in place, or its data or its folder on disk, fails once, in batches
// of two scripts: resuming the failed run still ends as a run that never stopped.
TEST_F(ConversionRunRecordTest, AFailureAnywhereInABatchIsResumedToTheSameEnd) {
  inputs.scriptBatch.files = 2;
  const ConversionResult converted = Uninterrupted();
  int faults = 0;
  for (int failing = 1;; ++failing) {
    MakeTree();
    fs::remove_all(envir / ".larkspan");
    files.FailNth(failing, testing::InjectedError("injected fault"),
                  [this](std::string_view call, const fs::path& path) {
                    static const std::set<std::string_view> kCalls{
                        "CreateNewAt", "WriteFully",       "FlushToDisk",   "ReplaceAt",
                        "FlushFolder", "SyncFileSystemOf", "OverwriteWith", "CreateNewWithModeAt"};
                    const std::string text = path.string();
                    return kCalls.count(call) != 0 && text.compare(0, envir.path().string().size(),
                                                                   envir.path().string()) == 0;
                  });
    RunResult failed = Run(host);
    const std::string call = files.failedCall();
    const fs::path path = files.failedPath();
    files.before = nullptr;
    if (files.counted() < failing) break;
    ++faults;
    SCOPED_TRACE("fault at call " + std::to_string(failing) + " (" + call + " " + path.string() +
                 "): " + failed.error.bytes());
    // Putting the outcome line on disk, the last call of all, only spares a resume: the run is
    // complete whether it succeeds or not.
    if (failed.outcome == RunOutcome::Complete) {
      EXPECT_EQ(call, "FlushToDisk");
      EXPECT_EQ(path, RecordPath());
      EXPECT_EQ(ResultOf(failed, host), converted);
      continue;
    }
    EXPECT_EQ(ResumeToTheEnd(), converted);
  }
  EXPECT_GT(faults, 20);
}

TEST_F(ConversionRunRecordTest, ATriggerFileWrittenBeforeItsStepWasRecordedIsNotRaisedAgain) {
  MakeTree();
  // The record of a run killed after it replaced the trigger file, before it said so.
  fs::create_directories(RecordPath().parent_path());
  {
    const RootedTree tree(RecordPath().parent_path(), NativeFileCalls());
    RunRecordWriter record = RunRecordWriter::Start(tree, RecordPath(), HeaderOfThisTree());
    record.StepBegun(RecordedStep::DropEffects);
    record.StepDone(RecordedStep::DropEffects, {});
    record.StepBegun(RecordedStep::EffectImages);
    record.StepDone(RecordedStep::EffectImages, {});
    record.StepBegun(RecordedStep::Triggers, ContentsDigest(ReadBytes(TriggerPath())));
  }  // closed, as by the end of the killed process
  WriteBytes(TriggerPath(), "[@DropItem10001]\r\n#IF\r\n<ItemShow:7:a>\r\n");

  host.earlierRunAnswer = EarlierRunAnswer::Resume;
  RunResult result = Run(host);
  EXPECT_EQ(result.outcome, RunOutcome::Complete) << result.error.bytes();
  EXPECT_EQ(ReadBytes(TriggerPath()), "[@DropItem10001]\r\n#IF\r\n<ItemShow:10007:a>\r\n");
}

// The trigger file edited while its step converted it keeps the edit; a resume then converts
// the file as it is now, labels and indexes both.
TEST_F(ConversionRunRecordTest, ATriggerFileEditedDuringItsStepIsConvertedByTheResume) {
  MakeTree();
  // After the step read the file, before its new contents take its place.
  ASSERT_NO_FATAL_FAILURE(StopByAnEdit(TriggerPath(), "[@DropItem5]\r\n#IF\r\n<ItemShow:7:a>\r\n",
                                       [&](std::string_view call, const fs::path& path) {
                                         return call == "IsMountPointAt" && path == TriggerPath();
                                       }));
  ResumeToTheEnd();
  EXPECT_EQ(ReadBytes(TriggerPath()), "[@DropItem10005]\r\n#IF\r\n<ItemShow:10007:a>\r\n");
}

// So is a script edited before its new contents took its place.
TEST_F(ConversionRunRecordTest, AScriptEditedWhileItWasConvertedIsConvertedByTheResume) {
  MakeTree();
  const fs::path script = envir / "Market_Def" / "a.txt";
  int made = 0;  // new contents made in its folder: the trigger file's twice, then its own
  ASSERT_NO_FATAL_FAILURE(
      StopByAnEdit(script, "<ItemShow:3:a>\r\n", [&](std::string_view call, const fs::path& path) {
        if (call.starts_with("CreateNew") && path.parent_path() == script.parent_path()) ++made;
        // Looked at once more, just before its new contents take its place.
        return made >= 3 && call == "OwnFactsAt" && path == script;
      }));
  ResumeToTheEnd();
  EXPECT_EQ(ReadBytes(script), "<ItemShow:10003:a>\r\n");
}

// A resume checks the tree against the record before any change: a file edited since the
// record said what it holds, a record of another tree, one that cannot tell, other plug-in
// files and a resume of nothing are refused, the tree left as it was.
TEST_F(ConversionRunRecordTest, AResumeThatTheTreeDoesNotBearOutIsRefusedBeforeAnyChange) {
  const ConversionResult converted = Uninterrupted();
  const FileTree original = FilesBelow(envir.path());
  // A run stopped once Npc_def/b.txt, which it rewrites, is recorded as finished.
  auto stopAfterB = [this] {
    MakeTree();
    StopOnceRecorded(fs::path("Npc_def") / "b.txt");
  };
  // The record with b's last line taken out: b is then being written when the record ends.
  auto makeBPending = [this] {
    std::string record = ReadBytes(RecordPath());
    const std::size_t line = record.find("script\t" + RecordedName(fs::path("Npc_def") / "b.txt"));
    record.erase(line, record.find('\n', line) + 1 - line);
    WriteBytes(RecordPath(), record);
  };
  const std::string bBefore = "<ItemShow:x:b>\r\n<ItemShow:2:b>\r\n";
  const std::string edited = "<ItemShow:3:b>\r\n";
  // The record cut after the trigger step began, the scripts as they were then and the trigger
  // file holding `triggers`.
  auto cutInTheTriggerStep = [&](const std::string& triggers) {
    std::string record = ReadBytes(RecordPath());
    const std::size_t line = record.find("begin\ttriggers\t");
    WriteBytes(RecordPath(), record.substr(0, record.find('\n', line) + 1));
    for (const auto& [path, contents] : original) {
      if (path != "EffectImageList.txt") WriteBytes(envir / path, contents);
    }
    WriteBytes(TriggerPath(), triggers);
  };
  const std::string triggersBefore = original.at(fs::path("Market_Def") / "QFunction-0.txt");
  TempDir otherTree;
  struct Case {
    const char* what;
    std::function<void()> change;
    fs::path resumeIn;
    RunRefusal refusal;  // None: the resume goes on, to the end of an uninterrupted run
    MessageId reason;
    fs::path named;  // in the reason's text
  };
  const Case cases[] = {
      {"a finished file edited", [&] { WriteBytes(envir / "Npc_def" / "b.txt", edited); },
       envir.path(), RunRefusal::NotAsRecorded, MessageId::ResumeTreeChanged,
       fs::path("Npc_def") / "b.txt"},
      {"a finished file removed", [&] { fs::remove(envir / "Market_Def" / "a.txt"); }, envir.path(),
       RunRefusal::NotAsRecorded, MessageId::ResumeTreeChanged, fs::path("Market_Def") / "a.txt"},
      {"a file of a step before the script step edited",
       [&] { WriteBytes(envir / "EffectImageList.txt", "Effect.Wzl\r\n"); }, envir.path(),
       RunRefusal::NotAsRecorded, MessageId::ResumeTreeChanged, "EffectImageList.txt"},
      {"a pending file edited",
       [&] {
         makeBPending();
         WriteBytes(envir / "Npc_def" / "b.txt", edited);
       },
       envir.path(), RunRefusal::NotAsRecorded, MessageId::ResumeTreeChanged,
       fs::path("Npc_def") / "b.txt"},
      {"a pending file renamed into place", makeBPending, envir.path(), RunRefusal::None,
       MessageId::Count, ""},
      {"a pending file not renamed yet",
       [&] {
         makeBPending();
         WriteBytes(envir / "Npc_def" / "b.txt", bBefore);
       },
       envir.path(), RunRefusal::None, MessageId::Count, ""},
      {"a pending rewrite in place cut short",
       [&] {
         makeBPending();
         const fs::path b = envir / "Npc_def" / "b.txt";
         const std::string written = converted.tree.at(fs::path("Npc_def") / "b.txt");
         const platform::FileIdentity identity = *core::IdentityOf(NativeFileCalls(), b);
         WriteBytes(b, written.substr(0, 5));
         WriteBytes(envir / "Npc_def" / ".larkspan-0123456789abcdef.new", written);
         WriteBytes(envir / "Npc_def" / ".larkspan-0123456789abcdef.target",
                    std::string("b.txt", 6) + std::to_string(identity.volume) + " " +
                        std::to_string(identity.file));
       },
       envir.path(), RunRefusal::None, MessageId::Count, ""},
      {"a trigger file edited while its step was begun",
       [&] { cutInTheTriggerStep(triggersBefore + "[@EDITED]\r\n"); }, envir.path(),
       RunRefusal::NotAsRecorded, MessageId::ResumeTreeChanged,
       fs::path("Market_Def") / "QFunction-0.txt"},
      {"a trigger file written while its step was begun",
       [&] { cutInTheTriggerStep("[@DropItem10001]\r\n#IF\r\n<ItemShow:7:a>\r\n"); }, envir.path(),
       RunRefusal::None, MessageId::Count, ""},
      {"a trigger file not written while its step was begun",
       [&] { cutInTheTriggerStep(triggersBefore); }, envir.path(), RunRefusal::None,
       MessageId::Count, ""},
      {"a tree restored by hand",
       [&] {
         WriteBytes(envir / "Market_Def" / "a.txt", "<ItemShow:1:a>\r\n");
         WriteBytes(envir / "Npc_def" / "b.txt", bBefore);
       },
       envir.path(), RunRefusal::NotAsRecorded, MessageId::ResumeTreeChanged,
       fs::path("Market_Def") / "a.txt"},
      {"the tree copied with its record",
       [&] {
         fs::remove_all(otherTree.path());
         fs::copy(envir.path(), otherTree.path(), fs::copy_options::recursive);
       },
       otherTree.path(), RunRefusal::NotAsRecorded, MessageId::RecordOfAnotherEnvir, ""},
      {"the record copied alone into an unconverted tree",
       [&] {
         fs::remove_all(otherTree.path());
         for (const auto& [path, contents] : original) WriteBytes(otherTree / path, contents);
         fs::create_directories(otherTree / ".larkspan");
         fs::copy_file(RecordPath(), otherTree / ".larkspan" / "run-record");
       },
       otherTree.path(), RunRefusal::NotAsRecorded, MessageId::RecordOfAnotherEnvir, ""},
      {"an effect file changed since", [&] { WriteBytes(inputs.effectFile, "Glow 9 9\n"); },
       envir.path(), RunRefusal::OtherSettings, MessageId::ResumeOtherPluginFiles, "effects.txt"},
      {"another binding file",
       [&] {
         inputs.bindingFile = workDir / "other.txt";
         WriteBytes(inputs.bindingFile, "Sword Glow\n");
       },
       envir.path(), RunRefusal::OtherSettings, MessageId::ResumeOtherPluginFiles, "bindings.txt"},
      {"a record of the version without digests of what was written",
       [&] {
         std::string record = ReadBytes(RecordPath());
         record.replace(0, record.find('\n'), "larkspan run record\t2");
         WriteBytes(RecordPath(), record);
       },
       envir.path(), RunRefusal::OtherSettings, MessageId::ResumeOfHashRecord, ""},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    stopAfterB();
    const RunInputs kept = inputs;
    each.change();
    inputs.envirPath = each.resumeIn;
    FileTree before = FilesBelow(each.resumeIn);
    RecordingHost resuming;
    resuming.earlierRunAnswer = EarlierRunAnswer::Resume;
    RunResult result = Run(resuming);
    if (each.refusal == RunRefusal::None) {
      EXPECT_EQ(result.outcome, RunOutcome::Complete) << result.error.bytes();
      EXPECT_EQ(FilesBelow(envir.path()), converted.tree);
    } else {
      EXPECT_EQ(result.outcome, RunOutcome::Refused);
      EXPECT_EQ(result.refusal, each.refusal);
      EXPECT_EQ(result.failures.empty() ? MessageId::Count : result.failures.front().id(),
                each.reason)
          << result.error.bytes();
      EXPECT_NE(result.error.bytes().find(core::DisplayFromPath(each.named).bytes()),
                std::string::npos)
          << result.error.bytes();
      FileTree after = FilesBelow(each.resumeIn);
      before.erase(".larkspan/lock");
      after.erase(".larkspan/lock");
      EXPECT_EQ(after, before) << "nothing changed";
    }
    inputs = kept;
  }
}

// A tree with more changed files than a refusal names: it names the first, then how many more.
TEST_F(ConversionRunRecordTest, ARefusedResumeNamesSoManyFilesAndCountsTheRest) {
  MakeTree();
  for (int i = 0; i < 25; ++i) {
    WriteBytes(envir / "Npc_def" / ("n" + std::to_string(i) + ".txt"), "<ItemShow:1:n>\r\n");
  }
  StopOnceRecorded(fs::path("Npc_def") / "n9.txt");  // the last of them in byte order
  for (int i = 0; i < 25; ++i) {
    WriteBytes(envir / "Npc_def" / ("n" + std::to_string(i) + ".txt"), "edited\r\n");
  }
  RecordingHost resuming;
  resuming.earlierRunAnswer = EarlierRunAnswer::Resume;
  RunResult result = Run(resuming);
  ASSERT_EQ(result.refusal, RunRefusal::NotAsRecorded) << result.error.bytes();
  std::size_t named = 0;
  for (const Message& reason : result.failures) {
    named += reason.id() == MessageId::ResumeTreeChangedFile;
  }
  EXPECT_EQ(named, 20u);
  EXPECT_NE(result.error.bytes().find("cannot resume: 25 files"), std::string::npos)
      << result.error.bytes();
  EXPECT_NE(result.error.bytes().find("and 5 more"), std::string::npos) << result.error.bytes();
}

// Only a resume is asked for: without an unfinished run nothing starts.
TEST_F(ConversionRunRecordTest, AResumeWithoutAnUnfinishedRunIsRefused) {
  MakeTree();
  inputs.resumeOnly = true;
  const FileTree before = FilesBelow(envir.path());
  RunResult none = Run(host);
  EXPECT_EQ(none.refusal, RunRefusal::NothingToResume);
  EXPECT_EQ(FilesBelow(envir.path()), before);
  inputs.resumeOnly = false;
  ASSERT_EQ(Run(host).outcome, RunOutcome::Complete);
  inputs.resumeOnly = true;
  const FileTree converted = FilesBelow(envir.path());
  RunResult complete = Run(host);
  EXPECT_EQ(complete.refusal, RunRefusal::NothingToResume);
  EXPECT_NE(complete.error.bytes().find("nothing to resume"), std::string::npos);
  FileTree after = FilesBelow(envir.path());
  EXPECT_EQ(after, converted);
}

TEST_F(ConversionRunRecordTest, ARunHeldByAnotherIsRefusedBeforeAnyChange) {
  MakeTree();
  fs::create_directories(envir / ".larkspan");
  std::string heldBy;
  auto other =
      core::ProcessLock::TryTake(envir / ".larkspan" / "lock", "process 42 (other)", heldBy);
  ASSERT_TRUE(other.has_value());
  const FileTree before = FilesBelow(envir.path());
  RunResult result = Run(host);
  EXPECT_EQ(result.outcome, RunOutcome::Refused);
  EXPECT_EQ(result.refusal, RunRefusal::Locked);
  EXPECT_NE(result.error.bytes().find("process 42 (other)"), std::string::npos)
      << result.error.bytes();
  EXPECT_FALSE(result.logPath.has_value());
  EXPECT_EQ(FilesBelow(envir.path()), before);

  other.reset();
  EXPECT_EQ(Run(host).outcome, RunOutcome::Complete) << "the lock goes with its holder";
}

TEST_F(ConversionRunRecordTest, ARecordFolderThatCannotBeUsedFailsTheRunBeforeAnyChange) {
  MakeTree();
  WriteBytes(envir / ".larkspan", "a file where the folder belongs");
  const FileTree before = FilesBelow(envir.path());
  RunResult result = Run(host);
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_NE(result.error.bytes().find(".larkspan"), std::string::npos) << result.error.bytes();
  EXPECT_EQ(FilesBelow(envir.path()), before);
#ifndef _WIN32
  fs::remove(envir / ".larkspan");
  fs::create_directory(envir / ".larkspan");
  const FileTree unchanged = FilesBelow(envir.path());
  testing::BindMount readOnlyFolder(envir / ".larkspan", envir / ".larkspan", true);
  if (!readOnlyFolder.mounted()) {
    GTEST_SKIP() << "a read-only bind mount needs root and a system that allows mounts";
  }
  RunResult readOnly = Run(host);
  readOnlyFolder.Unmount();
  EXPECT_EQ(readOnly.outcome, RunOutcome::Failed);
  EXPECT_NE(readOnly.error.bytes().find("Read-only file system"), std::string::npos)
      << readOnly.error.bytes();
  EXPECT_EQ(FilesBelow(envir.path()), unchanged);
#endif
}

}  // namespace
}  // namespace larkspan::core
