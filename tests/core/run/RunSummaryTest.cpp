// The summary of a run: its head by how it ended, and the counts it did.
#include "core/run/RunSummary.h"

#include <gtest/gtest.h>

#include <string>

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;

// The summary needs the number of scripts listed and not their names, so the list is filled with
// empty entries.
RunResults StateWith(std::size_t converted, std::size_t manualFix, std::size_t listed) {
  RunResults state;
  state.ConvertedScripts = converted;
  state.ManualFixScripts = manualFix;
  state.ScriptFiles.resize(listed);
  return state;
}

std::string Chinese(const RunSummary& summary) {
  return Worded(summary, MessageLanguage::Chinese).bytes();
}

// In a complete run the 20,006 listed scripts do not appear: the head gives the 833 converted
// alone, and the fraction is kept for runs that ended early.
TEST(RunSummary, ACompleteRunCountsItsScriptsLightPillarFilesAndBackup) {
  RunResult result;
  result.outcome = RunOutcome::Complete;
  result.scriptStepBegun = true;
  result.dropEffectFiles = 2;
  result.backupFolder = fs::path(u8"Envir-备份-20261215132243");
  const RunResults state = StateWith(833, 403, 20006);
  const std::optional<RunSummary> summary = SummaryOf(result, state);
  ASSERT_TRUE(summary);
  EXPECT_EQ(Chinese(*summary),
            "完成：转换 833 个脚本，403 个需手动修改，光柱特效 2 个文件，备份在 "
            "'Envir-备份-20261215132243'");
  EXPECT_EQ(Worded(*summary, MessageLanguage::English).bytes(),
            "Done: 833 scripts converted, 403 to fix by hand, light-pillar effects in 2 files, "
            "backup in 'Envir-备份-20261215132243'");

  // With no backup folder its clause drops out. Skipped effects name the missing file in place of
  // a file count, and by its last component, without "plugin". Counts get a comma per thousand:
  // 12345 becomes 12,345.
  result.backupFolder.reset();
  result.dropEffectFiles = 0;
  result.dropEffectsSkipped = true;
  result.missingPluginFiles = {fs::path("plugin") / u8"特效ID文件.txt"};
  EXPECT_EQ(Chinese(*SummaryOf(result, StateWith(12345, 0, 20006))),
            "完成：转换 12,345 个脚本，0 个需手动修改，未转换光柱特效（找不到 '特效ID文件.txt'）");
}

// Interrupted and Failed differ in their head alone; both set the converted count against the
// listed one and tell how many files were written, here the two in result.written.
TEST(RunSummary, AStoppedOrFailedRunCountsAgainstTheScriptsListed) {
  RunResult result;
  result.outcome = RunOutcome::Interrupted;
  result.scriptStepBegun = true;
  result.written = {fs::path("EffectImageList.txt"), fs::path("QFunction-0.txt")};
  EXPECT_EQ(Chinese(*SummaryOf(result, StateWith(1839, 7, 20006))),
            "已停止：转换 1,839 / 20,006 个脚本，7 个需手动修改，已写入 2 个文件");
  result.outcome = RunOutcome::Failed;
  EXPECT_EQ(Worded(*SummaryOf(result, StateWith(1839, 7, 20006)), MessageLanguage::English).bytes(),
            "Failed: 1,839 of 20,006 scripts converted, 7 to fix by hand, 2 files written");

  // Stopped while the scripts were listed, before any file was written.
  result.outcome = RunOutcome::Interrupted;
  // scriptStepBegun is still true here, yet with nothing listed and nothing written the counts
  // give way to a plain statement that no file changed.
  result.written.clear();
  EXPECT_EQ(Chinese(*SummaryOf(result, StateWith(0, 0, 0))), "已停止：未改变任何文件");
}

// The control bytes 0x01 and 0x1B become the visible texts \x01 and \x1B, while the printable
// "[2J" stays. Escaping a second time would double the backslashes. With no script step begun, the
// backup is all the summary tells.
TEST(RunSummary, ANameFromOutsideIsEscapedOnce) {
  RunResult result;
  result.outcome = RunOutcome::Complete;
  result.backupFolder = fs::path("Envir-\x01\x1b[2J");
  EXPECT_EQ(Chinese(*SummaryOf(result, RunResults{})), "完成：备份在 'Envir-\\x01\\x1B[2J'");
}

// For these three outcomes SummaryOf returns an empty optional, so a caller must test it before
// wording it.
TEST(RunSummary, ARunThatNeverBeganHasNone) {
  for (RunOutcome outcome : {RunOutcome::Declined, RunOutcome::Stopped, RunOutcome::Refused}) {
    RunResult result;
    result.outcome = outcome;
    EXPECT_FALSE(SummaryOf(result, RunResults{}));
  }
}

}  // namespace
}  // namespace larkspan::core
