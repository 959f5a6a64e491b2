#include "text/FileSystem.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"

namespace larkspan::text {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

std::size_t EntryCount(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ReplaceFile, ReplacesTheWholeFileAndKeepsItsPermissions) {
  TempDir dir;
  WriteBytes(dir / "a.txt", "old contents that are longer");
  fs::permissions(dir / "a.txt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ReplaceFile(dir / "a.txt", "new");
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "new");
  EXPECT_EQ(fs::status(dir / "a.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(EntryCount(dir.path()), 1u) << "no temporary file stays behind";
}

TEST(ReplaceFile, CreatesAMissingFile) {
  TempDir dir;
  ReplaceFile(dir / "new.txt", "x");
  EXPECT_EQ(ReadBytes(dir / "new.txt"), "x");
}

TEST(ReplaceFile, AFailureLeavesTheOriginalAndNoTemporaryFile) {
  TempDir dir;
  WriteBytes(dir / "a.txt", "original");
  for (FileOperation failing :
       {FileOperation::Open, FileOperation::Write, FileOperation::Flush, FileOperation::Rename}) {
    SetFaultHook([failing](FileOperation operation, const fs::path&) {
      return operation == failing ? std::string("injected") : std::string();
    });
    EXPECT_THROW(ReplaceFile(dir / "a.txt", "new"), FileError);
    SetFaultHook(nullptr);
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "original");
    EXPECT_EQ(EntryCount(dir.path()), 1u);
  }
}

TEST(ReplaceFile, ATargetThatIsAFolderFailsWithItsPath) {
  TempDir dir;
  fs::create_directories(dir / "target.txt" / "inside");
  try {
    ReplaceFile(dir / "target.txt", "x");
    FAIL() << "replacing a folder must fail";
  } catch (const FileError& error) {
    EXPECT_EQ(error.path(), dir / "target.txt");
    EXPECT_NE(std::string(error.what()).find((dir / "target.txt").string()), std::string::npos);
  }
  EXPECT_TRUE(fs::is_directory(dir / "target.txt" / "inside"));
  EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(ReplaceFile, APathThroughAFileFails) {
  TempDir dir;
  WriteBytes(dir / "plain", "x");
  EXPECT_THROW(ReplaceFile(dir / "plain" / "a.txt", "y"), FileError);
  EXPECT_EQ(ReadBytes(dir / "plain"), "x");
}

TEST(ListDirectory, ListsEntriesInByteOrder) {
  TempDir dir;
  WriteBytes(dir / "b.txt", "");
  WriteBytes(dir / "B.txt", "");
  WriteBytes(dir / "a" / "x.txt", "");
  fs::create_directory_symlink(dir / "a", dir / "link");
  auto entries = ListDirectory(dir.path());
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "B.txt");
  EXPECT_EQ(entries[1].name, "a");
  EXPECT_TRUE(entries[1].isDirectory);
  EXPECT_EQ(entries[2].name, "b.txt");
  EXPECT_FALSE(entries[2].isDirectory);
  EXPECT_EQ(entries[3].name, "link");
  EXPECT_TRUE(entries[3].isDirectory) << "a link to a folder is walked as a folder";
  EXPECT_TRUE(ListDirectory(dir / "missing").empty());
}

}  // namespace
}  // namespace larkspan::text
