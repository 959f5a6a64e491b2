// A run that keeps a backup, and the restore from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "core/backup/BackupManifest.h"
#include "core/backup/BackupWriter.h"
#include "core/backup/DefaultBackupFolder.h"
#include "core/backup/RestoreBackup.h"
#include "core/files/FileSystem.h"
#include "core/files/ProcessLock.h"
#include "core/journal/RunRecord.h"
#include "core/run/ConversionRun.h"
#include "core/run/EnvirDir.h"
#include "support/RecordingHost.h"
#include "support/ScriptedFileCalls.h"
#include "support/SmallEnvir.h"
#include "support/TempDir.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;
using testing::FilesBelow;
using testing::FileTree;
using testing::ReadBytes;
using testing::RecordingChanges;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteBytes;

// Modification time and permissions of every file below a folder.
std::map<fs::path, std::pair<fs::file_time_type, fs::perms>> FileFactsBelow(const fs::path& root) {
  // Keys are relative to the root and folders are left out, so two snapshots can be compared
  // directly with ==.
  std::map<fs::path, std::pair<fs::file_time_type, fs::perms>> facts;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    facts[entry.path().lexically_relative(root)] = {fs::last_write_time(entry.path()),
                                                    fs::status(entry.path()).permissions()};
  }
  return facts;
}

class BackupRestoreTest : public ::testing::Test {
 protected:
  BackupRestoreTest() {
    testing::WriteSmallEnvir(envir.path(), workDir.path());
    inputs.envirPath = envir.path();
    inputs.effectFile = workDir / "effects.txt";
    inputs.bindingFile = workDir / "bindings.txt";
    // Times and permissions that a copy made carelessly would not keep.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    for (const auto& entry : fs::recursive_directory_iterator(envir.path())) {
      if (entry.is_regular_file()) fs::last_write_time(entry.path(), past);
    }
#ifndef _WIN32
    fs::permissions(envir / "Npc_def" / "a.txt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  }

  RunResult RunWithBackup(const fs::path& folder) {
    inputs.backup = {BackupRequest::Kind::Folder, folder};
    return Run();
  }

  RunResult Run() {
    DiskWriter disk;
    RunResults state;
    return PerformConversionRun(inputs, state, host, disk, &changes, files);
  }

  RestoreReport Restore(bool force = false) {
    return RestoreBackup(backupDir, MakeEnvirDir(files, envir.path()), force,
                         BackupNamedBy::Operator, files);
  }

  TempDir workDir;
  testing::WorkingDirectory inWorkDir{workDir.path()};
  TempDir envir;
  fs::path backupDir = workDir / "backup";
  RunInputs inputs;
  RecordingHost host;
  RecordingChanges changes;
  testing::ScriptedFileCalls files;
};

// Sorted and with forward slashes, so the checks depend neither on the order of a report nor on
// the platform's separator.
std::vector<std::string> Generic(const std::vector<fs::path>& paths) {
  std::vector<std::string> names;
  for (const fs::path& path : paths) names.push_back(path.generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(BackupRestoreTest, RestoreGivesBackTheTreeByteForByteWithCreatedFilesRemoved) {
  const FileTree treeBefore = FilesBelow(envir.path());
  const auto factsBefore = FileFactsBelow(envir.path());
  ASSERT_EQ(RunWithBackup(backupDir).outcome, RunOutcome::Complete);
  // Makes sure the run really changed something; otherwise the comparison after the restore would
  // prove nothing.
  ASSERT_NE(FilesBelow(envir.path()), treeBefore);
  // The originals in the backup, with their times and permissions.
  for (const char* name : {"EffectImageList.txt", "Market_Def/QFunction-0.txt", "Npc_def/a.txt"}) {
    EXPECT_EQ(ReadBytes(backupDir / name), treeBefore.at(fs::path(name).make_preferred())) << name;
    EXPECT_EQ(fs::last_write_time(backupDir / name),
              factsBefore.at(fs::path(name).make_preferred()).first)
        << name;
  }
  // The run leaves this file as it was, so it gets no copy and is not among the restored files
  // either.
  EXPECT_FALSE(fs::exists(backupDir / "Npc_def" / "same.txt"));

  RestoreReport report = Restore();
  EXPECT_EQ(Generic(report.restored),
            (std::vector<std::string>{"EffectImageList.txt", "Market_Def/QFunction-0.txt",
                                      "Npc_def/a.txt"}));
  // These two did not exist before the run. They have no earlier contents to go back to, so the
  // restore deletes them.
  EXPECT_EQ(Generic(report.removed),
            (std::vector<std::string>{"DropEffectList.txt", "DropItemEffectList.txt"}));
  EXPECT_EQ(FilesBelow(envir.path()), treeBefore);
  // Equal bytes are not enough: times and permissions of every file must match too, including
  // those the run did not touch.
  EXPECT_EQ(FileFactsBelow(envir.path()), factsBefore);
}

// A file the run created that is gone since holds nothing the restore could lose: the restore
// would remove it (an earlier restore, stopped half way, may have).
TEST_F(BackupRestoreTest, ARestoreOverATreeEditedAfterTheRunIsRefusedUnlessForced) {
  const FileTree treeBefore = FilesBelow(envir.path());
  ASSERT_EQ(RunWithBackup(backupDir).outcome, RunOutcome::Complete);
  WriteBytes(envir / "Npc_def" / "a.txt", "edited by hand\r\n");
  WriteBytes(envir / "DropItemEffectList.txt", "edited by hand\r\n");
  fs::remove(envir / "DropEffectList.txt");
  const FileTree edited = FilesBelow(envir.path());
  try {
    Restore();
    FAIL() << "the restore was not refused";
  } catch (const RestoreRefused& refused) {
    EXPECT_EQ(Generic(refused.changed()),
              (std::vector<std::string>{"DropItemEffectList.txt", "Npc_def/a.txt"}));
  }
  EXPECT_EQ(FilesBelow(envir.path()), edited);

  RestoreReport report = Restore(true);
  EXPECT_EQ(Generic(report.removed), (std::vector<std::string>{"DropItemEffectList.txt"}));
  EXPECT_EQ(FilesBelow(envir.path()), treeBefore);
}

// The names below `root` of what a killed process leaves beside a file it replaces.
std::vector<std::string> LeftoversBelow(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".larkspan-"))
      found.push_back(entry.path().lexically_relative(root).generic_string());
  }
  return found;
}

