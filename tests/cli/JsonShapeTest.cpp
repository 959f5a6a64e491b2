// Every exit's JSON object holds the keys that the README's table lists for it, and no other.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "DocumentedJson.h"
#include "support/RunProgram.h"
#include "support/SystemFacts.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using larkspan::testing::DocumentedShape;
using larkspan::testing::DocumentedShapes;
using larkspan::testing::KeysOf;
using larkspan::testing::ProgramResult;
using larkspan::testing::TempDir;
using larkspan::testing::WriteBytes;
using Arguments = std::vector<std::string>;

// Compares the JSON object printed at each kind of exit with the README's table, so that the
// documentation and the program cannot drift apart. SetUp reads the table and asks the program for
// its version, and ExpectShape then checks one finished run against one row. The calls in a test
// share one work folder and depend on their order, since each run meets the tree that the one
// before it left.
class JsonShapeTest : public ::testing::Test {
 protected:
  // Without an answer the program gets empty input, which is how the run without --yes ends as
  // declined.
  ProgramResult Run(Arguments arguments, const std::string& answer = "") {
    return larkspan::testing::RunProgram(
        LARKSPAN_CLI_PATH, larkspan::testing::WithoutDefaultBackup(arguments), work.path(), answer);
  }

  // Checks the object that `arguments` print against the README's row `documented`.
  void ExpectShape(const std::string& documented, const std::string& expectedResult,
                   const ProgramResult& ran) {
    // Adds the row, the expected result and all output to any failure below, since the checks are
    // shared by many calls.
    SCOPED_TRACE(documented + " " + expectedResult + "\n" + ran.out + ran.err);
    const auto row = shapes.find(documented);
    // Leaves before row is dereferenced. An ASSERT ends only this method, so the calling test goes
    // on with its next exit.
    ASSERT_NE(row, shapes.end());
    const nlohmann::json report = nlohmann::json::parse(ran.out);
    // Set equality fails both for a documented key that is missing and for a printed key that the
    // README does not list.
    EXPECT_EQ(KeysOf(report), row->second.keys);
    EXPECT_EQ(report["result"], expectedResult);
    EXPECT_TRUE(row->second.results.contains(expectedResult));
    EXPECT_EQ(report["schema"], 1);
    EXPECT_EQ(report["version"], version);
    // The error is null exactly when the exit status is 0. Otherwise it has to be a text with
    // something in it.
    if (ran.exitStatus == 0) {
      EXPECT_TRUE(report["error"].is_null());
    } else {
      ASSERT_TRUE(report["error"].is_string());
      EXPECT_FALSE(report["error"].get<std::string>().empty());
    }
  }

  void SetUp() override {
    shapes = DocumentedShapes();
    // A failed ASSERT in SetUp keeps the test's body from running, so a moved or renamed table
    // gives this one message. A new row in the table needs a new count here.
    ASSERT_EQ(shapes.size(), 5u) << "the README's table of JSON keys was not found";
    const ProgramResult asked = Run({"--version"});
    // Takes what follows the first space and strips the line break: "larkspan-cli 0\r\n" gives
    // "0".
    version = asked.out.substr(asked.out.find(' ') + 1);
    version.erase(version.find_last_not_of("\r\n") + 1);
  }

  fs::path CopyOfExamples() {
    fs::copy(LARKSPAN_EXAMPLES_DIR, work / "examples", fs::copy_options::recursive);
    return work / "examples";
  }

  TempDir work;
  std::map<std::string, DocumentedShape> shapes;
  std::string version;
};

TEST_F(JsonShapeTest, EveryRunExitHasTheDocumentedKeys) {
  CopyOfExamples();
  const Arguments plugin = {"--effects", "examples/Plugin/特效ID文件.txt", "--bindings",
                            "examples/Plugin/绑定特效文件.txt"};
  // The lambda takes its arguments by value and appends to that copy, so plugin stays the same for
  // each call.
  auto with = [&plugin](Arguments arguments) {
    arguments.insert(arguments.end(), plugin.begin(), plugin.end());
    arguments.push_back("--json");
    return arguments;
  };
  const std::string run = "a run or a preview";
  // The order matters: the declined run and the preview leave the tree as it was, so the first
  // --yes can complete, and the second is refused because the tree is then converted.
  ExpectShape(run, "declined", Run(with({"--envir", "examples/Envir"})));
  ExpectShape(run, "complete", Run(with({"--envir", "examples/Envir", "--dry-run"})));
  ExpectShape(run, "complete", Run(with({"--envir", "examples/Envir", "--yes"})));
  ExpectShape(run, "refused", Run(with({"--envir", "examples/Envir", "--yes"})));
  ExpectShape(run, "stopped", Run(with({"--envir", "nowhere", "--yes"})));
  // A folder that exists but has no trigger file in Market_Def ends as failed, whereas the missing
  // folder above ends as stopped.
  fs::create_directories(work / "NoTrigger" / "Market_Def");
  ExpectShape(run, "failed", Run(with({"--envir", "NoTrigger", "--yes"})));
  ExpectShape("bad usage", "usage", Run({"--json", "--envir", "x", "--unknown"}));
  ExpectShape("bad usage", "usage", Run({"--json", "--envir", "x", "--color", "sometimes"}));
  ExpectShape("bad usage", "usage", Run({"--json=true", "--envir", "x", "--unknown"}));
  ExpectShape("`--help`", "help", Run({"--help", "--json"}));
  ExpectShape("`--version`", "version", Run({"-V", "--json"}));
}

TEST_F(JsonShapeTest, EveryRestoreExitHasTheDocumentedKeys) {
  const fs::path examples = CopyOfExamples();
  // Gives the restores below a backup and a converted tree to work on.
  ASSERT_EQ(Run({"--envir", "examples/Envir", "--yes", "--backup", "kept"}).exitStatus, 0);
  const std::string restore = "a restore";
  ExpectShape(restore, "failed",
              Run({"--restore", "nothing-here", "--envir", "examples/Envir", "--json"}));
  // Changes a file after the run, so that the restore from "kept" is refused first and goes
  // through only with --force.
  WriteBytes(examples / "Envir" / "EffectImageList.txt", "edited after the run\r\n");
  const ProgramResult refused = Run({"--restore", "kept", "--envir", "examples/Envir", "--json"});
  ExpectShape(restore, "refused", refused);
  EXPECT_EQ(nlohmann::json::parse(refused.out)["changedAfterRun"],
            nlohmann::json::array({"EffectImageList.txt"}));
  const ProgramResult restored =
      Run({"--restore", "kept", "--envir", "examples/Envir", "--force", "--json"});
  ExpectShape(restore, "restored", restored);
  const nlohmann::json report = nlohmann::json::parse(restored.out);
  EXPECT_TRUE(report["restoredFiles"].size() > 0 && report["status"].is_string()) << report;
}

}  // namespace
