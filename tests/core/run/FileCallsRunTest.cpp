// Whole runs through a file layer that fails or races. Whatever call fails, and whatever is
// swapped in between two calls, each file of the tree is whole (as it was, or converted) and
// nothing beside the tree changes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/FileCalls.h"
#include "core/run/ConversionRun.h"
#include "support/RecordingHost.h"
#include "support/ScriptedFileCalls.h"
#include "support/SmallEnvir.h"
#include "support/SystemFacts.h"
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

using ScriptedCalls = testing::ScriptedFileCalls;

// Keeps a tree to convert and a canary folder side by side in one temporary folder. MakeTrees must
// come before each Run; afterwards the tree is compared with what is allowed, and the canary with
// canaryBefore.
class FileCallsRunTest : public ::testing::Test {
 protected:
  FileCallsRunTest() : inWork(work.path()) {
    inputs.envirPath = envir;
    inputs.effectFile = work / "plugin" / "effects.txt";
    inputs.bindingFile = work / "plugin" / "bindings.txt";
    inputs.toolVersion = "1.0";
  }

  // A fresh tree, and beside it a canary folder that a conversion would change if it reached it.
  void MakeTrees() {
    // The last pass may have left a planted link, a .moved folder or an unfinished record, which
    // would alter the next run. remove_all deletes a link itself and does not follow it, so it
    // cannot reach the canary through one.
    fs::remove_all(envir);
    fs::remove_all(canary);
    testing::WriteSmallEnvir(envir, work / "plugin");
    // The names match files that the run opens in the tree, so a run led here through a link finds
    // something to read or overwrite. SECRET gives the contents away if they are copied into the
    // tree.
    WriteBytes(canary / "a.txt", "<ItemShow:1:SECRET>\r\n");
    WriteBytes(canary / "run-record", "not the tool's\n");
    WriteBytes(canary / "lock", "not the tool's\n");
    canaryBefore = FilesBelow(canary);
  }

  // New results, host and writer each time, so only the disk carries over from one run to the
  // next. With the clock fixed, what a run writes does not depend on when it runs, and contents
  // from different runs can be compared.
  RunResult Run(core::FileCalls& calls) {
    RunResults state;
    RecordingHost host;
    DiskWriter disk;
    return PerformConversionRun(inputs, state, host, disk, nullptr, calls,
                                [] { return std::time_t{1781500000}; });
  }

  // Has to be declared first: inWork, envir and canary are built from it, and members are made in
  // this order and destroyed in reverse.
  TempDir work;
  testing::WorkingDirectory inWork;
  const fs::path envir = work / "Envir";
  const fs::path canary = work / "canary";
  RunInputs inputs;
  FileTree canaryBefore;
};

// The files of the tree below `root`, without the record's folder and the leftovers of a
// rewrite (which the next run removes or finishes, and which Windows does not let another
// process read while the run writes them).
FileTree ConvertedFiles(const fs::path& root) {
  FileTree files;
  // The iterator does not follow folder links by default, so a folder swapped for a link to the
  // canary is not walked and the canary's files are not taken for files of the tree.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    // The prefix takes in both the folder .larkspan and leftovers such as
    // .larkspan-0123456789abcdef.tmp. `continue` alone would still let the iterator descend into
    // the folder.
    if (name.starts_with(".larkspan")) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    // A link planted by a race is no file of the tree.
    if (!it->is_symlink() && it->is_regular_file()) {
      files[it->path().lexically_relative(root)] = ReadBytes(it->path());
    }
  }
  return files;
}

// Each call of a whole run is made to fail in turn: the run fails or finishes, and never
// leaves a file of the tree other than it was at some point of a run that did not fail, nor a
// change beside it.
TEST_F(FileCallsRunTest, AnyCallThatFailsLeavesEveryFileWhole) {
  MakeTrees();
  std::map<fs::path, std::set<std::string>> wholeStates;
  auto noteStates = [&] {
    for (const auto& [relative, bytes] : ConvertedFiles(envir)) wholeStates[relative].insert(bytes);
  };
  noteStates();
  ScriptedCalls counting;
  int calls = 0;
  counting.before = [&](std::string_view, const fs::path&) {
    ++calls;
    noteStates();
    return std::error_code();
  };
  const RunResult clean = Run(counting);
  ASSERT_EQ(clean.outcome, RunOutcome::Complete) << clean.error.bytes();
  noteStates();
  ASSERT_GT(calls, 50);

  for (int failing = 1; failing <= calls; ++failing) {
    MakeTrees();
    ScriptedCalls faulty;
    faulty.FailNth(failing, std::make_error_code(std::errc::io_error));
    const RunResult result = Run(faulty);
    SCOPED_TRACE("call " + std::to_string(failing) + " (" + faulty.failedCall() + ") failed");
    // A failing first look at the Envir directory finds none: the run stops before it began.
    EXPECT_TRUE(result.outcome == RunOutcome::Complete || result.outcome == RunOutcome::Failed ||
                (result.outcome == RunOutcome::Stopped && failing == 1));
    for (const auto& [relative, bytes] : ConvertedFiles(envir)) {
      EXPECT_EQ(wholeStates[relative].count(bytes), 1u) << relative << " holds " << bytes;
    }
    EXPECT_EQ(FilesBelow(canary), canaryBefore);
  }
}

