#include "core/files/FolderWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/ScriptedFileCalls.h"
#include "support/SystemFacts.h"
#include "support/TempDir.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteBytes;

// Where on the stack each file is handed over.
class StackDepthRecorder : public FolderWalkVisitor {
 public:
  void OnFile(const fs::path& path, const fs::path&, const WalkedEntry&,
              const WalkedFolder&) override {
    volatile char probe = 0;
    addresses[path.filename().string()] = reinterpret_cast<std::uintptr_t>(&probe);
  }
  void OnFolderAbove(const fs::path&) override {}
  void OnLinkOutside(const fs::path&) override {}
  std::map<std::string, std::uintptr_t> addresses;
};

// Trees tens of thousands of levels deep can be made (by relative opens on POSIX systems, and
// within Windows' 32,767-character paths): a walk that took a call per level ran out of stack
// there and crashed the program.
TEST(FolderWalk, TakesNoMoreStackForADeeperFolder) {
  constexpr int kLevels = 40;
  TempDir dir;
  fs::path bottom = dir.path();
  for (int level = 0; level < kLevels; ++level) bottom /= "d";
  WriteBytes(bottom / "bottom.txt", "");
  WriteBytes(dir / "top.txt", "");
  StackDepthRecorder recorder;
  FolderWalk().Walk(dir.path(), recorder);
  ASSERT_EQ(recorder.addresses.size(), 2u);
  const std::uintptr_t top = recorder.addresses["top.txt"];
  const std::uintptr_t deep = recorder.addresses["bottom.txt"];
  const std::uintptr_t grown = top > deep ? top - deep : deep - top;
  EXPECT_LT(grown, 256u) << "the stack grew by " << grown << " bytes over " << kLevels << " levels";
}

// The paths a walk hands over, in order; a folder above is marked with a leading "^".
class PathRecorder : public FolderWalkVisitor {
 public:
  void OnFile(const fs::path& path, const fs::path& name, const WalkedEntry&,
              const WalkedFolder&) override {
    EXPECT_EQ(path.filename(), name);
    paths.push_back(path);
  }
  void OnFolderAbove(const fs::path& path) override { paths.push_back("^" + path.string()); }
  void OnLinkOutside(const fs::path& path) override { paths.push_back("!" + path.string()); }
  std::vector<fs::path> paths;
};

// `top` and the chain of `levels` folders named "d" below it: element i is i levels down.
std::vector<fs::path> Chain(const fs::path& top, int levels) {
  std::vector<fs::path> chain{top};
  for (int level = 0; level < levels; ++level) chain.push_back(chain.back() / "d");
  fs::create_directories(chain.back());
  return chain;
}

class FolderWalkTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// Folders deeper than those kept open are closed while their subfolders are walked and opened
// again for the entries after them; each entry is named by its own folder's path.
TEST_F(FolderWalkTest, EntriesAroundADeepSubfolderComeDepthFirstUnderTheirOwnPaths) {
  for (int levels : {1, 63, 64, 65, 66, 100}) {
    const fs::path top = dir / std::to_string(levels);
    const std::vector<fs::path> chain = Chain(top, levels);
    std::vector<fs::path> expected;
    for (const fs::path& folder : chain) {
      WriteBytes(folder / "a.txt", "");
      WriteBytes(folder / "z.txt", "");
      expected.push_back(folder / "a.txt");
    }
    for (auto folder = chain.rbegin(); folder != chain.rend(); ++folder) {
      expected.push_back(*folder / "z.txt");
    }
    PathRecorder recorder;
    FolderWalk().Walk(top, recorder);
    EXPECT_EQ(recorder.paths, expected) << levels << " levels";
  }
}

// A walk that fails names the folder it could not go on with, not a deeper one of the branch.
TEST_F(FolderWalkTest, AFolderThatCannotBeListedOrReopenedIsNamedInTheError) {
  struct Case {
    const char* what;
    int trigger;  // the level whose listing sets off `act`
    std::function<std::string(const fs::path& victim)> act;
    std::string reason;  // empty: the system's own
  };
  // Only the listing's failure on Windows: a Windows folder is held by its path, not opened,
  // so a folder moved away above the branch is found by the next listing below it, which
  // names its own path.
  const Case cases[] = {
      {"cannot be listed", 70, [](const fs::path&) { return std::string("injected"); }, "injected"},
#ifndef _WIN32
      {"replaced while its subfolders are walked", 75,
       [](const fs::path& victim) {
         fs::rename(victim, victim.parent_path() / "moved");
         fs::create_directory(victim);
         return std::string();
       },
       "it was replaced during the run"},
      {"gone while its subfolders are walked", 75,
       [](const fs::path& victim) {
         fs::rename(victim, victim.parent_path() / "moved");
         return std::string();
       },
       ""},
#endif
  };
  int run = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const fs::path top = dir / std::to_string(++run);
    const std::vector<fs::path> chain = Chain(top, 80);
    // Only the victim has an entry after its subfolder, so only it is opened again.
    const fs::path& victim = chain[70];
    WriteBytes(victim / "z.txt", "");
    bool acted = false;
    testing::ScriptedFileCalls calls;
    calls.before = [&](std::string_view call, const fs::path& path) {
      if (call != "ListFolder" || acted || path != chain[test.trigger]) return std::error_code();
      acted = true;
      const std::string reason = test.act(victim);
      return reason.empty() ? std::error_code() : testing::InjectedError(reason);
    };
    PathRecorder recorder;
    try {
      FolderWalk().Walk(RootedTree(dir.path(), calls), top, recorder);
      ADD_FAILURE() << "the walk went on";
    } catch (const FileError& error) {
      EXPECT_EQ(error.path(), victim);
      if (test.reason.empty()) {
        EXPECT_FALSE(error.reasonText().empty());
      } else {
        EXPECT_EQ(error.reasonText(), test.reason);
      }
    }
    EXPECT_TRUE(acted);
    EXPECT_EQ(recorder.paths, std::vector<fs::path>());
  }
}

