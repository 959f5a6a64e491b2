/*
 * Checks how files are replaced and folders listed, on real files in a fresh folder for each test.
 * Replacing is judged by three things: the contents afterwards, the attributes or permissions
 * kept, and the number of entries in the folder, which reveals a temporary file left beside the
 * target. Failures are provoked by a fault hook or by paths that cannot be written. Tests that
 * depend on the system skip themselves where it lacks the feature.
 */
#include "text/FileSystem.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#undef ReplaceFile  // windows.h's macro for ReplaceFileA or ReplaceFileW
#endif

#include "support/SystemFacts.h"
#include "support/TempDir.h"

namespace larkspan::text {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Counts the direct entries only, files and folders alike. With one target in the folder, a
// forgotten temporary file makes the count 2.
std::size_t EntryCount(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ReplaceFile, ReplacesTheWholeFile) {
  TempDir dir;
  WriteBytes(dir / "a.txt", "old contents that are longer");
  ReplaceFile(dir / "a.txt", "new");
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "new");
  EXPECT_EQ(EntryCount(dir.path()), 1u) << "no temporary file stays behind";
}

TEST(ReplaceFile, KeepsThePermissionBits) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no POSIX permission bits; its attributes are tested instead";
#endif
  TempDir dir;
  WriteBytes(dir / "a.txt", "old");
  // These bits are 0640. A file newly made under the common umask 022 would have 0644, so the
  // check below tells whether the old file's bits were carried over.
  fs::permissions(dir / "a.txt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ReplaceFile(dir / "a.txt", "new");
  EXPECT_EQ(fs::status(dir / "a.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(ReplaceFile, KeepsTheWindowsAttributes) {
#ifndef _WIN32
  GTEST_SKIP() << "file attributes such as hidden are Windows'";
#else
  TempDir dir;
  WriteBytes(dir / "a.txt", "old");
  std::wstring name = (dir / "a.txt").wstring();
  // Hidden is the attribute checked later, since a newly created file does not have it by itself.
  ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ReplaceFile(dir / "a.txt", "new");
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "new");
  EXPECT_NE(GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
#endif
}

TEST(ReplaceFile, AReadOnlyFileIsNotReplacedAndTheErrorSaysSo) {
#ifndef _WIN32
  GTEST_SKIP() << "on POSIX systems the folder's permissions, not the file's, decide a rename";
#else
  TempDir dir;
  WriteBytes(dir / "a.txt", "old");
  // On Windows, taking away the owner's write permission sets the read-only attribute.
  fs::permissions(dir / "a.txt", fs::perms::owner_write, fs::perm_options::remove);
  try {
    ReplaceFile(dir / "a.txt", "new");
    ADD_FAILURE() << "a read-only file must not be replaced";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot replace file '" + (dir / "a.txt").string() + "': the file is read-only");
  }
  fs::permissions(dir / "a.txt", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "old");
  EXPECT_EQ(EntryCount(dir.path()), 1u);
#endif
}

// Longer than MAX_PATH (260 characters), which Windows calls need the \\?\ form for.
TEST(FileSystem, WorksOnPathsLongerThanTheClassicWindowsLimit) {
  TempDir dir;
  fs::path folder = dir.path();
  // Six names of 50 characters with their separators add 306 characters to the temporary folder's
  // own path, which passes the 300 asserted below.
  for (int i = 0; i < 6; ++i) folder /= std::string(50, static_cast<char>('a' + i));
  fs::create_directories(folder);
  fs::path file = folder / u8"脚本.txt";
  ASSERT_GT(file.native().size(), 300u);
  ReplaceFile(file, "first");
  // The first call creates the file and this one replaces it, so both cases run on a long path.
  ReplaceFile(file, "second");
  EXPECT_EQ(ReadWholeFile(file), "second");
  auto entries = ListDirectory(folder);
  ASSERT_EQ(entries.size(), 1u) << "no temporary file stays behind";
  EXPECT_EQ(entries[0].name, fs::path(u8"脚本.txt"));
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
    // A text returned by the hook makes that operation fail with it as the reason; an empty one
    // lets the operation go on. Each pass thus fails at one stage and lets the stages before it
    // succeed.
    SetFaultHook([failing](FileOperation operation, const fs::path&) {
      return operation == failing ? std::string("injected") : std::string();
    });
    EXPECT_THROW(ReplaceFile(dir / "a.txt", "new"), FileError);
    // The hook stays set until it is replaced, so it is cleared before the next pass or test.
    SetFaultHook(nullptr);
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "original");
    EXPECT_EQ(EntryCount(dir.path()), 1u);
  }
}

TEST(ReplaceFile, ATargetThatIsAFolderFailsWithItsPath) {
  TempDir dir;
  // The inner folder shows afterwards that the target was neither emptied nor replaced.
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
  // The parent of the target is a file, so nothing can be created below it.
  EXPECT_THROW(ReplaceFile(dir / "plain" / "a.txt", "y"), FileError);
  EXPECT_EQ(ReadBytes(dir / "plain"), "x");
}

TEST(ListDirectory, ListsEntriesInByteOrder) {
  TempDir dir;
  WriteBytes(dir / "b.txt", "");
  WriteBytes(dir / "C.txt", "");
  WriteBytes(dir / "a" / "x.txt", "");
  auto entries = ListDirectory(dir.path());
  ASSERT_EQ(entries.size(), 3u);
  // In bytes, C is 0x43, a is 0x61 and b is 0x62, so the capital comes first and the folder is
  // sorted among the files.
  EXPECT_EQ(entries[0].name, "C.txt");
  EXPECT_EQ(entries[1].name, "a");
  EXPECT_TRUE(entries[1].isDirectory);
  EXPECT_EQ(entries[2].name, "b.txt");
  EXPECT_FALSE(entries[2].isDirectory);
  // A folder that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(ListDirectory(dir / "missing").empty());
}

TEST(ListDirectory, KeepsNamesThatDifferOnlyInCase) {
  if (testing::kNamesIgnoreCase) GTEST_SKIP() << "the file system finds names whatever their case";
  TempDir dir;
  WriteBytes(dir / "b.txt", "");
  WriteBytes(dir / "B.txt", "");
  auto entries = ListDirectory(dir.path());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "B.txt");
  EXPECT_EQ(entries[1].name, "b.txt");
}

TEST(ListDirectory, ALinkToAFolderIsAFolder) {
  TempDir dir;
  // The probe removes its own link, so the two entries counted below are the folder and the link
  // to it.
  if (std::string why = testing::WhyNoSymbolicLinks(dir.path()); !why.empty()) GTEST_SKIP() << why;
  WriteBytes(dir / "a" / "x.txt", "");
  fs::create_directory_symlink(dir / "a", dir / "link");
  auto entries = ListDirectory(dir.path());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "link");
  EXPECT_TRUE(entries[1].isDirectory) << "a link to a folder is walked as a folder";
}

}  // namespace
}  // namespace larkspan::text
