// larkspan-cli run as a user runs it, on fresh folders.
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "core/encoding/PathText.h"
#include "core/files/FileCalls.h"
#include "core/files/RootedTree.h"
#include "core/lines/FieldEscaping.h"
#include "support/RunProgram.h"
#include "support/SystemFacts.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using larkspan::core::Utf8FromPath;
using larkspan::testing::Gbk;
using larkspan::testing::ProgramResult;
using larkspan::testing::ReadBytes;
using larkspan::testing::TempDir;
using larkspan::testing::WriteBytes;
using Arguments = std::vector<std::string>;

// Turns bytes into lower-case hex, high half first, so the byte BC becomes "bc". The loop variable
// is unsigned because a plain char may be signed: a byte above 7F would then be negative, and the
// shifted value would index before the start of the digit string.
[[maybe_unused]] std::string Hex(std::string_view bytes) {  // used where names are bytes
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += "0123456789abcdef"[byte >> 4];
    hex += "0123456789abcdef"[byte & 0xF];
  }
  return hex;
}

// The tests start the program as a separate process whose current directory is `work`. Relative
// arguments such as "Envir", the default plug-in file names and the "Logs" folder are therefore
// all found below it. Google Test builds a new fixture for each test, so no test sees the tree or
// the run record of another.
class CliTest : public ::testing::Test {
 protected:
  // Runs the program in `work` with `arguments` and `answer` on its input.
  ProgramResult Run(Arguments arguments, const std::string& answer = "") {
    // The arguments pass through WithoutDefaultBackup first. A test that is about the default
    // backup, or that starts the program through another one, has to call RunProgram itself.
    return larkspan::testing::RunProgram(
        LARKSPAN_CLI_PATH, larkspan::testing::WithoutDefaultBackup(arguments), work.path(), answer);
  }

  // Gives the test a copy of the examples to convert, as a run changes its Envir directory in
  // place. Call it once per test: without an overwrite option, fs::copy throws when a file is
  // already there.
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
  // An assertion that ends the test, since the files and the JSON read below are there to check
  // only after a complete run.
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(ReadBytes(examples / "Envir" / "DropEffectList.txt")
                .find("10000\t12\t8\t0\t1\t-20\t100\t0\t5\t0\t"),
            std::string::npos)
      << "--esp picks the ESP layout";
  // The file is compared whole, so this fixes the order of the entries and their CR LF line ends
  // too. Among them are a name with a second ending (Npc.wil.bak) and a folder with a dot in its
  // name (Data.old).
  EXPECT_EQ(ReadBytes(examples / "Envir" / "EffectImageList.txt"),
            "Data\\Effect.Wzl\r\nData\\Magic.Jpk\r\nData\\Prguse.wzl\r\nData\\Npc.wil.bak\r\nData."
            "old\\Effect\r\n");
  auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["result"], "complete");
  EXPECT_EQ(report["status"], "完成");
  // The directory was given relative to `work`; the report holds it as an absolute path that ends
  // with a separator.
  EXPECT_EQ(report["envirDir"],
            Utf8FromPath(examples / "Envir").bytes() + char(fs::path::preferred_separator));
  EXPECT_TRUE(report["error"].is_null());
  ASSERT_TRUE(report["logPath"].is_string());
  // JSON text is UTF-8. Going through char8_t tells fs::path so; built from plain char, the path
  // would be read in the ANSI code page on Windows, and a Chinese folder name would come out
  // wrong.
  fs::path logPath = fs::path(std::u8string(
      reinterpret_cast<const char8_t*>(report["logPath"].get<std::string>().c_str())));
  EXPECT_TRUE(fs::exists(logPath));
  EXPECT_EQ(logPath.parent_path(), work / "Logs");
  EXPECT_EQ(report["scriptFiles"], 6);
  // The path is taken by value because make_preferred changes it in place. On Windows it turns "/"
  // into "\", which is how the report writes paths there.
  auto script = [&](fs::path relative) {
    return Utf8FromPath(examples / relative.make_preferred()).bytes();
  };
  // JSON arrays compare in order, so the scripts must be reported as Market_Def, then Npc_def,
  // then QuestDiary.
  EXPECT_EQ(report["manualFix"],
            (nlohmann::json{script(u8"Envir/Market_Def/杂货店-3.txt"),
                            script(u8"Envir/Npc_def/比奇城/老兵.txt"),
                            script(u8"Envir/QuestDiary/数据文件/新手任务.txt")}));
  // Label 1 raised by the default offset of 10000.
  EXPECT_NE(
      ReadBytes(examples / "Envir" / "Market_Def" / "QFunction-0.txt").find("[@StdModeFunc10001]"),
      std::string::npos);
}

