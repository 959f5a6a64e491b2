// Every file operation of a whole run, made to fail one at a time: the run reports the
// failure with the path, and no file is ever left damaged or half converted.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>

#include "core/files/FileSystem.h"
#include "core/run/ConversionRun.h"
#include "core/steps/TriggerLabels.h"
#include "support/RecordingHost.h"
#include "support/ScriptedFileCalls.h"
#include "support/StepsAlone.h"
#include "support/TempDir.h"
#include "support/UserLogFolder.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RecordingHost;
using testing::TempDir;

using testing::FilesBelow;
using Tree = testing::FileTree;

class FaultInjectionTest : public ::testing::Test {
 protected:
  FaultInjectionTest() { fs::create_directory("Logs"); }

  // A fresh copy of the examples, and the inputs of a run on it.
  RunInputs FreshCopy(const std::string& name) {
    fs::remove_all(work / name);
    fs::copy(LARKSPAN_EXAMPLES_DIR, work / name, fs::copy_options::recursive);
    // Files modified just before their reading have their contents checked again before they
    // are replaced, which would make the count of a run's calls depend on the clock.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : fs::recursive_directory_iterator(work / name)) {
      if (entry.is_regular_file()) fs::last_write_time(entry.path(), longAgo);
    }
    RunInputs inputs;
    inputs.envirPath = work / name / "Envir";
    inputs.effectFile = work / name / "Plugin" / "特效ID文件.txt";
    inputs.bindingFile = work / name / "Plugin" / "绑定特效文件.txt";
    return inputs;
  }

  TempDir work;
  testing::WorkingDirectory inWork{work.path()};
  testing::UserLogFolderBase userLogs{work.path() / "state"};
  testing::ScriptedFileCalls files;
};

// The calls that open a file (to read it, create it, write on, lock or rewrite it), read,
// write, put on disk, rename, remove, create or list a folder or sync the file system. The probe
// that checks a folder's space may stay behind when its removal fails: the next run removes it.
bool IsFileOperation(std::string_view call, const fs::path& path) {
  if (call == "RemoveAt" && path.extension() == ".probe") return false;
  static const std::set<std::string_view> kOperations{
      "OpenForReadingAt",  "CreateNewAt",         "OpenToContinueAt", "OpenSharedAt",
      "OpenToOverwriteAt", "ReadFully",           "WriteFully",       "SetContents",
      "FlushToDisk",       "ReplaceAt",           "OverwriteWith",    "RemoveAt",
      "ListFolder",        "SyncFileSystem",      "CreateFolderAt",   "SyncFileSystemOf",
      "FlushFolder",       "CreateNewWithModeAt", "NewFileStartIn",   "OpenToReadAt"};
  return kOperations.count(call) != 0;
}