// Stopped after each number of files in turn, a restore keeps the record that names its
// backup, leaves no temporary file, and the same restore again, without force, ends with the
// tree as it was before the run.
TEST_F(BackupRestoreTest, ARestoreStoppedAtAnyFileIsFinishedByTheSameRestoreAgain) {
  const FileTree treeBefore = FilesBelow(envir.path());
  ASSERT_EQ(RunWithBackup(backupDir).outcome, RunOutcome::Complete);
  const FileTree converted = FilesBelow(envir.path());
  const fs::path record = envir / ".larkspan" / "run-record";
  const std::string recordAfterRun = ReadBytes(record);
  for (int allowed = 0;; ++allowed) {
    SCOPED_TRACE("stopped after " + std::to_string(allowed) + " questions");
    int asked = 0;
    RestoreReport stopped =
        RestoreBackup(backupDir, MakeEnvirDir(files, envir.path()), false, BackupNamedBy::Operator,
                      files, [&] { return ++asked > allowed; });
    if (!stopped.interrupted) {
      EXPECT_EQ(FilesBelow(envir.path()), treeBefore);
      EXPECT_FALSE(fs::exists(record));
      EXPECT_GT(allowed, 5) << "every file of the small tree is a point to stop at";
      break;
    }
    EXPECT_TRUE(LeftoversBelow(envir.path()).empty());
    EXPECT_EQ(ReadBytes(record), recordAfterRun);
    RestoreReport repeated = Restore();
    EXPECT_FALSE(repeated.interrupted);
    EXPECT_EQ(FilesBelow(envir.path()), treeBefore);
    EXPECT_TRUE(LeftoversBelow(envir.path()).empty());
    // The run again, for the next point to stop at.
    for (const auto& [relative, bytes] : converted) WriteBytes(envir / relative, bytes);
    WriteBytes(record, recordAfterRun);
    ASSERT_EQ(FilesBelow(envir.path()), converted);
  }
}

// What a killed restore or run leaves beside the files it was replacing, or beside the run's
// record, is taken away by the restore: a temporary file, an in-place copy that was never
// whole, a marker alone.
TEST_F(BackupRestoreTest, ARestoreRemovesWhatAKilledRestoreOrRunLeft) {
  const FileTree treeBefore = FilesBelow(envir.path());
  ASSERT_EQ(RunWithBackup(backupDir).outcome, RunOutcome::Complete);
  WriteBytes(envir / ".larkspan-0123456789abcdef.tmp", "cut short");
  WriteBytes(envir / "Npc_def" / ".larkspan-00000000000000aa.tmp", "cut short");
  WriteBytes(envir / "Market_Def" / ".larkspan-00000000000000bb.new", "never whole");
  WriteBytes(envir / "Npc_def" / ".larkspan-00000000000000cc.target", "a.txt");
  WriteBytes(envir / "Npc_def" / ".larkspan-not-one-of-ours.tmp", "kept");
  // The record is rewritten there, at a run's start and when a restore puts an earlier one back.
  WriteBytes(envir / ".larkspan" / ".larkspan-00000000000000dd.tmp", "cut short");
  Restore();
  EXPECT_EQ(LeftoversBelow(envir.path()),
            (std::vector<std::string>{"Npc_def/.larkspan-not-one-of-ours.tmp"}));
  fs::remove(envir / "Npc_def" / ".larkspan-not-one-of-ours.tmp");
  EXPECT_EQ(FilesBelow(envir.path()), treeBefore);
}

