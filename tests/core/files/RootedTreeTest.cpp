/*
 * Builds a real folder tree with a second folder beside it and checks that file work through a
 * RootedTree stays inside the tree. Symbolic links, hard links and planted leftovers are set up as
 * ways out with std::filesystem directly, and the tree's calls are then run against them. The
 * tests of writing calls also read `outside` back to see that its bytes are unchanged. Where the
 * system cannot make symbolic links, the steps that need them are skipped.
 */
#include "core/files/RootedTree.h"

#include <gtest/gtest.h>

#include "core/files/FileSystem.h"
#include "support/SystemFacts.h"
#include "support/TempDir.h"

#ifdef _WIN32
#undef ReplaceFile  // windows.h's macro for ReplaceFileA or ReplaceFileW
#endif

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// A tree `envir` and, beside it, a folder `outside` that nothing done in the tree may touch.
class RootedTreeTest : public ::testing::Test {
 protected:
  RootedTreeTest() {
    fs::create_directories(envir / "sub");
    WriteBytes(outside / "file.txt", "outside");
    WriteBytes(envir / "sub" / "inside.txt", "inside");
  }

  platform::Folder Open(const fs::path& folder) {
    platform::Folder opened;
    EXPECT_FALSE(platform::OpenFolder(folder, opened)) << folder;
    return opened;
  }

  // Declared first: members are initialised in this order, and both paths below are built from it.
  TempDir dir;
  const fs::path envir = dir / "envir";
  const fs::path outside = dir / "outside";
};

TEST_F(RootedTreeTest, HoldsItsFoldersByTheirPlaceOnDiskNotTheirSpelling) {
  if (std::string why = testing::WhyNoSymbolicLinks(dir.path()); !why.empty()) GTEST_SKIP() << why;
  fs::create_directory_symlink(envir / "sub", envir / "inner");
  fs::create_directory_symlink(outside, envir / "out");
  // A relative link is resolved from the folder that holds it: two steps up from `envir/sub`, then
  // down into `outside`.
  fs::create_directory_symlink("../../outside", envir / "sub" / "up");
  const RootedTree tree(envir, NativeFileCalls());
  // `envir/out` is spelled inside the tree but opens `outside`, so it is not held; `envir/sub/..`
  // opens the root itself and is. `envir/inner/up` passes two links, `inner` to `sub` and `up` to
  // `outside`.
  const std::pair<fs::path, bool> cases[] = {
      {envir, true},
      {envir / "sub", true},
      {envir / "inner", true},
      {envir / "sub" / "..", true},
      {dir.path(), false},
      {outside, false},
      {envir / "out", false},
      {envir / "sub" / "up", false},
      {envir / "inner" / "up", false},
  };
  for (const auto& [folder, held] : cases) EXPECT_EQ(tree.Holds(Open(folder)), held) << folder;
}

TEST_F(RootedTreeTest, ALinkThatLeadsOutIsNeverWrittenThrough) {
  if (std::string why = testing::WhyNoSymbolicLinks(dir.path()); !why.empty()) GTEST_SKIP() << why;
  fs::create_symlink(outside / "file.txt", envir / "link.txt");
  fs::create_symlink("sub/inside.txt", envir / "inner.txt");
  fs::create_directory_symlink(outside, envir / "out");
  const RootedTree tree(envir, NativeFileCalls());
  EXPECT_TRUE(tree.LeadsOutside(envir / "link.txt"));
  EXPECT_TRUE(tree.LeadsOutside(envir / "out" / "file.txt"));
  // `new.txt` does not exist, so the answer must come from the link above it; `missing.txt` below
  // has no link on its way and stays inside.
  EXPECT_TRUE(tree.LeadsOutside(envir / "out" / "new.txt"));
  EXPECT_FALSE(tree.LeadsOutside(envir / "inner.txt"));
  EXPECT_FALSE(tree.LeadsOutside(envir / "missing.txt"));

  for (const fs::path& path : {envir / "link.txt", envir / "out" / "file.txt"}) {
    // Caught by hand because the reason and the path are checked too; the path is the one asked
    // for, not the link's target.
    try {
      ReplaceFile(tree, path, "written");
      ADD_FAILURE() << path << " was written";
    } catch (const FileError& error) {
      EXPECT_TRUE(error.Because(kLeadsOutsideTree));
      EXPECT_EQ(error.path(), path);
    }
  }
  EXPECT_THROW(RemoveFile(tree, envir / "out" / "file.txt"), FileError);
  EXPECT_THROW(CreateDirectories(tree, envir / "out" / "made"), FileError);
  EXPECT_EQ(ReadBytes(outside / "file.txt"), "outside");
  EXPECT_FALSE(fs::exists(outside / "made"));

  // The write must land in the link's target. Replacing the link itself would leave
  // `sub/inside.txt` with its old bytes and turn `inner.txt` into a plain file.
  ReplaceFile(tree, envir / "inner.txt", "written");
  EXPECT_EQ(ReadBytes(envir / "sub" / "inside.txt"), "written") << "a link inside is followed";
  EXPECT_TRUE(fs::is_symlink(envir / "inner.txt"));
}

