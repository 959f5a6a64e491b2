// A preview run against the real run that follows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/encoding/AnsiCodePage.h"
#include "core/outputs/EnvirWriter.h"
#include "core/outputs/RunOutputs.h"
#include "core/run/ConversionRun.h"
#include "support/RecordingHost.h"
#include "support/SmallEnvir.h"
#include "support/TempDir.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;
using testing::DescribeTree;
using testing::ReadBytes;
using testing::RecordingChanges;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteBytes;

// Holds one small Envir tree and the paths of its inputs for a whole test, so a test can run twice
// over the same tree: once through a PreviewWriter and once through a DiskWriter.
class PreviewRunTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so both folders exist when the tree is written
  // and inputs can take their paths.
  PreviewRunTest() {
    testing::WriteSmallEnvir(envir.path(), workDir.path());
    inputs.envirPath = envir.path();
    inputs.effectFile = workDir / "effects.txt";
    inputs.bindingFile = workDir / "bindings.txt";
  }

  // Starts each run from an empty RunResults and a fixed clock, so nothing carries over from one
  // run to the next but the files on disk. The fixed time also lets two logs be compared as whole
  // texts. The state dies with the call; a test sees just the result and what host and changes
  // recorded.
  RunResult Run(EnvirWriter& writer, RecordingHost& host, RecordingChanges& changes) {
    RunResults state;
    return PerformConversionRun(inputs, state, host, writer, &changes, NativeFileCalls(),
                                [] { return std::time_t{1781500000}; });
  }

  TempDir workDir;
  // Must stay below workDir, whose path it takes: members are built in the order of declaration
  // and destroyed in reverse, so this one goes before the folder does.
  testing::WorkingDirectory inWorkDir{workDir.path()};
  TempDir envir;
  RunInputs inputs;
};

// The order matters: the real run rewrites the tree, so the preview has to come first for both to
// start from the same files.
TEST_F(PreviewRunTest, LeavesEveryByteAndReportsWhatTheRealRunThenDoes) {
  // A leftover of a killed run, which the real run removes.
  WriteBytes(envir / "Npc_def" / ".larkspan-0123456789abcdef.tmp", "half");
  // Taken once the leftover is in place, so the comparison below also shows that the preview did
  // not remove it.
  const std::string treeBefore = DescribeTree(envir.path());

  PreviewWriter preview;
  RecordingHost previewHost;
  RecordingChanges previewChanges;
  RunResult previewResult = Run(preview, previewHost, previewChanges);
  // An assertion and not an expectation, since logPath is dereferenced below.
  ASSERT_EQ(previewResult.outcome, RunOutcome::Complete) << previewResult.error.bytes();
  EXPECT_EQ(DescribeTree(envir.path()), treeBefore);
  // rfind with position 0 matches at the start alone, so this fails for a recorded call that
  // begins with "ask:": a preview puts no question to the host.
  for (const std::string& call : previewHost.calls) EXPECT_NE(call.rfind("ask:", 0), 0u) << call;
  // Read before the second run starts, so that nothing the real run writes can alter it.
  const std::string previewLog = ReadBytes(*previewResult.logPath);

  DiskWriter disk;
  RecordingHost realHost;
  RecordingChanges realChanges;
  RunResult realResult = Run(disk, realHost, realChanges);
  ASSERT_EQ(realResult.outcome, RunOutcome::Complete) << realResult.error.bytes();
  const std::string realLog = ReadBytes(*realResult.logPath);

  // Compared as vectors, so the order of the changes must agree too, not just the set of files.
  EXPECT_EQ(previewChanges.changes, realChanges.changes);
  EXPECT_EQ(realChanges.Paths(),
            (std::vector<std::string>{"DropEffectList.txt", "DropItemEffectList.txt",
                                      "EffectImageList.txt", "Market_Def/QFunction-0.txt",
                                      "Npc_def/a.txt"}));
  EXPECT_EQ(previewHost.manualFix, realHost.manualFix);
  EXPECT_EQ(previewHost.manualFix, (std::vector<fs::path>{envir / "Npc_def" / "a.txt"}));
  // The preview's log is the real log with one note in front. As the rest is equal, whatever the
  // real run logs for the leftover it removes stands in the preview's log too. Both are decoded
  // from the ANSI code page to match the UTF-8 literals.
  EXPECT_EQ(core::Utf8FromAnsi(core::AnsiView(previewLog)).bytes(),
            "注意：preview: the steps ran as a real run would, and nothing in the Envir directory "
            "was created, replaced or removed\r\n" +
                core::Utf8FromAnsi(core::AnsiView(realLog)).bytes());
  // Ties the records to the disk: the contents reported for each change are the bytes the real run
  // left there. With the equality above, this holds for the preview's report as well.
  for (const testing::RecordedChange& change : realChanges.changes) {
    EXPECT_EQ(ReadBytes(envir / change.relative), change.after) << change.relative;
  }
  EXPECT_FALSE(fs::exists(envir / "Npc_def" / ".larkspan-0123456789abcdef.tmp"));
}