// A run killed while it rewrote in place a file with a second name: the restore finishes that
// rewrite when every name lies in the folders it looks at (a folder reached twice counted
// once), and writes through no name it cannot see.
TEST_F(BackupRestoreTest, ARestoreFinishesAKilledRewriteInPlaceOnlyWhenItSeesEveryName) {
  const fs::path script = envir / "Npc_def" / "a.txt";
  const std::string original = ReadBytes(script);
  fs::create_hard_link(script, envir / "Npc_def" / "b.txt");
  ASSERT_EQ(RunWithBackup(backupDir).outcome, RunOutcome::Complete);
  const std::string converted = ReadBytes(script);
  ASSERT_NE(converted, original);
  auto killedMidRewrite = [&] {
    WriteBytes(envir / "Npc_def" / ".larkspan-0123456789abcdef.new", converted);
    WriteBytes(envir / "Npc_def" / ".larkspan-0123456789abcdef.target", "a.txt");
    WriteBytes(script, converted.substr(0, 5));
  };

  // A name outside the tree, and a link to the folder that would show the names twice.
  const fs::path outside = workDir / "outside.txt";
  fs::create_hard_link(script, outside);
  std::error_code noLink;
  fs::create_directory_symlink("Npc_def", envir / "Again", noLink);
  if (noLink) GTEST_SKIP() << "cannot make a link here: " << noLink.message();
  const fs::path manifest = backupDir / kBackupManifestName;
  const std::string noted = ReadBytes(manifest);
  const std::string lineEnd = noted.ends_with("\r\n") ? "\r\n" : "\n";
  WriteBytes(manifest, noted + "original\tAgain/a.txt" + lineEnd);
  killedMidRewrite();
  EXPECT_THROW(Restore(), FileError);
  EXPECT_EQ(ReadBytes(outside), converted.substr(0, 5)) << "not written through";
  fs::remove(outside);
  fs::remove(envir / "Again");
  WriteBytes(manifest, noted);

  Restore();
  EXPECT_EQ(ReadBytes(script), original);
  EXPECT_TRUE(LeftoversBelow(envir.path()).empty());
}

TEST_F(BackupRestoreTest, AFailedBackupCopyStopsTheRunBeforeThatFileIsTouched) {
  // A file where the copy of the trigger file needs its folder.
  WriteBytes(backupDir / "Market_Def", "in the way");
  const std::string script = ReadBytes(envir / "Npc_def" / "a.txt");
  RunResult result = RunWithBackup(backupDir);
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_NE(result.error.bytes().find("Market_Def"), std::string::npos) << result.error.bytes();
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), testing::kSmallTriggerBefore);
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"), script);
  // What was replaced before has its original in the backup.
  EXPECT_EQ(ReadBytes(backupDir / "EffectImageList.txt"),
            "a.WIL\r\n;comment\r\nb.PAK\r\nc.bmp\r\n");
}

// A backup on the disk the scripts fill: the copy of an original that finds it full has the
// scripts before it put in place, which frees their originals' room, and is made once more.
TEST_F(BackupRestoreTest, ABackupCopyThatFindsTheDiskFullIsMadeOnceMore) {
  WriteBytes(envir / "Npc_def" / "b.txt", "<ItemShow:2:b>\n");
  const fs::path copyOfB = backupDir / "Npc_def" / "b.txt";
  bool copyingB = false;
  int full = 0;
  files.before = [&](std::string_view call, const fs::path& path) {
    if (call == "CreateNewAt") {
      copyingB = path.filename() == "b.txt" &&
                 path.parent_path().parent_path().filename() == backupDir.filename();
    }
    if (call == "WriteFully" && copyingB && full == 0) {
      ++full;
      return std::make_error_code(std::errc::no_space_on_device);
    }
    return std::error_code();
  };
  RunResult result = RunWithBackup(backupDir);
  EXPECT_EQ(result.outcome, RunOutcome::Complete) << result.error.bytes();
  EXPECT_EQ(full, 1);
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "b.txt"), "<ItemShow:10002:b>\r\n");
  EXPECT_EQ(ReadBytes(copyOfB), "<ItemShow:2:b>\n");
}