#ifdef __linux__
std::size_t OpenDescriptors() {
  const auto entries = fs::directory_iterator("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(fs::begin(entries), fs::end(entries)));
}

// However deep the tree, the walk keeps 64 folders of its branch open, and the one it lists.
TEST_F(FolderWalkTest, KeepsABoundedNumberOfFoldersOpen) {
  const std::vector<fs::path> chain = Chain(dir / "top", 100);
  for (const fs::path& folder : chain) WriteBytes(folder / "z.txt", "");
  std::size_t most = 0;
  int listed = 0;
  testing::ScriptedFileCalls calls;
  calls.before = [&](std::string_view call, const fs::path&) {
    if (call == "ListFolder") {
      ++listed;
      most = std::max(most, OpenDescriptors());
    }
    return std::error_code();
  };
  const RootedTree tree(dir.path(), calls);
  const std::size_t before = OpenDescriptors();
  PathRecorder recorder;
  FolderWalk().Walk(tree, chain.front(), recorder);
  EXPECT_EQ(listed, 101);
  EXPECT_EQ(recorder.paths.size(), 101u);
  EXPECT_LE(most - before, 64u + 1u);
}
#endif

// A walk confined to a tree enters a folder link and hands over a file link only where they
// lead inside it; the others are named, once, and not followed.
TEST_F(FolderWalkTest, AConfinedWalkFollowsNoLinkOutOfItsTree) {
  if (std::string why = testing::WhyNoSymbolicLinks(dir.path()); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const fs::path envir = dir / "envir";
  WriteBytes(dir / "outside" / "o.txt", "");
  WriteBytes(envir / "scripts" / "a.txt", "");
  WriteBytes(envir / "other" / "b.txt", "");
  fs::create_directory_symlink(dir / "outside", envir / "scripts" / "out");
  fs::create_symlink(dir / "outside" / "o.txt", envir / "scripts" / "o.txt");
  fs::create_directory_symlink("../other", envir / "scripts" / "side");
  fs::create_symlink("../other/b.txt", envir / "scripts" / "b.txt");
  const RootedTree tree(envir, NativeFileCalls());
  PathRecorder recorder;
  FolderWalk walk;
  walk.Walk(tree, envir / "scripts", recorder);
  walk.Walk(tree, envir / "scripts" / "out", recorder);
  EXPECT_EQ(recorder.paths, (std::vector<fs::path>{
                                envir / "scripts" / "a.txt",
                                envir / "scripts" / "b.txt",
                                "!" + (envir / "scripts" / "o.txt").string(),
                                "!" + (envir / "scripts" / "out").string(),
                                envir / "scripts" / "side" / "b.txt",
                                "!" + (envir / "scripts" / "out").string(),
                            }));
}

// The listing named a folder, but a link out of the tree stands under its name by the time it
// is opened: what it leads to is not walked.
TEST_F(FolderWalkTest, AFolderSwappedForALinkOutAfterTheListingIsNotWalked) {
  if (std::string why = testing::WhyNoSymbolicLinks(dir.path()); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const fs::path envir = dir / "envir";
  WriteBytes(dir / "outside" / "o.txt", "");
  WriteBytes(envir / "scripts" / "sub" / "a.txt", "");
  testing::ScriptedFileCalls calls;
  calls.before = [&](std::string_view call, const fs::path& path) {
    if (call == "OpenFolderAt" && path == envir / "scripts" / "sub") {
      fs::rename(path, envir / "moved");
      fs::create_directory_symlink(dir / "outside", path);
    }
    return std::error_code();
  };
  const RootedTree tree(envir, calls);
  PathRecorder recorder;
  FolderWalk().Walk(tree, envir / "scripts", recorder);
  EXPECT_EQ(recorder.paths, (std::vector<fs::path>{"!" + (envir / "scripts" / "sub").string()}));
}

}  // namespace
}  // namespace larkspan::core