// The trigger file is rewritten by the trigger step and then by the script step, which in a
// preview must read what the trigger step would have left.
TEST_F(PreviewRunTest, AFileWrittenByTwoStepsIsReportedOnceFromItsOriginalToItsLastContents) {
  PreviewWriter preview;
  RecordingHost host;
  RecordingChanges changes;
  ASSERT_EQ(Run(preview, host, changes).outcome, RunOutcome::Complete);
  // Counted, because a loop that never met the file would otherwise pass without checking
  // anything.
  int reports = 0;
  for (const testing::RecordedChange& change : changes.changes) {
    if (change.relative != "Market_Def/QFunction-0.txt") continue;
    ++reports;
    EXPECT_EQ(change.kind, FileChangeKind::Replaced);
    EXPECT_EQ(change.before, testing::kSmallTriggerBefore);
    EXPECT_EQ(change.after, testing::kSmallTriggerAfter);
  }
  EXPECT_EQ(reports, 1);
  // The second step saw the first step's result although the file on disk kept its old bytes
  // throughout.
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), testing::kSmallTriggerBefore);
}

TEST_F(PreviewRunTest, CreatedFilesAreReportedAsCreated) {
  PreviewWriter preview;
  RecordingHost host;
  RecordingChanges changes;
  ASSERT_EQ(Run(preview, host, changes).outcome, RunOutcome::Complete);
  for (const testing::RecordedChange& change : changes.changes) {
    // Of the five paths the first test lists, the prefix picks DropEffectList.txt and
    // DropItemEffectList.txt; the other three must be reported as Replaced.
    bool created = change.relative.starts_with("Drop");
    EXPECT_EQ(change.kind, created ? FileChangeKind::Created : FileChangeKind::Replaced)
        << change.relative;
    if (created) {
      EXPECT_EQ(change.before, "");
    }
  }
  EXPECT_FALSE(fs::exists(envir / "DropEffectList.txt"));
}

// A ".new" copy, unlike the ".tmp" leftover of the first test, ends the preview as Failed, with
// the reason in the result's error. The leftover copy stays as well, being part of the tree
// compared.
TEST_F(PreviewRunTest, AnUnfinishedRewriteOfAKilledRunStopsAPreviewUntouched) {
  WriteBytes(envir / "Npc_def" / ".larkspan-0123456789abcdef.new", "whole copy");
  const std::string treeBefore = DescribeTree(envir.path());
  PreviewWriter preview;
  RecordingHost host;
  RecordingChanges changes;
  RunResult result = Run(preview, host, changes);
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_NE(result.error.bytes().find("cannot preview the run"), std::string::npos)
      << result.error.bytes();
  EXPECT_EQ(DescribeTree(envir.path()), treeBefore);
}

// TakeHeldContents swaps what a reader got from disk for what an earlier Write holds back. With a
// default FileIdentity there is nothing but the path to match by.
TEST(RunOutputs, AHeldFileReadByAReaderThatTellsNoIdentityIsKnownByItsPath) {
  TempDir envir;
  const fs::path trigger = envir / "Market_Def" / "QFunction-0.txt";
  WriteBytes(trigger, "[@DropItem1]\r\n");
  // The same bytes as the trigger file under another path, so a match by contents instead of path
  // would show.
  WriteBytes(envir / "Npc_def" / "other.txt", "[@DropItem1]\r\n");
  PreviewWriter preview;
  RunOutputs outputs(preview, nullptr);
  outputs.Begin(envir.path(), NativeFileCalls());
  outputs.Write(trigger, std::string("[@DropItem10001]\r\n"));
  std::string contents = "[@DropItem1]\r\n";
  outputs.TakeHeldContents(trigger, core::FileIdentity{}, contents);
  EXPECT_EQ(contents, "[@DropItem10001]\r\n");
  std::string other = "[@DropItem1]\r\n";
  // This path was never written through outputs, so the reader's own contents must come back
  // unchanged.
  outputs.TakeHeldContents(envir / "Npc_def" / "other.txt", core::FileIdentity{}, other);
  EXPECT_EQ(other, "[@DropItem1]\r\n");
}

}  // namespace
}  // namespace larkspan::core
