#include "core/files/ReplacementBatch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/files/FileSystem.h"
#include "core/files/RootedTree.h"
#include "support/ScriptedFileCalls.h"
#include "support/SystemFacts.h"
#include "support/TempDir.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;
using platform::Durability;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

struct Call {
  std::string name;
  fs::path path;
};

// The calls of a batch, in order, with the batch's own events among them.
class RecordedBatch {
 public:
  explicit RecordedBatch(Durability durability) {
    calls.durability = durability;
    calls.before = [this](std::string_view call, const fs::path& path) {
      log.push_back({std::string(call), path});
      return failing && call == "ReplaceAt" && path == *failing
                 ? testing::InjectedError("injected fault")
                 : std::error_code();
    };
  }

  std::size_t IndexOf(std::string_view name, const fs::path& path, std::size_t from = 0) const {
    for (std::size_t i = from; i < log.size(); ++i) {
      if (log[i].name == name && log[i].path == path) return i;
    }
    return log.size();
  }
  std::size_t LastIndexOf(std::string_view name, const fs::path& path) const {
    for (std::size_t i = log.size(); i-- > 0;) {
      if (log[i].name == name && log[i].path == path) return i;
    }
    return log.size();
  }
  std::vector<fs::path> TemporariesMade() const {
    std::vector<fs::path> made;
    for (const Call& call : log) {
      if (call.name == "CreateNewAt") made.push_back(call.path);
    }
    return made;
  }

  testing::ScriptedFileCalls calls;
  std::vector<Call> log;
  std::optional<fs::path> failing;
};

struct BatchCase {
  const char* name;
  Durability durability;
  int files;
};

class ReplacementBatchTest : public ::testing::TestWithParam<BatchCase> {};