TEST_F(BackupRestoreTest, ABackupOfAnotherEnvirDirectoryIsNotRestoredOverThisOneEvenWithForce) {
  ASSERT_EQ(RunWithBackup(backupDir).outcome, RunOutcome::Complete);
  TempDir other;
  testing::WriteSmallEnvir(other.path(), workDir.path());
  const FileTree otherBefore = FilesBelow(other.path());
  try {
    RestoreBackup(backupDir, MakeEnvirDir(files, other.path()), true, BackupNamedBy::Operator,
                  files);
    ADD_FAILURE() << "restored another tree's originals";
  } catch (const core::FileError& refused) {
    EXPECT_NE(std::string(refused.what()).find("it holds the originals of the Envir directory"),
              std::string::npos)
        << refused.what();
  }
  EXPECT_EQ(FilesBelow(other.path()), otherBefore);
}

TEST_F(BackupRestoreTest, TheBackupIsPutOnDiskBeforeTheRunEnds) {
  std::vector<fs::path> synced;
  files.before = [&](std::string_view call, const fs::path& path) {
    if (call == "SyncFileSystem") synced.push_back(path);
    return std::error_code();
  };
  RunResult result = RunWithBackup(backupDir);
  ASSERT_EQ(result.outcome, RunOutcome::Complete) << result.error.bytes();
  EXPECT_NE(std::find(synced.begin(), synced.end(), backupDir), synced.end());
}

// A run stopped half way (a replace that fails, as a kill would leave it) and resumed keeps
// every original in the one backup: the restore gives back the tree from before the first run.
TEST_F(BackupRestoreTest, AResumedRunGoesOnWithItsBackupAndTheRestoreGivesBackTheFirstTree) {
  const FileTree treeBefore = FilesBelow(envir.path());
  files.FailNth(1, std::make_error_code(std::errc::io_error),
                [](std::string_view call, const fs::path& path) {
                  return call == "ReplaceAt" && path.filename() == "QFunction-0.txt";
                });
  ASSERT_EQ(RunWithBackup(backupDir).outcome, RunOutcome::Failed);
  ASSERT_NE(FilesBelow(envir.path()), treeBefore);
  // A kill while the last file was noted leaves its line cut short.
  const fs::path manifest = backupDir / kBackupManifestName;
  const std::string noted = ReadBytes(manifest);
  WriteBytes(manifest, noted + "original\tNpc_d");

  // Another folder, or none, is no way to finish it.
  host.earlierRunAnswer = EarlierRunAnswer::Resume;
  const FileTree treeStopped = FilesBelow(envir.path());
  for (BackupRequest other : {BackupRequest{BackupRequest::Kind::None, {}},
                              BackupRequest{BackupRequest::Kind::Folder, workDir / "other"}}) {
    inputs.backup = other;
    RunResult refused = Run();
    EXPECT_EQ(refused.outcome, RunOutcome::Refused);
    EXPECT_NE(refused.error.bytes().find("finishing it goes on keeping them there"),
              std::string::npos)
        << refused.error.bytes();
    EXPECT_EQ(FilesBelow(envir.path()), treeStopped);
    EXPECT_FALSE(fs::exists(workDir / "other"));
  }

  inputs.backup.kind = BackupRequest::Kind::BesideEnvir;
  RunResult resumed = Run();
  ASSERT_EQ(resumed.outcome, RunOutcome::Complete) << resumed.error.bytes();
  EXPECT_TRUE(resumed.resumed);
  EXPECT_EQ(resumed.backupFolder, backupDir);
  std::optional<RunRecordContents> record =
      ReadRunRecord(RootedTree(envir.path(), files), envir / ".larkspan" / "run-record");
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->header.backupFolder, backupDir);
  // The originals of the files the stopped run replaced were not taken again from the
  // converted files; the cut line was written over.
  EXPECT_EQ(ReadBytes(backupDir / "EffectImageList.txt"),
            treeBefore.at(fs::path("EffectImageList.txt")));
  EXPECT_EQ(ReadBytes(manifest).find("Npc_d\r\n"), std::string::npos);
  EXPECT_EQ(ReadBytes(backupDir / "Npc_def" / "a.txt"),
            treeBefore.at(fs::path("Npc_def/a.txt").make_preferred()));

  RestoreBackup(backupDir, MakeEnvirDir(files, envir.path()), false, BackupNamedBy::Record, files);
  EXPECT_EQ(FilesBelow(envir.path()), treeBefore);
}