TEST_F(RootedTreeTest, FilesTheToolKeepsForItselfMustBeItsOwn) {
  const RootedTree tree(envir, NativeFileCalls());
  RequireOwnFile(tree, envir / "missing", MessageId::CannotOpenFile);
  RequireOwnFile(tree, envir / "sub" / "inside.txt", MessageId::CannotOpenFile);
  // Following the path cannot show this one: `record` lies in the tree by name yet shares its
  // bytes with `outside/file.txt`. The count of names, two here, gives it away.
  fs::create_hard_link(outside / "file.txt", envir / "record");
  if (testing::HardLinkCount(envir / "record") == 2) {
    EXPECT_THROW(RequireOwnFile(tree, envir / "record", MessageId::CannotOpenFile), FileError);
  }
  WriteBytes(envir / "plain", "");
  EXPECT_THROW(RequireOwnFolder(tree, envir / "plain", MessageId::CannotCreateFolder), FileError);
  RequireOwnFolder(tree, envir / "sub", MessageId::CannotCreateFolder);
  // Both links stay inside the tree and are refused all the same, stricter than ReplaceFile, which
  // follows such a link.
  if (testing::WhyNoSymbolicLinks(dir.path()).empty()) {
    fs::create_symlink(envir / "sub" / "inside.txt", envir / "linked");
    fs::create_directory_symlink(envir / "sub", envir / "linked-folder");
    EXPECT_THROW(RequireOwnFile(tree, envir / "linked", MessageId::CannotOpenFile), FileError);
    EXPECT_THROW(RequireOwnFolder(tree, envir / "linked-folder", MessageId::CannotCreateFolder),
                 FileError);
  }
}

// A rewrite in place that a killed run left is finished only from a pair this tool could have
// made; anything else is removed unread, and nothing outside the tree is read or written.
TEST_F(RootedTreeTest, PlantedLeftoversAreRemovedAsStraysAndNeverFollowed) {
  // The two names share a stem: only the copy is passed in, and the marker is found from it.
  const std::string copyName = ".larkspan-00000000000000c1.new";
  const std::string markerName = ".larkspan-00000000000000c1.target";
  const fs::path script = envir / "sub" / "inside.txt";
  struct Case {
    const char* what;
    std::string marker;
    bool copyIsLinkOutside = false;
    bool copyHasTwoNames = false;
  };
  // The first five markers are not the plain name of a file beside the copy. The last two rows
  // name `inside.txt`, which would do, so only the copy itself can be the reason they are refused.
  const Case cases[] = {
      {"an absolute path", (outside / "file.txt").string()},
      {"a path up and out", "../../outside/file.txt"},
      {"a path into a subfolder", "deeper/inside.txt"},
      {"no name", std::string()},
      {"the folder itself", ".."},
      {"a copy that is a link out", "inside.txt", true},
      {"a copy with two names", "inside.txt", false, true},
  };
  const bool links = testing::WhyNoSymbolicLinks(dir.path()).empty();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.copyIsLinkOutside && !links) continue;
    const fs::path copy = envir / "sub" / copyName;
    if (c.copyIsLinkOutside) {
      fs::create_symlink(outside / "file.txt", copy);
    } else {
      WriteBytes(copy, "planted");
    }
    if (c.copyHasTwoNames) {
      fs::create_hard_link(copy, outside / "second-name");
      // This `continue` skips the cleanup at the loop's end, so both names are removed here.
      if (testing::HardLinkCount(copy) != 2) {
        fs::remove(copy);
        fs::remove(outside / "second-name");
        continue;
      }
    }
    WriteBytes(envir / "sub" / markerName, c.marker);
    const RootedTree tree(envir, NativeFileCalls());
    const InterruptedRewrite rewrite = FinishInterruptedRewrite(tree, copy);
    EXPECT_EQ(rewrite.outcome, InterruptedRewrite::Outcome::Stray);
    EXPECT_FALSE(rewrite.why.empty());
    // symlink_status looks at the name itself, so a link left behind counts whatever its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));
    EXPECT_FALSE(fs::exists(envir / "sub" / markerName));
    EXPECT_EQ(ReadBytes(script), "inside");
    EXPECT_EQ(ReadBytes(outside / "file.txt"), "outside");
    fs::remove(outside / "second-name");
  }
}

// The name the marker gives is written over only as the file it is: a link put in its place
// leads elsewhere, and is left alone with the copy kept.
TEST_F(RootedTreeTest, AMarkerNamingALinkIsNotWrittenThrough) {
  if (std::string why = testing::WhyNoSymbolicLinks(dir.path()); !why.empty()) GTEST_SKIP() << why;
  fs::create_symlink(outside / "file.txt", envir / "sub" / "a.txt");
  const fs::path copy = envir / "sub" / ".larkspan-00000000000000c2.new";
  WriteBytes(copy, "planted");
  WriteBytes(envir / "sub" / ".larkspan-00000000000000c2.target", "a.txt");
  // Here the pair is well formed, so the call throws instead of reporting a stray.
  EXPECT_THROW(FinishInterruptedRewrite(RootedTree(envir, NativeFileCalls()), copy), FileError);
  EXPECT_EQ(ReadBytes(outside / "file.txt"), "outside");
  EXPECT_TRUE(fs::is_symlink(envir / "sub" / "a.txt"));
}

}  // namespace
}  // namespace larkspan::core
