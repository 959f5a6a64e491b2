/*
 * Drives PerformConversionRun against temporary directories and checks its outcome, the shared
 * state, the files on disk and the calls the host recorded. The fixture makes one temporary
 * directory the working directory and uses another as the Envir directory; each test sets up files
 * or answers, then calls Run. The log path builder is tested apart from the fixture.
 */
#include "conversion/ConversionRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace larkspan::conversion {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteBytes;

class ConversionRunTest : public ::testing::Test {
 protected:
  // The old directory is saved in the initialiser, before the body changes it for the whole
  // process.
  ConversionRunTest() : previousWorkingDir(fs::current_path()) {
    fs::current_path(workDir.path());
    fs::create_directory(kLogFolderName);
    inputs.envirPath = envir.path();
    inputs.effectFile = "特效ID文件.txt";
    inputs.bindingFile = "绑定特效文件.txt";
  }
  // The destructor body runs before the members are destroyed, so the process has left workDir by
  // the time that object goes.
  ~ConversionRunTest() override { fs::current_path(previousWorkingDir); }

  RunResult Run() {
    // The clock is fixed, so the time a run sees does not depend on when the test is executed.
    return PerformConversionRun(inputs, state, host, [] { return std::time_t{1781500000}; });
  }
  fs::path TriggerPath() const { return envir / "Market_Def" / "QFunction-0.txt"; }

  fs::path previousWorkingDir;
  TempDir workDir;
  TempDir envir;
  RunInputs inputs;
  SharedState state;
  RecordingHost host;
};

TEST_F(ConversionRunTest, DeclinedChangesNothing) {
  WriteBytes(TriggerPath(), "[@DropItem1]");
  host.answerYes = false;
  RunResult result = Run();
  EXPECT_EQ(result.outcome, RunOutcome::Declined);
  // The question must be the only host call, and EnvirDir stays empty, so declining ends the run
  // before the directory is stored.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"ask: 确认信息: 转换前请确认是否备份好脚本？"}));
  EXPECT_EQ(ReadBytes(TriggerPath()), "[@DropItem1]");
  EXPECT_TRUE(state.EnvirDir.empty());
}

TEST_F(ConversionRunTest, AMissingEnvirDirectoryStopsTheRun) {
  WriteBytes(envir / "file", "x");
  // An empty path, a path that does not exist and a regular file must all be refused alike.
  // Clearing the calls ensures that the last message comes from the current pass.
  for (fs::path missing : {fs::path(), envir / "nowhere", envir / "file"}) {
    host.calls.clear();
    inputs.envirPath = missing;
    RunResult result = Run();
    EXPECT_EQ(result.outcome, RunOutcome::Stopped) << missing;
    EXPECT_EQ(host.calls.back(), "info: 提示信息: 版本Envir目录不存在！");
    EXPECT_FALSE(result.logPath.has_value());
    EXPECT_TRUE(state.EnvirDir.empty());
  }
}

TEST_F(ConversionRunTest, EnvirDirIsAbsoluteWithOneTrailingSeparator) {
  WriteBytes(TriggerPath(), "");
  std::string expected = envir.path().string() + "/";
  // A path given with a slash must not gain a second one.
  for (const std::string& given : {envir.path().string(), envir.path().string() + "/"}) {
    inputs.envirPath = given;
    Run();
    EXPECT_EQ(state.EnvirDir.string(), expected);
  }
  fs::create_directory(workDir / "relative");
  // A relative path resolves against workDir, the current directory. It has no trigger file, so
  // this also shows that EnvirDir is set before the triggers are read.
  inputs.envirPath = "relative";
  Run();
  EXPECT_EQ(state.EnvirDir.string(), (workDir / "relative").string() + "/");
}

TEST_F(ConversionRunTest, AFailedStepEndsTheRunWithItsMessage) {
  // No trigger file was written, so the run fails on reading it, and the error must carry both the
  // path and the system's reason.
  RunResult result = Run();
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_NE(result.error.find(TriggerPath().string()), std::string::npos) << result.error;
  EXPECT_NE(result.error.find("No such file or directory"), std::string::npos) << result.error;
  EXPECT_EQ(host.statuses.back(), kStatusTriggers) << "the status keeps the failed step";
  EXPECT_FALSE(result.logPath.has_value());
}

TEST_F(ConversionRunTest, ACompleteRunRenumbersTheTriggersAndEndsWithDone) {
  // The number 12 becomes 10012 and the bare newline is written back as CRLF. This test creates
  // neither the effect file nor the binding file, yet the run completes.
  WriteBytes(TriggerPath(), "[@StdModeFunc12]\n");
  RunResult result = Run();
  EXPECT_EQ(result.outcome, RunOutcome::Complete);
  EXPECT_EQ(ReadBytes(TriggerPath()), "[@StdModeFunc10012]\r\n");
  EXPECT_EQ(host.statuses.back(), kStatusDone);
  EXPECT_EQ(host.calls.back(), "status: 完成");
}

TEST(MakeLogPath, NamesTheLogAfterTheLocalTime) {
  std::tm time{};
  // In std::tm years count from 1900 and months from 0, so these values mean 5 January 2026.
  // Single digits are padded with zeros in the name, as in 0105070809.
  time.tm_year = 2026 - 1900;
  time.tm_mon = 0;
  time.tm_mday = 5;
  time.tm_hour = 7;
  time.tm_min = 8;
  time.tm_sec = 9;
  EXPECT_EQ(MakeLogPath(time), fs::absolute("Logs") / "20260105070809.log");
}

}  // namespace
}  // namespace larkspan::conversion