// A script whose new contents never took its place (its rename failed) was not changed: it is
// not reported as changed, and the restore after the failed run does not take it for a file
// edited since.
TEST_F(BackupRestoreTest, AScriptTheRunNeverPutInPlaceIsNoChangeOfTheRun) {
  const FileTree treeBefore = FilesBelow(envir.path());
  files.FailEvery(std::make_error_code(std::errc::io_error),
                  [](std::string_view call, const fs::path& path) {
                    return call == "ReplaceAt" && path.filename() == "a.txt";
                  });
  ASSERT_EQ(RunWithBackup(backupDir).outcome, RunOutcome::Failed);
  files.before = nullptr;
  ASSERT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"),
            treeBefore.at(fs::path("Npc_def/a.txt").make_preferred()));
  const std::vector<std::string> reported = changes.Paths();
  EXPECT_EQ(std::count(reported.begin(), reported.end(), "Npc_def/a.txt"), 0);
  try {
    Restore();
  } catch (const RestoreRefused& refused) {
    ADD_FAILURE() << "taken for a file changed after the run: "
                  << ::testing::PrintToString(Generic(refused.changed()));
  }
  EXPECT_EQ(FilesBelow(envir.path()), treeBefore);
}

// The manifest line that names an original is what a resumed run trusts the copy by: the copy
// is on disk before that line is written, or a power cut can keep the line and lose the copy's
// bytes, and the resumed run converts the file with a broken original in the backup.
TEST_F(BackupRestoreTest, AnOriginalIsOnDiskBeforeTheManifestNamesIt) {
  const fs::path copy = backupDir / "Npc_def" / "a.txt";
  const fs::path manifest = backupDir / kBackupManifestName;
  struct Call {
    std::string name;
    fs::path path;
  };
  std::vector<Call> calls;
  files.durability = platform::Durability::WholeFileSystem;
  files.before = [&](std::string_view call, const fs::path& path) {
    calls.push_back({std::string(call), path});
    return std::error_code();
  };
  ASSERT_EQ(RunWithBackup(backupDir).outcome, RunOutcome::Complete);
  files.before = nullptr;
  std::size_t copied = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].name == "WriteFully" && calls[i].path == copy) copied = i;
  }
  ASSERT_LT(copied, calls.size()) << "the original of a.txt was never written";
  bool onDisk = false;
  for (std::size_t i = copied + 1; i < calls.size(); ++i) {
    const Call& call = calls[i];
    if ((call.name == "FlushToDisk" && call.path == copy) ||
        (call.name == "SyncFileSystemOf" && !call.path.empty() && fs::exists(call.path) &&
         fs::equivalent(call.path, backupDir))) {
      onDisk = true;
    }
    if (call.name == "WriteFully" && call.path == manifest) {
      EXPECT_TRUE(onDisk) << "the manifest names the original before it is on disk";
      break;
    }
  }
}

// The manifest cannot take the line that says what a script's new contents are (its disk is
// full): the run fails, and the script keeps its original, as the run reports.
TEST_F(BackupRestoreTest, AManifestThatCannotTakeAScriptsLineLeavesTheScriptAsItWas) {
  const std::string original = ReadBytes(envir / "Npc_def" / "a.txt");
  const fs::path manifest = backupDir / kBackupManifestName;
  bool newContentsWritten = false;
  files.before = [&](std::string_view call, const fs::path& path) {
    if ((call == "CreateNewAt" || call == "CreateNewWithModeAt") &&
        path.parent_path() == envir / "Npc_def") {
      newContentsWritten = true;
    }
    if (call == "WriteFully" && path == manifest && newContentsWritten) {
      return testing::InjectedError("No space left on device");
    }
    return std::error_code();
  };
  RunResult result = RunWithBackup(backupDir);
  files.before = nullptr;
  ASSERT_TRUE(newContentsWritten);
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_NE(result.error.bytes().find("No space left on device"), std::string::npos)
      << result.error.bytes();
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"), original);
}

