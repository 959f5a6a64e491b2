// larkspan-cli run as a user runs it, on fresh folders.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/SystemFacts.h"
#include "support/TempDir.h"
#include "text/PathText.h"

namespace {

namespace fs = std::filesystem;
using larkspan::testing::Gbk;
using larkspan::testing::ProgramResult;
using larkspan::testing::ReadBytes;
using larkspan::testing::TempDir;
using larkspan::testing::WriteBytes;
using larkspan::text::Utf8FromPath;
using Arguments = std::vector<std::string>;

class CliTest : public ::testing::Test {
 protected:
  // Runs the program in `work` with `arguments` and `answer` on its input.
  ProgramResult Run(Arguments arguments, const std::string& answer = "") {
    return larkspan::testing::RunProgram(LARKSPAN_CLI_PATH, arguments, work.path(), answer);
  }

  fs::path CopyOfExamples() {
    fs::copy(LARKSPAN_EXAMPLES_DIR, work / "examples", fs::copy_options::recursive);
    return work / "examples";
  }

  TempDir work;
};

TEST_F(CliTest, ConvertsTheExamplesAndReportsInJson) {
  fs::path examples = CopyOfExamples();
  ProgramResult result =
      Run({"--envir", "examples/Envir", "--effects", "examples/Plugin/特效ID文件.txt", "--bindings",
           "examples/Plugin/绑定特效文件.txt", "--esp", "--yes", "--json"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(ReadBytes(examples / "Envir" / "DropEffectList.txt")
                .find("10000\t12\t8\t0\t1\t-20\t100\t0\t5\t0\t"),
            std::string::npos)
      << "--esp picks the ESP layout";
  EXPECT_EQ(ReadBytes(examples / "Envir" / "EffectImageList.txt"),
            "Data\\Effect.Wzl\r\nData\\Magic.Jpk\r\nData\\Prguse.wzl\r\nData\\Npc.wil.bak\r\nData."
            "old\\Effect\r\n");
  auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["result"], "complete");
  EXPECT_EQ(report["status"], "完成");
  EXPECT_EQ(report["envirDir"],
            Utf8FromPath(examples / "Envir") + char(fs::path::preferred_separator));
  EXPECT_TRUE(report["error"].is_null());
  ASSERT_TRUE(report["logPath"].is_string());
  fs::path logPath = fs::path(std::u8string(
      reinterpret_cast<const char8_t*>(report["logPath"].get<std::string>().c_str())));
  EXPECT_TRUE(fs::exists(logPath));
  EXPECT_EQ(logPath.parent_path(), work / "Logs");
  EXPECT_EQ(report["scriptFiles"], 6);
  auto script = [&](fs::path relative) {
    return Utf8FromPath(examples / relative.make_preferred());
  };
  EXPECT_EQ(report["manualFix"],
            (nlohmann::json{script(u8"Envir/Market_Def/杂货店-3.txt"),
                            script(u8"Envir/Npc_def/比奇城/老兵.txt"),
                            script(u8"Envir/QuestDiary/数据文件/新手任务.txt")}));
  EXPECT_NE(
      ReadBytes(examples / "Envir" / "Market_Def" / "QFunction-0.txt").find("[@StdModeFunc10001]"),
      std::string::npos);
}

// The default names were once read through the ANSI code page on Windows and never found, so
// the drop effect step was skipped without a word.
TEST_F(CliTest, FindsThePluginFilesByTheirDefaultChineseNames) {
  fs::path examples = CopyOfExamples();
  for (const char8_t* name : {u8"特效ID文件.txt", u8"绑定特效文件.txt"})
    fs::copy_file(examples / "Plugin" / name, work / name);
  ProgramResult result = Run({"--envir", "examples/Envir", "--esp", "--yes"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(fs::exists(examples / "Envir" / "DropEffectList.txt")) << result.err;
  EXPECT_TRUE(fs::exists(examples / "Envir" / "DropItemEffectList.txt"));
}

TEST_F(CliTest, AsksBeforeConvertingAndDeclinesWithoutAYes) {
  fs::path examples = CopyOfExamples();
  std::string before = larkspan::testing::DescribeTree(examples);
  for (std::string answer : {"", "n\n", "nope\n"}) {
    ProgramResult result = Run({"--envir", "examples/Envir"}, answer);
    EXPECT_EQ(result.exitStatus, 4) << "answer: " << answer;
    EXPECT_NE(result.err.find("转换前请确认是否备份好脚本？"), std::string::npos);
  }
  EXPECT_EQ(larkspan::testing::DescribeTree(examples), before);
  for (std::string answer : {"y\n", "是\r\n"}) {
    EXPECT_EQ(Run({"--envir", "examples/Envir"}, answer).exitStatus, 0) << answer;
  }
}

TEST_F(CliTest, RejectsBadUsage) {
  const Arguments cases[] = {{},
                             {"--envir", "x", "--offset", "abc"},
                             {"--envir", "x", "--offset", "1000001"},
                             {"--envir", "x", "--offset", "-1"},
                             {"--envir", "x", "--unknown"}};
  for (Arguments arguments : cases) {
    arguments.push_back("--yes");
    ProgramResult result = Run(arguments);
    EXPECT_EQ(result.exitStatus, 2) << ::testing::PrintToString(arguments);
    EXPECT_FALSE(result.err.empty()) << ::testing::PrintToString(arguments);
  }
  EXPECT_EQ(Run({"--help"}).exitStatus, 0);
}

TEST_F(CliTest, AMissingEnvirDirectoryExitsWithThree) {
  ProgramResult result = Run({"--envir", "nowhere", "--yes", "--json"});
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_NE(result.err.find("版本Envir目录不存在！"), std::string::npos);
  auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["result"], "stopped");
  EXPECT_TRUE(report["logPath"].is_null());
}

TEST_F(CliTest, AFailedRunExitsWithOneAndItsMessage) {
  fs::create_directories(work / "Envir");
  ProgramResult result = Run({"--envir", "Envir", "--yes", "--json"});
  EXPECT_EQ(result.exitStatus, 1);
  auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["result"], "failed");
  EXPECT_NE(report["error"].get<std::string>().find("QFunction-0.txt"), std::string::npos);
  EXPECT_NE(result.err.find("QFunction-0.txt"), std::string::npos);
}

TEST_F(CliTest, BadInputEndsWithAClearMessageAndTheRightStatus) {
  WriteBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt", "[@DropItem5]\n");
  WriteBytes(work / "Envir" / "Npc_def" / "a.txt", "<ItemShow:1:a>\n");
  WriteBytes(work / "plain.txt", "x");
  fs::create_directories(work / "folder.txt");
  struct BadInput {
    Arguments arguments;
    int exitStatus;
    std::string message;  // in standard error
  };
  const BadInput cases[] = {
      {{"--envir", "plain.txt"}, 3, "版本Envir目录不存在！"},
      {{"--envir", ""}, 3, "版本Envir目录不存在！"},
      {{"--envir", "Envir/missing"}, 3, "版本Envir目录不存在！"},
      {{"--envir", "plain.txt/Envir"}, 3, "版本Envir目录不存在！"},
      {{"--envir", "Envir", "--effects", "folder.txt", "--bindings", "folder.txt"},
       0,
       "完成"},  // no plug-in files: skipped
  };
  for (BadInput c : cases) {
    c.arguments.push_back("--yes");
    ProgramResult result = Run(c.arguments);
    std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << shown << "\n" << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << shown << "\n" << result.err;
  }
  EXPECT_EQ(ReadBytes(work / "plain.txt"), "x");
  EXPECT_FALSE(fs::exists(work / "Envir" / "DropEffectList.txt"));
}

TEST_F(CliTest, AFolderNamedLikeAScriptIsWalked) {
  WriteBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt", "");
  WriteBytes(work / "Envir" / "Npc_def" / "x.txt" / "inner.txt",
             "<ItemShow:1:a>\n");  // a folder named like a script
  ProgramResult walked = Run({"--envir", "Envir", "--yes"});
  EXPECT_EQ(walked.exitStatus, 0) << walked.err;
  EXPECT_EQ(ReadBytes(work / "Envir" / "Npc_def" / "x.txt" / "inner.txt"),
            "<ItemShow:10001:a>\r\n");
}

TEST_F(CliTest, ADanglingLinkNamedLikeAScriptFailsTheRunAfterTheLog) {
  if (std::string why = larkspan::testing::WhyNoSymbolicLinks(work.path()); !why.empty())
    GTEST_SKIP() << why;
  WriteBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt", "");
  fs::create_directories(work / "Envir" / "QuestDiary");
  fs::create_symlink(work / "nowhere.txt", work / "Envir" / "QuestDiary" / "dangling.txt");
  ProgramResult failed = Run({"--envir", "Envir", "--yes", "--json"});
  EXPECT_EQ(failed.exitStatus, 1);
  auto report = nlohmann::json::parse(failed.out);
  EXPECT_NE(report["error"].get<std::string>().find("dangling.txt"), std::string::npos);
  EXPECT_TRUE(report["logPath"].is_string()) << "the log is written when the script step fails";
}

TEST_F(CliTest, PathsWithSpacesAndChineseCharactersWork) {
  fs::path envir = work / u8"我的 服务器" / "Envir";
  WriteBytes(envir / "Market_Def" / "QFunction-0.txt", Gbk("[@DropItem5]\n"));
  for (std::string given : {Utf8FromPath(envir), Utf8FromPath(envir) + "/"}) {
    ProgramResult result = Run({"--envir", given, "--yes", "--offset", "7", "--json"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    auto report = nlohmann::json::parse(result.out);
    EXPECT_EQ(report["envirDir"], Utf8FromPath(envir) + char(fs::path::preferred_separator));
  }
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem19]\r\n");
}

}  // namespace