TEST_F(FaultInjectionTest, NoFailingOperationLeavesADamagedFile) {
  const Tree original = FilesBelow(fs::path(LARKSPAN_EXAMPLES_DIR) / "Envir");
  Tree converted;
  {
    RunResults state;
    RecordingHost host;
    RunInputs inputs = FreshCopy("reference");
    DiskWriter disk;
    ASSERT_EQ(PerformConversionRun(inputs, state, host, disk, nullptr, files).outcome,
              RunOutcome::Complete);
    converted = FilesBelow(inputs.envirPath);
  }
  ASSERT_NE(converted, original);
  // The trigger file is written by two steps, so a fault between them leaves it with its
  // labels renumbered and its scripts' indexes not yet: a whole file either way.
  const fs::path triggerFile = fs::path("Market_Def") / "QFunction-0.txt";
  std::string triggerStepOnly;
  {
    RunResults state;
    state.EnvirDir = FreshCopy("trigger-only").envirPath / "";
    RenumberTriggerLabels(state, 10000);
    triggerStepOnly = ReadBytes(state.EnvirDir / triggerFile);
  }
  auto isWholeStepResult = [&](const fs::path& relative, const std::string& bytes) {
    auto after = converted.find(relative);
    return (after != converted.end() && after->second == bytes) ||
           (relative == triggerFile && bytes == triggerStepOnly);
  };

  int faults = 0;
  std::set<std::string> failedCalls;
  for (int failing = 1;; ++failing) {
    RunInputs inputs = FreshCopy("run");
    // Each run the first of its second, so that its log takes the first name; the run makes
    // the log folder itself.
    fs::remove_all("Logs");
    std::set<fs::path> replacedBeforeFault;
    files.FailNth(failing, testing::InjectedError("injected fault"), IsFileOperation);
    auto failNth = std::move(files.before);
    files.before = [&](std::string_view call, const fs::path& path) {
      std::error_code error = failNth(call, path);
      if (!error && call == "ReplaceAt" && files.failedCall().empty()) {
        replacedBeforeFault.insert(path);
      }
      return error;
    };
    RunResults state;
    RecordingHost host;
    DiskWriter disk;
    RunResult result = PerformConversionRun(inputs, state, host, disk, nullptr, files);
    files.before = nullptr;
    if (files.counted() < failing) {
      EXPECT_EQ(result.outcome, RunOutcome::Complete);
      EXPECT_EQ(FilesBelow(inputs.envirPath), converted);
      break;
    }
    ++faults;
    failedCalls.insert(files.failedCall());
    SCOPED_TRACE("fault at operation " + std::to_string(failing) + " (" + files.failedCall() + " " +
                 files.failedPath().string() + "): " + result.error.bytes());
    // A Logs folder that cannot be made sends the log to the user's own folder.
    if (files.failedCall() == "CreateFolderAt" && files.failedPath() == work / "Logs") {
      EXPECT_EQ(result.outcome, RunOutcome::Complete);
      ASSERT_TRUE(result.logPath.has_value());
      EXPECT_EQ(result.logPath->parent_path(), userLogs.logs());
      EXPECT_EQ(FilesBelow(inputs.envirPath), converted);
      continue;
    }

    // Putting the outcome line on disk, the run's last call, only spares a resume: the run is
    // complete all the same.
    if (result.outcome == RunOutcome::Complete && files.failedCall() == "FlushToDisk" &&
        files.failedPath().filename() == "run-record") {
      EXPECT_EQ(FilesBelow(inputs.envirPath), converted);
      continue;
    }
    EXPECT_EQ(result.outcome, RunOutcome::Failed);
    EXPECT_NE(result.error.bytes().find("injected fault"), std::string::npos);
    EXPECT_NE(result.error.bytes().find(work.path().string()), std::string::npos)
        << "the message names the path";

    for (const auto& [relative, bytes] : FilesBelow(inputs.envirPath)) {
      EXPECT_EQ(relative.string().find(".larkspan-"), std::string::npos)
          << "temporary file left: " << relative;
      auto before = original.find(relative);
      bool isOriginal = before != original.end() && before->second == bytes;
      EXPECT_TRUE(isOriginal || isWholeStepResult(relative, bytes))
          << relative << " is neither its original nor its converted form";
    }
    for (const fs::path& replaced : replacedBeforeFault) {
      if (replaced.parent_path() == work / "Logs" ||
          replaced.parent_path().filename() == ".larkspan") {
        continue;
      }
      EXPECT_TRUE(isWholeStepResult(fs::relative(replaced, inputs.envirPath), ReadBytes(replaced)))
          << replaced << " was finished before the fault";
    }
    if (!host.statuses.empty() && host.statuses.back() == kStatusScripts) {
      bool faultInLog =
          result.error.bytes().find((work / "Logs" / "").string()) != std::string::npos;
      EXPECT_EQ(result.logPath.has_value(), !faultInLog)
          << "the log is written after a failed script step";
    }
  }
  EXPECT_GT(faults, 50) << "every operation of the run was made to fail once";
  // A run on the examples replaces every file by renaming a new one over it: it flushes and
  // removes nothing but the probes of its checks.
  for (const char* call : {"OpenForReadingAt", "CreateNewAt", "OpenSharedAt", "OpenToContinueAt",
                           "ReadFully", "WriteFully", "SetContents", "ReplaceAt", "ListFolder",
                           "SyncFileSystem", "CreateFolderAt"}) {
    EXPECT_EQ(failedCalls.count(call), 1u) << call << " never failed";
  }
#ifndef _WIN32
  // The scripts, read in the folders the walk holds, and their new files, made there.
  for (const char* call : {"OpenToReadAt", "CreateNewWithModeAt", "NewFileStartIn"}) {
    EXPECT_EQ(failedCalls.count(call), 1u) << call << " never failed";
  }
#endif
}

}  // namespace
}  // namespace larkspan::core