TEST_F(BackupRestoreTest, ABackupThatIsNoLongerTheStoppedRunsIsNotContinued) {
  files.FailNth(1, std::make_error_code(std::errc::io_error),
                [](std::string_view call, const fs::path& path) {
                  return call == "ReplaceAt" && path.filename() == "QFunction-0.txt";
                });
  ASSERT_EQ(RunWithBackup(backupDir).outcome, RunOutcome::Failed);
  const fs::path manifest = backupDir / kBackupManifestName;
  const std::string noted = ReadBytes(manifest);
  const FileTree treeStopped = FilesBelow(envir.path());
  host.earlierRunAnswer = EarlierRunAnswer::Resume;
  inputs.backup.kind = BackupRequest::Kind::BesideEnvir;
  TempDir other;
  for (const std::string& planted :
       {std::string("not a manifest\r\n"),
        "larkspan backup 1\r\nenvir\t" + other.path().generic_string() + "\r\n"}) {
    WriteBytes(manifest, planted);
    RunResult refused = Run();
    EXPECT_EQ(refused.outcome, RunOutcome::Failed);
    EXPECT_NE(refused.error.bytes().find("cannot continue the backup"), std::string::npos)
        << refused.error.bytes();
    EXPECT_EQ(FilesBelow(envir.path()), treeStopped);
    EXPECT_EQ(ReadBytes(manifest), planted);
  }
}

TEST_F(BackupRestoreTest, ARestoreWhileARunHoldsTheLockChangesNothing) {
  ASSERT_EQ(RunWithBackup(backupDir).outcome, RunOutcome::Complete);
  const FileTree treeAfterRun = FilesBelow(envir.path());
  std::string heldBy;
  // Takes the lock file of the tree's record folder, as a run would, and keeps it until the
  // optional goes out of scope at the end of the test. If it cannot be taken, heldBy is shown in
  // the failure.
  std::optional<core::ProcessLock> run = core::ProcessLock::TryTake(
      envir / kRecordFolderName / kLockFileName, "process 1 (larkspan-cli)", heldBy);
  ASSERT_TRUE(run) << heldBy;
  try {
    // Force is given, so this also shows that force does not get past the lock.
    Restore(true);
    ADD_FAILURE() << "restored while a run held the lock";
  } catch (const RestoreLocked& locked) {
    // The text in the inner brackets is the one passed to TryTake above, so the message tells the
    // user who holds the tree.
    EXPECT_NE(std::string(locked.what()).find("a run is converting it (process 1 (larkspan-cli))"),
              std::string::npos)
        << locked.what();
  }
  EXPECT_EQ(FilesBelow(envir.path()), treeAfterRun);
}

TEST_F(BackupRestoreTest, ABackupFolderInsideTheEnvirDirectoryOrHoldingABackupIsRefused) {
  const FileTree treeBefore = FilesBelow(envir.path());
  for (const fs::path& folder : {envir / "Market_Def" / "backup", backupDir}) {
    if (folder == backupDir) WriteBytes(backupDir / kBackupManifestName, "larkspan backup 1\r\n");
    RunResult result = RunWithBackup(folder);
    EXPECT_EQ(result.outcome, RunOutcome::Failed) << folder;
    EXPECT_NE(result.error.bytes().find("cannot back up to"), std::string::npos)
        << result.error.bytes();
    EXPECT_EQ(FilesBelow(envir.path()), treeBefore) << folder;
  }
}

TEST_F(BackupRestoreTest, ABackupFolderReachedThroughALinkIntoTheEnvirDirectoryIsRefused) {
  std::error_code noLink;
  fs::create_directory_symlink(envir / "Npc_def", workDir / "link", noLink);
  if (noLink) GTEST_SKIP() << "cannot make a link here: " << noLink.message();
  const FileTree treeBefore = FilesBelow(envir.path());
  RunResult result = RunWithBackup(workDir / "link" / "backup");
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_NE(result.error.bytes().find("the folder is inside the Envir directory"),
            std::string::npos)
      << result.error.bytes();
  EXPECT_EQ(FilesBelow(envir.path()), treeBefore);
}

// 2026-12-30 19:05:07, local time.
std::tm SomeLocalTime() {
  std::tm time{};
  time.tm_year = 126;
  time.tm_mon = 11;
  time.tm_mday = 30;
  time.tm_hour = 19;
  time.tm_min = 5;
  time.tm_sec = 7;
  return time;
}

// The folder a run names itself lies beside the Envir directory however its path is spelled,
// under a name that nothing holds: a planted link or file is passed over.
TEST(DefaultBackupFolder, LiesBesideTheEnvirDirectoryUnderANameNothingHolds) {
  TempDir work;
  testing::WorkingDirectory inWork{work.path()};
  fs::create_directories(work / "srv" / "Envir");
  testing::ScriptedFileCalls files;
  const fs::path first = work / "srv" / fs::path(u8"Envir-备份-20261230190507");
  for (const fs::path& spelled : {work / "srv" / "Envir", work / "srv" / "Envir" / "",
                                  work / "srv" / "Envir" / ".", fs::path("srv/Envir/")}) {
    EXPECT_EQ(DefaultBackupFolder(spelled, SomeLocalTime(), files), first) << spelled;
  }
  std::error_code noLink;
  fs::create_directory_symlink(work / "elsewhere", first, noLink);
  if (noLink) WriteBytes(first, "");  // a file where links cannot be made
  fs::path second = first;
  WriteBytes(second += "-2", "");
  fs::path third = first;
  EXPECT_EQ(DefaultBackupFolder(work / "srv" / "Envir", SomeLocalTime(), files), third += "-3");
}