// The default names were once read through the ANSI code page on Windows and never found, so
// the drop effect step was skipped without a word.
TEST_F(CliTest, FindsThePluginFilesByTheirDefaultChineseNames) {
  fs::path examples = CopyOfExamples();
  // The files go into `work` itself, the program's current directory, where the default names are
  // looked up.
  for (const char8_t* name : {u8"特效ID文件.txt", u8"绑定特效文件.txt"})
    fs::copy_file(examples / "Plugin" / name, work / name);
  ProgramResult result = Run({"--envir", "examples/Envir", "--esp", "--yes"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // The exit status does not prove that the files were found: with --yes a run without them leaves
  // the step out and still ends with 0. The two lists are written only when the step ran.
  EXPECT_TRUE(fs::exists(examples / "Envir" / "DropEffectList.txt")) << result.err;
  EXPECT_TRUE(fs::exists(examples / "Envir" / "DropItemEffectList.txt"));
}

TEST_F(CliTest, AsksBeforeConvertingAndDeclinesWithoutAYes) {
  fs::path examples = CopyOfExamples();
  std::string before = larkspan::testing::DescribeTree(examples);
  // An empty input, where reading the answer meets the end at once, counts as a No, just like "n"
  // and any word that is not a yes.
  for (std::string answer : {"", "n\n", "nope\n"}) {
    ProgramResult result = Run({"--envir", "examples/Envir"}, answer);
    EXPECT_EQ(result.exitStatus, 4) << "answer: " << answer;
    EXPECT_NE(result.err.find("转换前请确认是否备份好脚本？"), std::string::npos);
  }
  EXPECT_EQ(larkspan::testing::DescribeTree(examples), before);
  // With the plug-in files given, the backup question is the only one.
  for (std::string answer : {"y\n", "是\r\n"}) {
    // The second answer meets a tree that the first has converted, and without --again that run
    // would be refused with status 6. The answer 是 ends with CR LF, so the CR must not count as
    // part of the word.
    EXPECT_EQ(Run({"--envir", "examples/Envir", "--effects", "examples/Plugin/特效ID文件.txt",
                   "--bindings", "examples/Plugin/绑定特效文件.txt", "--again"},
                  answer)
                  .exitStatus,
              0)
        << answer;
  }
}

// Another program edits a script after the run read it: the run fails with the file named,
// and the edit is what the file holds.
TEST_F(CliTest, AScriptEditedWhileItIsConvertedFailsTheRunAndKeepsTheEdit) {
#if defined(_WIN32) || !defined(LARKSPAN_EDIT_WHILE_CONVERTING)
  GTEST_SKIP() << "the editing program is loaded into the run with LD_PRELOAD";
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's run-time library must be the first one loaded";
#else
  const fs::path envir = work / "Envir";
  // The trigger file is needed even though the test is about the other two: a run without it fails
  // before it reaches the scripts.
  WriteBytes(envir / "Market_Def" / "QFunction-0.txt", "[@DropItem1]\n");
  WriteBytes(envir / "Npc_def" / "a.txt", "<ItemShow:1:a>\n");
  WriteBytes(envir / "Npc_def" / "b.txt", "<ItemShow:2:b>\n");
  const fs::path edited = envir / "Npc_def" / "b.txt";
  // Both variables are set in the test's own environment, which the program inherits. They have to
  // be gone before the resumed run, or that run would load the editing library again.
  setenv("LARKSPAN_TEST_EDITED_FILE", edited.c_str(), 1);
  setenv("LD_PRELOAD", LARKSPAN_EDIT_WHILE_CONVERTING, 1);
  const char* locale = std::getenv("LC_ALL");
  // The value is copied before setenv replaces it, as the pointer from getenv may no longer be
  // valid afterwards. Below, the pointer is only compared with null, to tell an unset variable
  // from an empty one.
  const std::string savedLocale = locale ? locale : "";
  setenv("LC_ALL", "C", 1);  // in English
  ProgramResult result = Run({"--envir", "Envir", "--yes"});
  // The environment is put back before the first expectation, so that the resumed run and later
  // tests in this process do not inherit the change.
  if (locale) {
    setenv("LC_ALL", savedLocale.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  unsetenv("LD_PRELOAD");
  unsetenv("LARKSPAN_TEST_EDITED_FILE");
  EXPECT_NE(result.exitStatus, 0);
  EXPECT_NE(result.err.find("the file changed while it was being converted: " + edited.string()),
            std::string::npos)
      << result.err;
  // Neither the index nor the line ends were touched: the file still has 2 and bare LF, plus the
  // line that the other program added.
  EXPECT_EQ(ReadBytes(edited), "<ItemShow:2:b>\nedited while converting\n");
  // Entries are walked in byte order, so a.txt was finished before the run came to b.txt and
  // failed. Its index went from 1 to 10001, and its line end became CR LF.
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"), "<ItemShow:10001:a>\r\n");
  // Resumed, the run converts the script as it is now, and a.txt is not converted twice.
  result = Run({"--envir", "Envir", "--yes", "--resume"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // The added line holds no index, but it is rewritten with the rest of the script and gets CR LF
  // as well.
  EXPECT_EQ(ReadBytes(edited), "<ItemShow:10002:b>\r\nedited while converting\r\n");
  // A second conversion would have made this 20001.
  EXPECT_EQ(ReadBytes(envir / "Npc_def" / "a.txt"), "<ItemShow:10001:a>\r\n");
#endif
}

TEST_F(CliTest, ASecondConversionIsRefusedAndAgainConvertsAnyway) {
  const fs::path trigger = work / "Envir" / "Market_Def" / "QFunction-0.txt";
  WriteBytes(trigger, "[@DropItem5]\n");
  ASSERT_EQ(Run({"--envir", "Envir", "--yes"}).exitStatus, 0);
  ASSERT_EQ(ReadBytes(trigger), "[@DropItem10005]\r\n");

  // The first run left its record in the tree, and that is what makes this one refuse. The label
  // alone could not tell: 10005 is as valid a number as 5.
  ProgramResult refused = Run({"--envir", "Envir", "--yes", "--json"});
  EXPECT_EQ(refused.exitStatus, 6);
  // The message goes on with the date; "20" is the start of the year, so the check does not depend
  // on the day the test runs.
  EXPECT_NE(refused.err.find("was converted on 20"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("with offset 10000"), std::string::npos) << refused.err;
  EXPECT_EQ(nlohmann::json::parse(refused.out)["result"], "refused");
  EXPECT_EQ(ReadBytes(trigger), "[@DropItem10005]\r\n");

  // With --again the new offset is added to what the file holds now: 10005 + 3 = 10008.
  ProgramResult again = Run({"--envir", "Envir", "--yes", "--again", "--offset", "3"});
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_EQ(ReadBytes(trigger), "[@DropItem10008]\r\n");
}

// The start of the record of a run in work/Envir without the plug-in files, up to its start.
std::string RecordHeaderIn(const fs::path& work) {
  // The record names the Envir directory by its identity on the file system, not by its path. The
  // directory must therefore exist before this function is called, which is why the caller writes
  // the trigger file first.
  const larkspan::core::platform::FileIdentity envir =
      larkspan::core::RootedTree(work / "Envir", larkspan::core::NativeFileCalls()).identity();
  // The plug-in paths are recorded as absolute ones; the canonical form also resolves links on the
  // way to the temporary folder.
  const fs::path folder = fs::canonical(work);
  // One entry per line, with fields parted by tabs, so paths go through EscapedField. The two
  // dashes stand in place of the digests, as there are no plug-in files to take them from. The
  // caller appends the progress lines after "started".
  return "larkspan run record\t3\nversion\t0.1.0\noffset\t10000\nlayout\tother\nplugins\t" +
         larkspan::core::EscapedField(
             larkspan::core::ExactTextFromPath(folder / fs::path(u8"特效ID文件.txt"))) +
         "\t" +
         larkspan::core::EscapedField(
             larkspan::core::ExactTextFromPath(folder / fs::path(u8"绑定特效文件.txt"))) +
         "\nenvir\t" + std::to_string(envir.volume) + "\t" + std::to_string(envir.file) + "\t" +
         std::to_string(envir.fileHigh) + "\nplugin-digests\t-\t-\nstarted\t2026-12-01 08:00:00\n";
}

TEST_F(CliTest, AnUnfinishedRunIsFinishedOnlyByResumeWithItsOwnOffset) {
  const fs::path trigger = work / "Envir" / "Market_Def" / "QFunction-0.txt";
  WriteBytes(trigger, "[@DropItem5]\n");
  // A run killed while it wrote the trigger file, before the file was replaced: the hash is
  // that of the file's contents before.
  WriteBytes(
      work / "Envir" / ".larkspan" / "run-record",
      RecordHeaderIn(work.path()) +
          "begin\teffect-images\ndone\teffect-images\n"
          "begin\ttriggers\t3d90569f2cf02de320f612d1f5f4f85e67ab084ede0d087c277d811b1cfa1a2e\n"
          "script\tMarket_Def/QF");

  // The record ends in the middle of a script's path, without a line break, as a kill during the
  // write leaves it. Without --resume the run must stop at the unfinished run and say when and
  // with which offset it started.
  ProgramResult refused = Run({"--envir", "Envir", "--yes"});
  EXPECT_EQ(refused.exitStatus, 7);
  EXPECT_NE(refused.err.find("started on 2026-12-01 08:00:00 with offset 10000 did not finish "
                             "(it was killed or crashed)"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("--resume"), std::string::npos);

  // The record says offset 10000 and layout "other". Either argument contradicts one of them, and
  // going on would leave a tree converted partly one way and partly the other.
  for (Arguments other : {Arguments{"--offset", "20000"}, Arguments{"--esp"}}) {
    Arguments arguments{"--envir", "Envir", "--yes", "--resume"};
    arguments.insert(arguments.end(), other.begin(), other.end());
    ProgramResult mismatch = Run(arguments);
    EXPECT_EQ(mismatch.exitStatus, 7) << other[0];
    EXPECT_NE(mismatch.err.find("cannot resume"), std::string::npos) << mismatch.err;
  }
  EXPECT_EQ(ReadBytes(trigger), "[@DropItem5]\n");

  // The trigger step was begun but not done, and the file still has the digest noted before the
  // write. So the label has not been raised yet, and the resumed run raises it once, from 5 to
  // 10005.
  ProgramResult resumed = Run({"--envir", "Envir", "--yes", "--resume", "--json"});
  EXPECT_EQ(resumed.exitStatus, 0) << resumed.err;
  EXPECT_EQ(nlohmann::json::parse(resumed.out)["resumed"], true);
  EXPECT_EQ(ReadBytes(trigger), "[@DropItem10005]\r\n");
  // The resumed run completed the record, so there is nothing left to finish. This is status 10,
  // apart from the 7 of an unfinished run that cannot go on or was not asked to.
  ProgramResult finished = Run({"--envir", "Envir", "--yes", "--resume"});
  EXPECT_EQ(finished.exitStatus, 10) << "a finished conversion is not resumed again";
  EXPECT_NE(finished.err.find("nothing to resume"), std::string::npos) << finished.err;
  EXPECT_EQ(ReadBytes(trigger), "[@DropItem10005]\r\n");
}

TEST_F(CliTest, AResumeWithoutARecordConvertsNothing) {
  const fs::path trigger = work / "Envir" / "Market_Def" / "QFunction-0.txt";
  WriteBytes(trigger, "[@DropItem5]\n");
  ProgramResult refused = Run({"--envir", "Envir", "--yes", "--resume", "--json"});
  EXPECT_EQ(refused.exitStatus, 10);
  auto report = nlohmann::json::parse(refused.out);
  EXPECT_EQ(report["result"], "refused");
  EXPECT_NE(report["error"].get<std::string>().find("nothing to resume"), std::string::npos);
  EXPECT_EQ(ReadBytes(trigger), "[@DropItem5]\n");
  // The refusal must not leave a record of its own, as a later plain run would take it for an
  // earlier conversion of this tree.
  EXPECT_FALSE(fs::exists(work / "Envir" / ".larkspan" / "run-record"));
}

// Records of the versions that kept no digest of what the run wrote cannot prove what they
// call finished: a resume is refused, and --again converts the tree as it is.
TEST_F(CliTest, AnUnfinishedRunOfAnEarlierRecordVersionIsNotResumed) {
  const fs::path trigger = work / "Envir" / "Market_Def" / "QFunction-0.txt";
  const std::string records[] = {
      "larkspan run record\t1\nversion\t0.1.0\noffset\t10000\nlayout\tother\n"
      "plugins\t/p/a.txt\t/p/b.txt\nstarted\t2026-12-01 08:00:00\n"
      "begin\ttriggers\tC182523F0BDABD40\n",
      "larkspan run record\t2\nversion\t0.2.0\noffset\t10000\nlayout\tother\n"
      "plugins\t/p/a.txt\t/p/b.txt\nstarted\t2026-12-01 08:00:00\n"
      "begin\tscripts\nscript\tMarket_Def/QFunction-0.txt\t0\tentry\n"};
  for (const std::string& record : records) {
    // Both files are written anew in each round, because the --again run at its end converts the
    // label and replaces the record.
    WriteBytes(trigger, "[@DropItem5]\n");
    WriteBytes(work / "Envir" / ".larkspan" / "run-record", record);
    ProgramResult refused = Run({"--envir", "Envir", "--yes", "--resume"});
    // Status 7 and not 10: there is an unfinished run here, but it cannot be resumed.
    EXPECT_EQ(refused.exitStatus, 7);
    EXPECT_NE(refused.err.find("earlier version"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadBytes(trigger), "[@DropItem5]\n");
    EXPECT_EQ(Run({"--envir", "Envir", "--yes", "--again"}).exitStatus, 0);
    EXPECT_EQ(ReadBytes(trigger), "[@DropItem10005]\r\n");
  }
}

TEST_F(CliTest, AgainAndResumeExcludeEachOther) {
  ProgramResult result = Run({"--envir", "Envir", "--yes", "--again", "--resume"});
  // There is no Envir folder in this test, which would give status 3. Status 2 shows that the
  // arguments are checked before the directory.
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_NE(result.err.find("excludes"), std::string::npos) << result.err;
}

TEST_F(CliTest, RejectsBadUsage) {
  // The number cases cover other notations (hexadecimal, exponent), both sides just outside the
  // range (-1 and 1000001) and a number of twenty digits that does not fit 64 bits. That last one
  // must be called out of range, not "not a number". The folder "x" does not exist, so usage
  // errors must come before the directory check.
  const std::pair<Arguments, std::string> cases[] = {
      {{}, "--envir is required"},
      {{"--envir", "x", "--offset", "abc"}, "'abc' is not a whole decimal number"},
      {{"--envir", "x", "--offset", "0x10"}, "'0x10' is not a whole decimal number"},
      {{"--envir", "x", "--offset", "1e4"}, "'1e4' is not a whole decimal number"},
      {{"--envir", "x", "--offset", "1000001"}, "1000001 is not in the range 0 to 1000000"},
      {{"--envir", "x", "--offset", "-1"}, "-1 is not in the range 0 to 1000000"},
      {{"--envir", "x", "--offset", "99999999999999999999"}, "is not in the range 0 to 1000000"},
      {{"--envir", "x", "--unknown"}, "--unknown"},
  };
  // The pair is copied, not referenced: the table is const, and --yes is added to the arguments
  // below.
  for (auto [arguments, message] : cases) {
    arguments.push_back("--yes");
    ProgramResult result = Run(arguments);
    std::string shown = ::testing::PrintToString(arguments);
    EXPECT_EQ(result.exitStatus, 2) << shown;
    EXPECT_NE(result.err.find(message), std::string::npos) << shown << "\n" << result.err;
  }
  EXPECT_EQ(Run({"--help"}).exitStatus, 0);
}

// One version wherever it is shown: the project's, and after a "~" or a "+" what git said of
// the checkout that the program was built from.
TEST_F(CliTest, ShowsOneVersionOnTheCommandLineAndInJson) {
  ProgramResult asked = Run({"--version"});
  ASSERT_EQ(asked.exitStatus, 0) << asked.err;
  // Puts a backslash before each dot, so "0.1.0" becomes "0\.1\.0". In the pattern below a bare
  // dot would match any character, and a wrong version could pass.
  const std::string projectVersion =
      std::regex_replace(LARKSPAN_PROJECT_VERSION, std::regex(R"(\.)"), R"(\.)");
  std::smatch match;
  // regex_match must cover the whole output, so nothing may be printed besides this one line. The
  // match refers into `asked.out`, which has to stay alive and unchanged until the version is
  // copied from it.
  ASSERT_TRUE(std::regex_match(
      asked.out, match,
      std::regex("larkspan-cli (" + projectVersion + R"(([~+][0-9A-Za-z.]+)?)\r?\n)")))
      << asked.out;
  const std::string version = match[1];

  EXPECT_EQ(Run({"-V"}).out, asked.out);
  ProgramResult askedInJson = Run({"--version", "--json"});
  EXPECT_EQ(askedInJson.exitStatus, 0);
  // Comparing the whole object also fixes that it has no other keys, and that status and error are
  // present as null.
  EXPECT_EQ(nlohmann::json::parse(askedInJson.out), (nlohmann::json{{"schema", 1},
                                                                    {"result", "version"},
                                                                    {"status", nullptr},
                                                                    {"version", version},
                                                                    {"error", nullptr}}));

  // A run that stops early still reports the version, and the same one.
  ProgramResult run = Run({"--envir", "Envir", "--yes", "--json"});
  EXPECT_EQ(run.exitStatus, 3) << "no Envir directory here";
  EXPECT_EQ(nlohmann::json::parse(run.out)["version"], version);
}

#ifdef _WIN32
// One text of the program's version resource, in the Chinese block that the resource holds.
std::string VersionResourceText(const fs::path& program, const std::wstring& name) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  // Failures come back as text in place of the value. The caller compares the result with the
  // expected text, so a failed test then shows what was wrong.
  if (size == 0) return "no version resource";
  std::vector<char> resource(size);
  if (!GetFileVersionInfoW(program.c_str(), 0, size, resource.data())) return "unreadable";
  void* value = nullptr;
  UINT length = 0;
  // The key names the block by language and code page. It must be the one the resource was written
  // with, or the query finds nothing.
  const std::wstring key = L"\\StringFileInfo\\080404B0\\" + name;
  if (!VerQueryValueW(resource.data(), key.c_str(), &value, &length) || length == 0) {
    return "no " + Utf8FromPath(name).bytes();
  }
  // `value` points into `resource`, so the text is copied before that buffer goes away on return.
  // It ends at its terminating zero.
  return Utf8FromPath(std::wstring(static_cast<const wchar_t*>(value))).bytes();
}
#endif

// Windows shows the version resource in a program's properties; it must be the version that
// --version prints.
TEST_F(CliTest, TheWindowsVersionResourcesCarryTheVersion) {
#ifndef _WIN32
  GTEST_SKIP() << "version resources are Windows programs'";
#else
  ProgramResult asked = Run({"--version", "--json"});
  ASSERT_EQ(asked.exitStatus, 0) << asked.err;
  const std::string version = nlohmann::json::parse(asked.out)["version"];
  struct Program {
    fs::path path;
    std::string fileName;
  };
  std::vector<Program> programs = {{LARKSPAN_CLI_PATH, "larkspan-cli.exe"}};
#ifdef LARKSPAN_WINDOW_PATH
  // The window program is checked only in builds that define its path.
  programs.push_back({LARKSPAN_WINDOW_PATH, "Larkspan.exe"});
#endif
  // File and product version are both compared with what the command-line program prints, so the
  // two programs cannot drift apart unnoticed.
  for (const auto& [program, fileName] : programs) {
    EXPECT_EQ(VersionResourceText(program, L"ProductVersion"), version) << fileName;
    EXPECT_EQ(VersionResourceText(program, L"FileVersion"), version) << fileName;
    EXPECT_EQ(VersionResourceText(program, L"ProductName"), "Larkspan") << fileName;
    EXPECT_EQ(VersionResourceText(program, L"OriginalFilename"), fileName);
    EXPECT_EQ(VersionResourceText(program, L"CompanyName"), "Larkspan developers") << fileName;
    EXPECT_EQ(VersionResourceText(program, L"LegalCopyright"),
              "Copyright (c) 2026 Larkspan developers. MIT License.")
        << fileName;
  }
#endif
}

TEST_F(CliTest, TheOffsetIsAlwaysDecimal) {
  WriteBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt", "[@DropItem5]\n");
  // The leading zero is the point: read as octal, 010000 would be 4096 and the label would become
  // 4101 instead of 10005.
  ProgramResult result = Run({"--envir", "Envir", "--yes", "--offset", "010000"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt"), "[@DropItem10005]\r\n");
}

TEST_F(CliTest, NamesThatAreNotUtf8AreReportedExactly) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names are UTF-16: there are no names in other bytes";
#else
  // 甲 in GBK (BC D7) as a folder name, and a name with a line break.
  WriteBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt", "");
  // Both tags fail to convert, so both scripts land on the manual-fix list: "x" is not a number,
  // and a tag's index must be above 0. A 0 is passed over in silence only as the argument of a
  // socket command.
  WriteBytes(work / "Envir" / "Npc_def" / "\xBC\xD7" / "a.txt", "<ItemShow:x:a>\n");
  WriteBytes(work / "Envir" / "Npc_def" / "b\nc.txt", "<ItemShow:0:a>\n");
  ProgramResult json = Run({"--envir", "Envir", "--yes", "--json"});
  ASSERT_EQ(json.exitStatus, 0) << json.err;
  auto report = nlohmann::json::parse(json.out);
  std::string envirDir = (work / "Envir").string() + "/";
  // The order is by bytes: "b" comes before the byte BC. A name that is valid UTF-8 is a plain
  // string, with the line break escaped by JSON itself. The other cannot be one, so it becomes an
  // object: readable text, and the exact bytes in hex, where bcd7 stands for 甲.
  EXPECT_EQ(report["manualFix"],
            (nlohmann::json{envirDir + "Npc_def/b\nc.txt",
                            {{"text", envirDir + "Npc_def/甲/a.txt"},
                             {"bytes", Hex(envirDir) + "4e70635f6465662fbcd72f612e747874"}}}));

  // A tag that fails is left as it was, so the second run lists the same two scripts. In plain
  // output the line break is shown as \x0A, which keeps each name on one line.
  ProgramResult plain = Run({"--envir", "Envir", "--yes", "--again"});
  EXPECT_NE(plain.out.find("  " + envirDir + "Npc_def/甲/a.txt\n"), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("  " + envirDir + "Npc_def/b\\x0Ac.txt\n"), std::string::npos)
      << plain.out;
#endif
}

TEST_F(CliTest, AMissingEnvirDirectoryExitsWithThree) {
  ProgramResult result = Run({"--envir", "nowhere", "--yes", "--json"});
  // Status 3 with "stopped" is a directory that does not exist. One that exists but is no Envir
  // directory also gives 3, but is reported as "refused".
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_NE(result.err.find("版本Envir目录不存在！"), std::string::npos);
  auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["result"], "stopped");
  EXPECT_TRUE(report["logPath"].is_null());
}

// An Envir directory without its trigger file: the run fails before anything is written, and
// names no log, since it wrote none.
TEST_F(CliTest, AFailedRunExitsWithOneAndItsMessage) {
  fs::create_directories(work / "Envir" / "Market_Def");
  // An effect image list that the run could change, so that the comparison at the end would show a
  // step that ran ahead of the failure.
  WriteBytes(work / "Envir" / "EffectImageList.txt", "a.WIL\r\n");
  CopyOfExamples();
  const std::string before = larkspan::testing::DescribeTree(work / "Envir");
  // With the plug-in files, whose step would otherwise write two lists first.
  ProgramResult result = Run({"--envir", "Envir", "--effects", "examples/Plugin/特效ID文件.txt",
                              "--bindings", "examples/Plugin/绑定特效文件.txt", "--yes", "--json"});
  EXPECT_EQ(result.exitStatus, 1);
  auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["result"], "failed");
  EXPECT_NE(report["error"].get<std::string>().find("QFunction-0.txt"), std::string::npos);
  EXPECT_NE(result.err.find("QFunction-0.txt"), std::string::npos);
  EXPECT_TRUE(report["logPath"].is_null());
  // An empty Logs folder is accepted; a log file in it is not.
  EXPECT_TRUE(!fs::exists(work / "Logs") || fs::is_empty(work / "Logs"));
  EXPECT_EQ(larkspan::testing::DescribeTree(work / "Envir"), before) << "no list, no record";
}

// Given the server's folder instead of its Envir directory, the run writes nothing anywhere:
// no lists, no record, no log, no backup; the message names the folder, what it lacks, and
// how to give its Envir subfolder. Fixed names count in any letter case.
TEST_F(CliTest, AFolderThatIsNoEnvirDirectoryIsRefusedBeforeAnythingIsWritten) {
  CopyOfExamples();
  fs::create_directories(work / "plain");
  const std::string before = larkspan::testing::DescribeTree(work.path());
  // The two iterators form a range, and each entry is converted to its path. This lists the names
  // directly in `work`, where a log folder or a backup would appear.
  const std::vector<fs::path> namesBefore = {fs::directory_iterator(work.path()),
                                             fs::directory_iterator()};
  struct Case {
    const char* folder;
    std::string subfolderHint;
  };
  const Case cases[] = {
      {"examples", "--envir '" + Utf8FromPath(work / "examples" / "Envir").bytes() + "'"},
      {"plain", ""},
  };
  for (const Case& c : cases) {
    // Without --no-backup: not even the default backup is made.
    ProgramResult result = larkspan::testing::RunProgram(
        LARKSPAN_CLI_PATH, {"--envir", c.folder, "--yes", "--json"}, work.path(), "");
    EXPECT_EQ(result.exitStatus, 3) << c.folder << ": " << result.err;
    auto report = nlohmann::json::parse(result.out);
    EXPECT_EQ(report["result"], "refused");
    EXPECT_TRUE(report["logPath"].is_null());
    EXPECT_TRUE(report["backup"].is_null());
    const std::string error = report["error"].get<std::string>();
    const std::string folder =
        Utf8FromPath(work / c.folder).bytes() + char(fs::path::preferred_separator);
    // Only the start is compared, as a hint about the subfolder may follow it.
    EXPECT_TRUE(error.starts_with("'" + folder +
                                  "' is not an Envir directory: it holds none of "
                                  "Market_Def, Npc_def, QuestDiary and EffectImageList.txt"))
        << error;
    // "plain" has no Envir subfolder, so the message must not suggest one.
    if (c.subfolderHint.empty()) {
      EXPECT_EQ(result.err.find("--envir"), std::string::npos) << result.err;
    } else {
      EXPECT_NE(result.err.find(c.subfolderHint), std::string::npos) << result.err;
    }
  }
  EXPECT_EQ(larkspan::testing::DescribeTree(work.path()), before);
  EXPECT_EQ((std::vector<fs::path>{fs::directory_iterator(work.path()), fs::directory_iterator()}),
            namesBefore)
      << "no Logs, no backup folder";

  // The names of an Envir directory in another letter case.
  WriteBytes(work / "lower" / "market_def" / "qfunction-0.txt", "[@DropItem1]\n");
  // The label file was found as qfunction-0.txt and rewritten under that name, with 1 raised to
  // 10001.
  EXPECT_EQ(Run({"--envir", "lower", "--yes"}).exitStatus, 0);
  EXPECT_EQ(ReadBytes(work / "lower" / "market_def" / "qfunction-0.txt"), "[@DropItem10001]\r\n");
}

// Missing plug-in files are a question whose default is No, asked in the run's language, and
// without an answer no run; a run that leaves the step out says so, and a later run given the
// files adds that step alone, naming the conversion that left it out.
TEST_F(CliTest, ALeftOutLightPillarStepIsAskedToldAndAddedLaterWithoutASecondOffset) {
  fs::path examples = CopyOfExamples();
  // A script of the test's own, whose single index shows how often the offset was added: 10030
  // after one conversion, 20030 after two.
  WriteBytes(examples / "Envir" / "Npc_def" / "index.txt", "<ItemShow:30:a>\n");
  const std::string before = larkspan::testing::DescribeTree(examples);
  // The first "y" answers the backup question. The second question then meets the end of the input
  // in one case and a plain No in the other, and both must end the run with status 4.
  for (std::string answers : {"y\n", "y\nn\n"}) {
    ProgramResult result = Run({"--envir", "examples/Envir"}, answers);
    EXPECT_EQ(result.exitStatus, 4) << answers;
    EXPECT_NE(result.err.find("Confirm: The light-pillar plug-in file '" +
                              Utf8FromPath(work / fs::path(u8"特效ID文件.txt")).bytes() +
                              "' was not found: convert everything else, without the "
                              "light-pillar step? [y/N]"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("Give the plug-in files with --effects and --bindings, or --yes"),
              std::string::npos)
        << result.err;
  }
  EXPECT_EQ(larkspan::testing::DescribeTree(examples), before);

  // A preview asks nothing and shows the run without the step.
  ProgramResult result = Run({"--envir", "examples/Envir", "--dry-run", "--json"});
  // Neither --yes nor an answer was given, so a question would have ended this run with status 4.
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["skippedSteps"], nlohmann::json::array({"drop-effects"}));
  EXPECT_EQ(report["status"], "完成（未转换光柱特效：找不到 '特效ID文件.txt'）");

  // Yes: a line names the step left out, and the last one counts what the run did.
  result = Run({"--envir", "examples/Envir"}, "y\ny\n");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  std::string out = result.out;
  std::erase(out, '\r');  // Windows ends lines with CR LF
  EXPECT_TRUE(
      out.ends_with("The light-pillar step was left out: '特效ID文件.txt' was not "
                    "found. A later run given the plug-in files (--effects, "
                    "--bindings) converts that step alone\n"
                    "Done: 6 scripts converted, 3 to fix by hand, light-pillar effects not "
                    "converted ('特效ID文件.txt' not found)\n"))
      << result.out;
  EXPECT_FALSE(fs::exists(examples / "Envir" / "DropEffectList.txt"));
  ASSERT_EQ(ReadBytes(examples / "Envir" / "Npc_def" / "index.txt"), "<ItemShow:10030:a>\r\n");
  const std::string converted = larkspan::testing::DescribeTree(examples / "Envir");
  const std::string record = ReadBytes(examples / "Envir" / ".larkspan" / "run-record");
  // The 9 is the length of the searched text: a line break, the seven letters of "started" and a
  // tab. The time is what follows, up to the end of that line.
  const std::size_t started = record.find("\nstarted\t") + 9;
  const std::string startedAt = record.substr(started, record.find('\n', started) - started);
  // The copy takes the record along, so it too counts as converted without the step. Adding the
  // step completes a tree, so the JSON and the plain output each need one of their own.
  fs::copy(examples / "Envir", examples / "Envir2", fs::copy_options::recursive);

  // Given the plug-in files now: only that step, without --again, and told.
  const Arguments withPlugin = {"--envir",    "examples/Envir",
                                "--effects",  "examples/Plugin/特效ID文件.txt",
                                "--bindings", "examples/Plugin/绑定特效文件.txt",
                                "--esp",      "--yes"};
  Arguments json = withPlugin;
  json.push_back("--json");
  result = Run(json);
  // No --again was given, yet the run is not refused with status 6: the record says that the step
  // was left out.
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["dropEffectsOnly"], true);
  EXPECT_EQ(report["skippedSteps"], nlohmann::json::array());
  EXPECT_EQ(report["status"], "完成（只转换了光柱特效）");
  // The two lists are the only files changed; the scripts and the trigger file are not among them.
  EXPECT_EQ(report["changedFiles"],
            (nlohmann::json{Utf8FromPath(examples / "Envir" / "DropEffectList.txt").bytes(),
                            Utf8FromPath(examples / "Envir" / "DropItemEffectList.txt").bytes()}));
  EXPECT_EQ(ReadBytes(examples / "Envir" / "Npc_def" / "index.txt"), "<ItemShow:10030:a>\r\n")
      << "no index raised a second time";
  std::string withLists = larkspan::testing::DescribeTree(examples / "Envir");
  EXPECT_NE(withLists, converted);
  Arguments second = withPlugin;
  // Replaces the value after "--envir".
  second[1] = "examples/Envir2";
  result = Run(second);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  out = result.out;
  std::erase(out, '\r');
  // The time is that of the first conversion, known here through the copied record.
  EXPECT_TRUE(out.ends_with("The Envir directory was converted on " + startedAt +
                            " with offset 10000 without the light-pillar step: only that step "
                            "was converted now, and no index or label was raised again\n"
                            "Done: light-pillar effects in 2 files\n"))
      << result.out;

  // Now the tree is converted whole: a further run is refused as one.
  result = Run(withPlugin);
  // The same arguments that were accepted before are refused now that no step is missing.
  EXPECT_EQ(result.exitStatus, 6) << result.err;
  EXPECT_EQ(larkspan::testing::DescribeTree(examples / "Envir"), withLists);
}

#ifndef _WIN32
// A path in a message is worded by the front end: a GBK folder reads decoded, on the terminal
// and in the JSON summary, never as its raw bytes or as U+FFFD.
TEST_F(CliTest, AFailureShowsAGbkFolderDecodedOnceAlsoInJson) {
  const std::string folder = Gbk("备份");
  // QuestDiary alone makes the folder pass as an Envir directory. The run then fails for want of
  // the trigger file, with a message that holds the path.
  fs::create_directories(work / folder / "Envir" / "QuestDiary");
  ProgramResult result = Run({"--envir", folder + "/Envir", "--yes", "--json"});
  EXPECT_EQ(result.exitStatus, 1);
  const std::string error = nlohmann::json::parse(result.out)["error"].get<std::string>();
  for (const std::string& text : {error, result.err}) {
    EXPECT_NE(text.find("/备份/Envir/"), std::string::npos) << text;
    // The folder's raw GBK bytes must not appear in either text, and neither may the replacement
    // character that a failed decoding leaves.
    EXPECT_EQ(text.find(folder), std::string::npos) << text;
    EXPECT_EQ(text.find("\xef\xbf\xbd"), std::string::npos) << text;
  }
}
#endif

TEST_F(CliTest, AFailureSpeaksTheLanguageOfTheLocale) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows takes the user's interface language, which a test cannot set";
#else
  // Npc_def alone is enough to pass as an Envir directory, so the run gets as far as opening the
  // trigger file and fails there.
  fs::create_directories(work / "Envir" / "Npc_def");
  const char* saved = std::getenv("LC_ALL");
  const std::string savedValue = saved != nullptr ? saved : "";
  // Both Chinese locales get the same text, and the two others get English. The pattern ends at
  // the opening quote because the path after it differs from run to run.
  const std::pair<const char*, const char*> cases[] = {
      {"zh_CN.UTF-8", "无法打开文件 '"},
      {"zh_TW.UTF-8", "无法打开文件 '"},
      {"C.UTF-8", "cannot open file '"},
      {"en_GB.UTF-8", "cannot open file '"},
  };
  for (const auto& [locale, expected] : cases) {
    setenv("LC_ALL", locale, 1);
    // Each run fails alike; --again starts afresh after the one before.
    ProgramResult result = Run({"--envir", "Envir", "--yes", "--again"});
    // The checks in this loop do not end the test when they fail, so the locale is put back below
    // in any case.
    EXPECT_EQ(result.exitStatus, 1) << locale;
    EXPECT_NE(result.err.find(std::string("larkspan-cli: ") + expected), std::string::npos)
        << locale << ": " << result.err;
  }
  if (saved != nullptr) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
#endif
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
    // The same under a Chinese locale, where it differs (Wine runs in Chinese).
    std::string messageInChinese = message;
  };
  // The first four give a file, an empty path, a missing folder and a path that runs through a
  // file; none is a directory, and all four are told in the same way. The last one has a good
  // Envir directory but a folder in place of each plug-in file.
  const BadInput cases[] = {
      {{"--envir", "plain.txt"}, 3, "版本Envir目录不存在！"},
      {{"--envir", ""}, 3, "版本Envir目录不存在！"},
      {{"--envir", "Envir/missing"}, 3, "版本Envir目录不存在！"},
      {{"--envir", "plain.txt/Envir"}, 3, "版本Envir目录不存在！"},
      {{"--envir", "Envir", "--effects", "folder.txt", "--bindings", "folder.txt"},
       1,
       "folder.txt': not a regular file",
       "folder.txt'：不是普通文件"},
  };
  // Copied, as --yes is added to the arguments of a const table.
  for (BadInput c : cases) {
    c.arguments.push_back("--yes");
    ProgramResult result = Run(c.arguments);
    std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << shown << "\n" << result.err;
    EXPECT_TRUE(result.err.find(c.message) != std::string::npos ||
                result.err.find(c.messageInChinese) != std::string::npos)
        << shown << "\n"
        << result.err;
  }
  EXPECT_EQ(ReadBytes(work / "plain.txt"), "x");
  EXPECT_FALSE(fs::exists(work / "Envir" / "DropEffectList.txt"));
  EXPECT_EQ(ReadBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt"), "[@DropItem5]\n")
      << "a plug-in file that is a folder fails the run before anything changes";
}

TEST_F(CliTest, AFolderNamedLikeAScriptIsWalked) {
  WriteBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt", "");
  // The name ends in ".txt", but only regular files count as scripts. The folder must be entered,
  // not skipped or opened as a file.
  WriteBytes(work / "Envir" / "Npc_def" / "x.txt" / "inner.txt",
             "<ItemShow:1:a>\n");  // a folder named like a script
  ProgramResult walked = Run({"--envir", "Envir", "--yes"});
  EXPECT_EQ(walked.exitStatus, 0) << walked.err;
  EXPECT_EQ(ReadBytes(work / "Envir" / "Npc_def" / "x.txt" / "inner.txt"),
            "<ItemShow:10001:a>\r\n");
}

TEST_F(CliTest, ADanglingLinkNamedLikeAScriptIsSkippedAndNamedInTheLog) {
  if (std::string why = larkspan::testing::WhyNoSymbolicLinks(work.path()); !why.empty())
    GTEST_SKIP() << why;
  WriteBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt", "");
  fs::create_directories(work / "Envir" / "QuestDiary");
  // The target does not exist. The name looks like a script's, but there is no regular file behind
  // it, so the run leaves it alone and still ends with 0.
  fs::create_symlink(work / "nowhere.txt", work / "Envir" / "QuestDiary" / "dangling.txt");
  ProgramResult skipped = Run({"--envir", "Envir", "--yes", "--json"});
  EXPECT_EQ(skipped.exitStatus, 0) << skipped.err;
  auto report = nlohmann::json::parse(skipped.out);
  ASSERT_TRUE(report["logPath"].is_string());
  // The log is written in the ANSI encoding, so the Chinese label is given as its bytes; a literal
  // in this source would be UTF-8.
  EXPECT_NE(ReadBytes(report["logPath"].get<std::string>())
                .find("\xCC\xF8\xB9\xFD\xA3\xBA" +  // 跳过：
                      (work / "Envir" / "QuestDiary" / "dangling.txt").string() +
                      " (not a regular file)\r\n"),
            std::string::npos)
      << "a link that leads nowhere is named in the log";
}

TEST_F(CliTest, PathsWithSpacesAndChineseCharactersWork) {
  fs::path envir = work / u8"我的 服务器" / "Envir";
  WriteBytes(envir / "Market_Def" / "QFunction-0.txt", Gbk("[@DropItem5]\n"));
  // The same directory with and without a trailing separator. The report must end with exactly one
  // in both cases.
  for (std::string given : {Utf8FromPath(envir).bytes(), Utf8FromPath(envir).bytes() + "/"}) {
    ProgramResult result = Run({"--envir", given, "--yes", "--offset", "7", "--json", "--again"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    auto report = nlohmann::json::parse(result.out);
    EXPECT_EQ(report["envirDir"],
              Utf8FromPath(envir).bytes() + char(fs::path::preferred_separator));
  }
  // Both rounds raised the label by 7: 5 + 7 + 7 = 19. The second one needed --again.
  EXPECT_EQ(ReadBytes(envir / "Market_Def" / "QFunction-0.txt"), "[@DropItem19]\r\n");
}

// Run by a user who may replace another user's files but not give them away: the log names
// what the new files could not keep.
TEST_F(CliTest, WhatARewrittenFileCannotKeepIsNamedInTheLog) {
#ifdef _WIN32
  GTEST_SKIP() << "owners and POSIX permissions are not carried over on Windows; ReplaceFileW "
                  "keeps the ACL";
#else
  // Root is needed twice: to give the files to another user, and to start the program as a third
  // one.
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  const fs::path script = work / "Envir" / "Npc_def" / "a.txt";
  WriteBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt", "[@DropItem5]\n");
  WriteBytes(script, "<ItemShow:1:a>\n");
  for (const fs::path& folder :
       {work.path(), work / "Envir", work / "Envir" / "Market_Def", work / "Envir" / "Npc_def"}) {
    // The run needs write access to these folders to put new files in place of the old ones, and
    // to `work` to create its log there.
    fs::permissions(folder, fs::perms::all);
  }
  for (const fs::path& file : {work / "Envir" / "Market_Def" / "QFunction-0.txt", script}) {
    // User 1234 is neither root nor the user 65534 that runs the program, so the new files cannot
    // be given back to their owner. The mode set below lets that user read and write them anyway.
    ASSERT_EQ(chown(file.c_str(), 1234, 1234), 0);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read |
                              fs::perms::others_write);
  }
  ProgramResult result =
      larkspan::testing::RunProgram("setpriv",
                                    {"--reuid=65534", "--regid=65534", "--clear-groups",
                                     LARKSPAN_CLI_PATH, "--envir", "Envir", "--yes", "--json"},
                                    work.path(), "");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  auto report = nlohmann::json::parse(result.out);
  const std::string log = ReadBytes(report["logPath"].get<std::string>());
  const std::string notice = "\xD7\xA2\xD2\xE2\xA3\xBA";  // 注意：
  for (const fs::path& file : {work / "Envir" / "Market_Def" / "QFunction-0.txt", script}) {
    // One notice per file, for the trigger file and the script alike, with what was lost and the
    // system's reason. The run still counts as a success.
    EXPECT_NE(log.find(notice + file.string() +
                       " (not kept: owner and group: Operation not permitted)\r\n"),
              std::string::npos)
        << log;
  }
  EXPECT_EQ(ReadBytes(script), "<ItemShow:10001:a>\r\n");
  EXPECT_EQ(fs::status(script).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::group_write |
                                                  fs::perms::others_read | fs::perms::others_write)
      << "the mode is kept where the owner is not";
#endif
}

TEST_F(CliTest, JsonIsOneObjectAlsoOnBadUsage) {
  struct Usage {
    Arguments arguments;
    std::string message;
  };
  const Usage cases[] = {
      {{"--json"}, "--envir is required"},
      {{"--envir", "Envir", "--offset", "2000000", "--json"}, "--offset"},
      {{"--json", "--envir", "Envir", "--unknown"}, "unknown"},
  };
  // There is no Envir folder here either, so the usage errors are found before the directory is
  // looked at.
  for (const Usage& c : cases) {
    ProgramResult result = Run(c.arguments);
    std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(result.exitStatus, 2) << shown;
    // parse throws on text before or after the object, so a usage message printed to standard
    // output would fail the test.
    auto report = nlohmann::json::parse(result.out);  // the whole output is one object
    EXPECT_EQ(report["result"], "usage") << shown;
    EXPECT_NE(report["error"].get<std::string>().find(c.message), std::string::npos)
        << report.dump();
  }
}

#ifndef _WIN32
// Quotes a text for the POSIX shell. Nothing is special between single quotes but the quote
// itself, so each one closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
#endif

TEST_F(CliTest, AReportThatCannotBeWrittenGivesAFailingStatus) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/full and a POSIX shell's pipes";
#else
  WriteBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt", "[@DropItem5]\n");
  const std::string program = Quoted(LARKSPAN_CLI_PATH);
  // Each with the system's reason, as the failed write told it.
  const std::pair<std::string, std::string> outputs[] = {
      {">/dev/full", "no space left"},
      {">&-", "the output is closed"},
      {"| true", "the program reading the output has closed it"}};
  for (const auto& [output, reason] : outputs) {
    for (const char* json : {"", " --json"}) {
      // The same tree is converted in all six rounds, hence --again. LC_ALL=C gives the reasons in
      // English, and standard error goes to a file of its own because standard output is the part
      // that fails.
      const std::string run =
          "LC_ALL=C " + program + " --envir Envir --yes --again" + json + " 2>told";
      std::string command =
          "cd " + Quoted(work.path().string()) + " && " + run + " " + output + "; echo $? >status";
      if (output == "| true") {
        // The pause gives `true` time to exit, so that the run writes to a pipe nobody reads;
        // without it the write could succeed first. The status is saved inside the braces, as the
        // pipeline's own status is that of `true`.
        command = "cd " + Quoted(work.path().string()) + " && { sleep 0.2; " + run +
                  "; echo $? >status; } | true";
      }
      // The program's own status is the one the command writes to "status".
      [[maybe_unused]] const int shell = std::system(command.c_str());
      // The file holds what echo wrote, so the status of a success would be "0" with a line break.
      EXPECT_NE(ReadBytes(work / "status"), "0\n") << output << json;
      EXPECT_NE(ReadBytes(work / "told").find(reason), std::string::npos)
          << output << json << ": " << ReadBytes(work / "told");
    }
  }
#endif
}

}  // namespace