// Another process swaps a folder of the tree, or the record's files, for a link out of it
// between two calls of the run: nothing beside the tree changes.
TEST_F(FileCallsRunTest, ALinkSwappedInBetweenTwoCallsLeadsNowhereOutside) {
  if (std::string why = testing::WhyNoSymbolicLinks(work.path()); !why.empty()) {
    GTEST_SKIP() << why;
  }
  auto swapFolder = [&](const fs::path& folder, const fs::path& outside) {
    fs::rename(folder, folder.string() + ".moved");
    fs::create_directory_symlink(outside, folder);
  };
  auto swapFile = [&](const fs::path& file, const fs::path& outside) {
    fs::remove(file);
    fs::create_symlink(outside, file);
  };
  // For one call only: the file is back at the next call, as a process swapping the two
  // names back and forth would have it.
  auto swapFileForOneCall = [&](const fs::path& file, const fs::path& outside) {
    fs::rename(file, file.string() + ".kept");
    fs::create_symlink(outside, file);
  };
  auto swapBack = [&](const fs::path& file) {
    fs::remove(file);
    fs::rename(file.string() + ".kept", file);
  };
  struct Race {
    const char* call;
    const char* name;  // the name the call is given
    std::function<void()> swap;
    std::function<void()> back = {};  // at the next call
  };
  std::vector<Race> races = {
      {"OpenFolder", "Npc_def", [&] { swapFolder(envir / "Npc_def", canary); }},
      {"CarryOverKnownOwnership", "a.txt", [&] { swapFolder(envir / "Npc_def", canary); }},
      {"ReplaceAt", "a.txt", [&] { swapFolder(envir / "Npc_def", canary); }},
      {"CreateFolderAt", ".larkspan",
       [&] { fs::create_directory_symlink(canary, envir / ".larkspan"); }},
      {"OpenSharedAt", "lock", [&] { swapFile(envir / ".larkspan" / "lock", canary / "lock"); }},
      {"ReplaceAt", "run-record",
       [&] { swapFile(envir / ".larkspan" / "run-record", canary / "run-record"); }},
      {"OpenToContinueAt", "run-record",
       [&] { swapFile(envir / ".larkspan" / "run-record", canary / "run-record"); }},
      {"OpenFolder", ".larkspan", [&] { swapFolder(envir / ".larkspan", canary); }},
      {"OpenForReadingAt", "a.txt",
       [&] { swapFileForOneCall(envir / "Npc_def" / "a.txt", canary / "a.txt"); },
       [&] { swapBack(envir / "Npc_def" / "a.txt"); }},
      {"OpenForReadingAt", "EffectImageList.txt",
       [&] { swapFileForOneCall(envir / "EffectImageList.txt", canary / "a.txt"); },
       [&] { swapBack(envir / "EffectImageList.txt"); }},
  };
#ifndef _WIN32
  // A script read in a folder the walk holds, asked what it is only once read.
  races.push_back({"OpenToReadAt", "a.txt",
                   [&] { swapFileForOneCall(envir / "Npc_def" / "a.txt", canary / "a.txt"); },
                   [&] { swapBack(envir / "Npc_def" / "a.txt"); }});
#endif
  for (const Race& race : races) {
    SCOPED_TRACE(std::string(race.call) + " " + race.name);
    MakeTrees();
    ScriptedCalls racing;
    bool swapped = false;
    bool swappedBack = false;
    racing.before = [&](std::string_view call, const fs::path& name) {
      if (swapped && !swappedBack && race.back) {
        swappedBack = true;
        race.back();
      }
      const fs::path last = name.has_filename() ? name.filename() : name.parent_path().filename();
      if (!swapped && call == race.call && last == race.name) {
        swapped = true;
        race.swap();
      }
      return std::error_code();
    };
    Run(racing);
    EXPECT_TRUE(swapped) << "the run never made that call";
    EXPECT_EQ(FilesBelow(canary), canaryBefore);
    for (const auto& [relative, bytes] : ConvertedFiles(envir)) {
      EXPECT_EQ(bytes.find("SECRET"), std::string::npos)
          << relative << " took a file's contents from outside";
    }
  }
}

}  // namespace
}  // namespace larkspan::core