// A run keeps its backup beside the Envir directory when asked for no folder, the record names
// it, and a name planted there after it was chosen is refused, not written through.
TEST(DefaultBackupFolder, ARunKeepsItsBackupBesideTheEnvirDirectoryAndTakesOverNoPlantedName) {
  TempDir work;
  testing::WorkingDirectory inWork{work.path()};
  const fs::path envir = work / "srv" / "Envir";
  testing::WriteSmallEnvir(envir, work.path());
  const FileTree treeBefore = FilesBelow(envir);
  RunInputs inputs;
  inputs.envirPath = envir;
  inputs.effectFile = work / "effects.txt";
  inputs.bindingFile = work / "bindings.txt";
  inputs.backup.kind = BackupRequest::Kind::BesideEnvir;
  const fs::path canary = work / "canary";
  fs::create_directories(canary);
  const fs::path chosen = work / "srv" / fs::path(u8"Envir-备份-20261230190507");
  std::tm local = SomeLocalTime();
  const std::time_t at = std::mktime(&local);

  // Planted between the choice of the name and the making of the folder.
  testing::ScriptedFileCalls files;
  files.before = [&](std::string_view call, const fs::path& path) {
    if (call == "CreateFolderAt" && path == chosen && !fs::exists(fs::symlink_status(chosen))) {
      std::error_code noLink;
      fs::create_directory_symlink(canary, chosen, noLink);
      if (noLink) fs::create_directory(chosen);
    }
    return std::error_code();
  };
  RecordingHost host;
  RunResults state;
  DiskWriter disk;
  RunResult result =
      PerformConversionRun(inputs, state, host, disk, nullptr, files, [&] { return at; });
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_NE(result.error.bytes().find("cannot back up to '" + chosen.string() + "'"),
            std::string::npos)
      << result.error.bytes();
  EXPECT_TRUE(fs::is_empty(canary));
  EXPECT_EQ(FilesBelow(envir), treeBefore) << "no file was changed";

  // Without the plant, the run keeps its originals there, and the record names the folder.
  // The failed run's record is unfinished, and this one starts afresh.
  fs::remove(chosen);
  files.before = nullptr;
  host.earlierRunAnswer = EarlierRunAnswer::ConvertAgain;
  RunResults next;
  result = PerformConversionRun(inputs, next, host, disk, nullptr, files, [&] { return at + 1; });
  ASSERT_EQ(result.outcome, RunOutcome::Complete) << result.error.bytes();
  const fs::path kept = work / "srv" / fs::path(u8"Envir-备份-20261230190508");
  EXPECT_EQ(result.backupFolder, kept);
  EXPECT_EQ(ReadBytes(kept / "Market_Def" / "QFunction-0.txt"),
            treeBefore.at(fs::path("Market_Def/QFunction-0.txt").make_preferred()));
  std::optional<RunRecordContents> record =
      ReadRunRecord(RootedTree(envir, files), envir / ".larkspan" / "run-record");
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->header.backupFolder, kept);
  RestoreBackup(kept, MakeEnvirDir(files, envir), false, BackupNamedBy::Operator, files);
  EXPECT_EQ(FilesBelow(envir), treeBefore);
}