// Whatever the moment of a power cut, each file is whole in one form or the other: every new
// file is on disk before the record (the hook) and before any rename, and the folders are on
// disk before anyone is told that a file is in place.
TEST_P(ReplacementBatchTest, EveryNewFileIsOnDiskBeforeAnyFileIsRenamedIntoPlace) {
  const BatchCase& given = GetParam();
  TempDir dir;
  std::vector<fs::path> targets;
  for (int i = 0; i < given.files; ++i) {
    targets.push_back(dir.path() / ("s" + std::to_string(i) + ".txt"));
    WriteBytes(targets.back(), "old " + std::to_string(i));
  }
  RecordedBatch recorded(given.durability);
  RootedTree tree(dir.path(), recorded.calls);
  ReplacementBatch batch(recorded.calls, [&] { recorded.log.push_back({"before changes", {}}); });
  for (int i = 0; i < given.files; ++i) {
    ReplaceFile(tree, targets[i], "new " + std::to_string(i), {}, &batch);
  }
  EXPECT_EQ(ReadBytes(targets.front()), "old 0") << "nothing is in place before the commit";
  batch.Commit([&](std::size_t index, std::string) {
    recorded.log.push_back({"placed", targets[index]});
  });

  const std::vector<fs::path> temporaries = recorded.TemporariesMade();
  ASSERT_EQ(temporaries.size(), targets.size());
  const std::size_t hook = recorded.IndexOf("before changes", {});
  ASSERT_LT(hook, recorded.log.size());
  std::size_t lastRename = 0;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(targets[i].string());
    EXPECT_EQ(ReadBytes(targets[i]), "new " + std::to_string(i));
    const std::size_t written = recorded.LastIndexOf("WriteFully", temporaries[i]);
    const std::size_t renamed = recorded.IndexOf("ReplaceAt", targets[i]);
    ASSERT_LT(renamed, recorded.log.size());
    EXPECT_LT(hook, renamed);
    lastRename = std::max(lastRename, renamed);
    if (given.durability == Durability::NotAsked) continue;
    const std::size_t flushed = recorded.IndexOf("FlushToDisk", temporaries[i], written);
    const std::size_t synced = recorded.IndexOf("SyncFileSystemOf", dir.path(), written);
    EXPECT_LT(std::min(flushed, synced), hook) << "its data is on disk before anything changes";
  }
  for (const Call& call : recorded.log) {
    if (call.name == "placed") EXPECT_GT(recorded.IndexOf("placed", call.path), lastRename);
  }
  const std::size_t firstPlaced = recorded.IndexOf("placed", targets.front());
  bool folderOnDisk = false;
  for (std::size_t i = lastRename; i < firstPlaced; ++i) {
    const std::string& name = recorded.log[i].name;
    folderOnDisk = folderOnDisk || name == "FlushFolder" || name == "SyncFileSystemOf";
  }
  EXPECT_EQ(folderOnDisk, given.durability != Durability::NotAsked);
  if (given.durability == Durability::NotAsked) {
    for (const Call& call : recorded.log) {
      EXPECT_NE(call.name, "FlushToDisk");
      EXPECT_NE(call.name, "SyncFileSystemOf");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Batches, ReplacementBatchTest,
    ::testing::Values(BatchCase{"OneFileFlushedOnItsOwn", Durability::WholeFileSystem, 1},
                      BatchCase{"ManyFilesOneSync", Durability::WholeFileSystem, 20},
                      BatchCase{"EachFileFlushed", Durability::EachFile, 20},
                      BatchCase{"SystemNotAsked", Durability::NotAsked, 3}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

// A rename that fails stops the batch there: the files before it are in place and told, it
// and those after it keep their contents, and no new file is left behind.
TEST(ReplacementBatch, ARenameThatFailsLeavesTheRestAsTheyWere) {
  TempDir dir;
  std::vector<fs::path> targets;
  for (int i = 0; i < 12; ++i) {
    targets.push_back(dir.path() / ("s" + std::to_string(i) + ".txt"));
    WriteBytes(targets.back(), "old");
  }
  RecordedBatch recorded(Durability::WholeFileSystem);
  recorded.failing = targets[5];
  RootedTree tree(dir.path(), recorded.calls);
  ReplacementBatch batch(recorded.calls);
  for (const fs::path& target : targets) ReplaceFile(tree, target, "new", {}, &batch);
  std::vector<std::size_t> placed;
  try {
    batch.Commit([&](std::size_t index, std::string) { placed.push_back(index); });
    FAIL() << "the failed rename is raised";
  } catch (const FileError& failure) {
    EXPECT_NE(std::string(failure.what()).find(targets[5].string()), std::string::npos);
  }
  EXPECT_EQ(placed, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  for (std::size_t i = 0; i < targets.size(); ++i) {
    EXPECT_EQ(ReadBytes(targets[i]), i < 5 ? "new" : "old") << targets[i];
  }
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().extension(), ".txt") << "left behind: " << entry.path();
  }
}

// Once a file is renamed into place it holds its new contents whatever fails after: a folder
// that cannot be put on disk is raised, and still every file renamed is told as placed, so
// that the caller's log and record say what the tree holds.
TEST(ReplacementBatch, AFolderThatCannotBePutOnDiskStillTellsEveryFileRenamed) {
  // A few files flushed one by one, and a batch large enough for one sync of its file system.
  const BatchCase cases[] = {{"each file", Durability::EachFile, 3},
                             {"whole file system", Durability::WholeFileSystem, 12}};
  for (const BatchCase& given : cases) {
    SCOPED_TRACE(given.name);
    TempDir dir;
    std::vector<fs::path> targets;
    for (int i = 0; i < given.files; ++i) {
      targets.push_back(dir.path() / ("s" + std::to_string(i) + ".txt"));
      WriteBytes(targets.back(), "old");
    }
    testing::ScriptedFileCalls calls;
    calls.durability = given.durability;
    bool renamed = false;
    calls.before = [&](std::string_view call, const fs::path&) {
      if (call == "ReplaceAt") renamed = true;
      const bool puttingFolderOnDisk = call == "FlushFolder" || call == "SyncFileSystemOf";
      return renamed && puttingFolderOnDisk ? testing::InjectedError("injected fault")
                                            : std::error_code();
    };
    RootedTree tree(dir.path(), calls);
    ReplacementBatch batch(calls);
    for (const fs::path& target : targets) ReplaceFile(tree, target, "new", {}, &batch);
    std::vector<std::size_t> placed;
    EXPECT_THROW(batch.Commit([&](std::size_t index, std::string) { placed.push_back(index); }),
                 FileError);
    for (const fs::path& target : targets) ASSERT_EQ(ReadBytes(target), "new") << target;
    std::vector<std::size_t> every(targets.size());
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
    EXPECT_EQ(placed, every);
  }
}

// A link is replaced in the folder of the file it leads to: that folder is the one put on disk,
// also when another file of the batch lies beside the link.
TEST(ReplacementBatch, TheFolderOfEveryFileRenamedIsPutOnDisk) {
  TempDir dir;
  if (std::string why = testing::WhyNoSymbolicLinks(dir.path()); !why.empty()) GTEST_SKIP() << why;
  WriteBytes(dir.path() / "b" / "real.txt", "old");
  WriteBytes(dir.path() / "a" / "plain.txt", "old");
  fs::create_symlink(fs::path("..") / "b" / "real.txt", dir.path() / "a" / "link.txt");
  for (Durability durability : {Durability::WholeFileSystem, Durability::EachFile}) {
    testing::ScriptedFileCalls calls;
    calls.durability = durability;
    // Both folders known by their own paths.
    platform::Folder a, b;
    ASSERT_FALSE(calls.OpenFolder(dir.path() / "a", a));
    ASSERT_FALSE(calls.OpenFolder(dir.path() / "b", b));
    std::set<fs::path> flushed;
    calls.before = [&](std::string_view call, const fs::path& path) {
      if (call == "FlushFolder") flushed.insert(path);
      return std::error_code();
    };
    RootedTree tree(dir.path(), calls);
    ReplacementBatch batch(calls);
    ReplaceFile(tree, dir.path() / "a" / "link.txt", "new", {}, &batch);
    ReplaceFile(tree, dir.path() / "a" / "plain.txt", "new", {}, &batch);
    batch.Commit();
    ASSERT_EQ(ReadBytes(dir.path() / "b" / "real.txt"), "new");
    ASSERT_EQ(ReadBytes(dir.path() / "a" / "plain.txt"), "new");
    EXPECT_EQ(flushed, (std::set<fs::path>{dir.path() / "a", dir.path() / "b"}));
  }
}

// A batch dropped before its commit changes nothing and leaves nothing.
TEST(ReplacementBatch, ABatchNeverCommittedLeavesNothing) {
  TempDir dir;
  WriteBytes(dir.path() / "a.txt", "old");
  testing::ScriptedFileCalls calls;
  RootedTree tree(dir.path(), calls);
  {
    ReplacementBatch batch(calls);
    ReplaceFile(tree, dir.path() / "a.txt", "new", {}, &batch);
  }
  EXPECT_EQ(ReadBytes(dir.path() / "a.txt"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Each batch takes twice what the one before took, by count and by bytes, up to the limits.
TEST(ReplacementBatch, EachBatchTakesTwiceTheOneBeforeUpToTheLimits) {
  struct GrowthCase {
    const char* what;
    BatchLimits limits;
  };
  const GrowthCase cases[] = {
      {"by count", {2, std::uint64_t{1} << 40, 8, std::uint64_t{1} << 40, 0}},
      {"by bytes", {1000, 10, 1000, 40, 0}},  // five bytes a file
  };
  for (const GrowthCase& growth : cases) {
    SCOPED_TRACE(growth.what);
    TempDir dir;
    testing::ScriptedFileCalls calls;
    RootedTree tree(dir.path(), calls);
    ReplacementBatch batch(calls, {}, growth.limits);
    std::vector<std::size_t> sizes;
    int next = 0;
    while (sizes.size() < 5) {
      const fs::path file = dir.path() / ("f" + std::to_string(next++) + ".txt");
      WriteBytes(file, "old");
      ReplaceFile(tree, file, "new..", {}, &batch);
      if (batch.full()) {
        sizes.push_back(batch.size());
        batch.Commit();
      }
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 4, 8, 8, 8}));
  }
}

// A batch's new files stand beside the ones they replace: one takes no more than half the room
// its file system had free when it began, whatever its limits.
TEST(ReplacementBatch, ABatchTakesNoMoreThanHalfTheFreeRoom) {
  class LittleRoom : public testing::ScriptedFileCalls {
   public:
    std::error_code FreeBytesOf(const Folder&, std::uint64_t& bytes) override {
      bytes = 22;
      return {};
    }
  };
  TempDir dir;
  LittleRoom calls;
  RootedTree tree(dir.path(), calls);
  ReplacementBatch batch(calls, {}, {});
  std::size_t added = 0;
  while (!batch.full() && added < 100) {
    const fs::path file = dir.path() / ("f" + std::to_string(added++) + ".txt");
    WriteBytes(file, "old");
    ReplaceFile(tree, file, "new..", {}, &batch);
  }
  EXPECT_EQ(batch.size(), 3u) << "five bytes a file, eleven bytes of room";
  batch.Commit();
  EXPECT_EQ(ReadBytes(dir.path() / "f2.txt"), "new..");
}

// A batch that began on a roomy file system and reaches one nearly full is bounded by the
// second: files named s* stand on it.
TEST(ReplacementBatch, ABatchIsBoundedByTheLeastRoomOfTheFileSystemsItReaches) {
  class TwoFileSystems : public FileCalls {
   public:
    std::error_code FactsAt(const Folder& folder, const Path& name, FileFacts& facts) override {
      std::error_code error = FileCalls::FactsAt(folder, name, facts);
      if (name.native().starts_with(Path("s").native())) facts.identity.volume += 1;
      return error;
    }
    std::error_code FreeBytesOf(const Folder&, std::uint64_t& bytes) override {
      bytes = asked++ == 0 ? 1000 : 22;
      return {};
    }
    int asked = 0;
  };
  TempDir dir;
  TwoFileSystems calls;
  RootedTree tree(dir.path(), calls);
  ReplacementBatch batch(calls, {}, {});
  std::size_t added = 0;
  while (!batch.full() && added < 100) {
    const fs::path file = dir.path() / ((added == 0 ? "b" : "s") + std::to_string(added) + ".txt");
    ++added;
    WriteBytes(file, "old");
    ReplaceFile(tree, file, "new..", {}, &batch);
  }
  EXPECT_EQ(batch.size(), 3u) << "five bytes a file, eleven bytes of room on the second";
  EXPECT_EQ(calls.asked, 2);
  batch.Commit();
  EXPECT_EQ(ReadBytes(dir.path() / "s2.txt"), "new..");
}

}  // namespace
}  // namespace larkspan::core