// A run that asks and is told No, or is refused, or previews, leaves no folder beside the
// Envir directory; one whose folder cannot be made changes nothing and records nothing, so
// that the next run starts as if it had not been.
TEST_F(BackupRestoreTest, NoBackupFolderIsLeftByADeclinedRunNorARecordByOneThatCannotBeMade) {
  const fs::path besideEnvir = envir.path().parent_path();
  auto backupsBeside = [&] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(besideEnvir)) {
      if (entry.path().filename().string().starts_with(envir.path().filename().string() + "-"))
        found.push_back(entry.path());
    }
    return found;
  };
  const FileTree treeBefore = FilesBelow(envir.path());
  inputs.backup.kind = BackupRequest::Kind::BesideEnvir;
  host.answerYes = false;
  EXPECT_EQ(Run().outcome, RunOutcome::Declined);
  host.answerYes = true;
  PreviewWriter preview;
  RunResults previewState;
  EXPECT_EQ(PerformConversionRun(inputs, previewState, host, preview, nullptr, files).outcome,
            RunOutcome::Complete);
  EXPECT_EQ(backupsBeside(), std::vector<fs::path>());

  files.FailNth(1, std::make_error_code(std::errc::no_space_on_device),
                [](std::string_view call, const fs::path&) { return call == "CreateFolderAt"; });
  RunResult failed = Run();
  EXPECT_EQ(failed.outcome, RunOutcome::Failed);
  EXPECT_FALSE(failed.backupFolder.has_value());
  EXPECT_EQ(FilesBelow(envir.path()), treeBefore);
  EXPECT_FALSE(fs::exists(envir / ".larkspan" / "run-record"));

  ASSERT_EQ(Run().outcome, RunOutcome::Complete);
  ASSERT_EQ(backupsBeside().size(), 1u);
  // Converted now: the question about it is answered No, and no second folder is made.
  EXPECT_EQ(Run().outcome, RunOutcome::Refused);
  EXPECT_EQ(backupsBeside().size(), 1u);
}

// An Envir directory at a root has no folder beside it: its default backup is refused, never
// made inside it, and the root is told apart by its own identity.
TEST(DefaultBackupFolder, AnEnvirDirectoryAtARootGetsNoneAndItsIdentityIsKnown) {
  testing::ScriptedFileCalls files;
  const fs::path root = fs::current_path().root_path();
  EXPECT_TRUE(IdentityOf(files, root).has_value()) << root;
  try {
    DefaultBackupFolder(root, SomeLocalTime(), files);
    ADD_FAILURE() << "a backup folder was named for " << root;
  } catch (const MessageError& refused) {
    EXPECT_NE(std::string(refused.what()).find("has no folder above it"), std::string::npos)
        << refused.what();
  }
}

#ifndef _WIN32
TEST(BackupManifest, NamesWithBackslashesTabsAndLineBreaksComeBackExactly) {
  TempDir folder;
  const fs::path odd = fs::path("Npc_def") / "a\\b\tc\nd\re.txt";
  WriteBytes(folder / kBackupManifestName,
             ManifestHeaderLine() + "\r\n" + ManifestEnvirLine("/srv/Envir/") + "\r\n" +
                 ManifestOriginalLine(odd) + "\r\n" + ManifestWroteLine(odd, "00ff") + "\r\n" +
                 ManifestCreatedLine("DropEffectList.txt") + "\r\n");
  BackupManifest manifest = ReadBackupManifest(NativeFileCalls(), folder.path());
  EXPECT_EQ(manifest.envirDir, fs::path("/srv/Envir/"));
  ASSERT_EQ(manifest.files.size(), 2u);
  EXPECT_EQ(manifest.files[0].relative, odd);
  EXPECT_TRUE(manifest.files[0].original);
  EXPECT_EQ(manifest.files[0].digest, "00ff");
  EXPECT_TRUE(manifest.files[1].created);
  EXPECT_FALSE(manifest.files[1].digest.has_value());
}
#endif

TEST(BackupManifest, AManifestThatNamesAPathOutsideTheTreeIsRefused) {
  TempDir folder;
  for (const std::string& line :
       {std::string("original\t../escape.txt"), std::string("original\t/etc/passwd"),
        std::string("unknown\tx")}) {
    WriteBytes(folder / kBackupManifestName, ManifestHeaderLine() + "\r\n" + line + "\r\n");
    EXPECT_THROW(ReadBackupManifest(NativeFileCalls(), folder.path()), core::FileError) << line;
  }
}

#ifndef _WIN32
// The set-ID bits of a script, which anyone who can write the tree can set, never reach a copy
// the tool makes: run as root, the backup's copy and the restored file would be programs of
// root's with the planter's contents.
TEST_F(BackupRestoreTest, CopiesAndRestoredFilesNeverTakeSetIdBits) {
  const fs::path script = envir / "Npc_def" / "a.txt";
  fs::permissions(script, static_cast<fs::perms>(06755));
  ASSERT_EQ(RunWithBackup(backupDir).outcome, RunOutcome::Complete);
  EXPECT_EQ(fs::status(backupDir / "Npc_def" / "a.txt").permissions(),
            static_cast<fs::perms>(0755));

  fs::permissions(backupDir / "Npc_def" / "a.txt", static_cast<fs::perms>(06777));
  Restore(true);
  EXPECT_EQ(fs::status(script).permissions(), static_cast<fs::perms>(0777));
}
#endif

}  // namespace
}  // namespace larkspan::core
