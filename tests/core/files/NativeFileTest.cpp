#include "core/files/platform/NativeFile.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/SystemFacts.h"
#include "support/TempDir.h"

namespace larkspan::core::platform {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The C library of Windows ignores the "x" of "wbx" and truncated such a file.
TEST(NativeFile, CreatingANewFileRefusesAnExistingOneAndLeavesItAlone) {
  TempDir dir;
  WriteBytes(dir / "taken.tmp", "someone else's");
  Folder folder;
  ASSERT_FALSE(OpenFolder(dir.path(), folder));
  File file;
  EXPECT_TRUE(CreateNewAt(folder, "taken.tmp", file, true));
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(ReadBytes(dir / "taken.tmp"), "someone else's");

  std::error_code error = CreateNewAt(folder, "free.tmp", file, true);
  ASSERT_FALSE(error) << MessageOf(error).bytes();
  EXPECT_FALSE(WriteFully(file, "abc"));
  file.Close();
  EXPECT_EQ(ReadBytes(dir / "free.tmp"), "abc");
}

// Whether a new file takes the group of its folder depends on how the file system was mounted
// too, which the folder does not show: in a folder of another group, a new file's group is not
// taken to be the process's.
TEST(NativeFile, ANewFilesGroupIsNotClaimedInAFolderOfAnotherGroup) {
#ifdef _WIN32
  GTEST_SKIP() << "groups are POSIX's";
#else
  if (geteuid() != 0) GTEST_SKIP() << "only root gives a folder a group it is not in";
  TempDir dir;
  ASSERT_EQ(chown(dir.path().c_str(), 0, getegid() + 1234), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  Folder folder;
  ASSERT_FALSE(OpenFolder(dir.path(), folder));
  NewFileStart start;
  ASSERT_FALSE(NewFileStartIn(folder, start));
  EXPECT_NE(start.group, getegid());
#endif
}

TEST(NativeFile, AFileBeingReadMayBeReadButNotWrittenByOthers) {
#ifndef _WIN32
  GTEST_SKIP() << "POSIX systems have no share modes";
#else
  TempDir dir;
  WriteBytes(dir / "a.txt", "x");
  Folder folder;
  ASSERT_FALSE(OpenFolder(dir.path(), folder));
  File file;
  FileFacts facts;
  std::error_code error = OpenForReadingAt(folder, "a.txt", file, facts, LinkAtName::Follow);
  ASSERT_FALSE(error) << MessageOf(error).bytes();
  std::wstring name = (dir / "a.txt").wstring();
  auto openBy = [&](DWORD access) {
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE reader = openBy(GENERIC_READ);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  HANDLE writer = openBy(GENERIC_WRITE);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
#endif
}

// Reading a file is no use of it: an access time older than its modification, which a read
// would otherwise bring up to date (relatime), stays as it was.
TEST(NativeFile, ReadingAFileLeavesItsAccessTime) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps access times by its own rules";
#else
  TempDir dir;
  WriteBytes(dir / "a.txt", "some contents");
  const struct timespec times[2] = {{1'600'000'000, 0}, {1'700'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "a.txt").c_str(), times, 0), 0);
  Folder folder;
  ASSERT_FALSE(OpenFolder(dir.path(), folder));
  File file;
  ASSERT_FALSE(OpenToReadAt(folder, "a.txt", file, LinkAtName::Refuse));
  char bytes[64];
  std::size_t got = 0;
  ASSERT_FALSE(ReadFully(file, bytes, sizeof bytes, got));
  EXPECT_EQ(std::string(bytes, got), "some contents");
  file.Close();
  struct stat status {};
  ASSERT_EQ(stat((dir / "a.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_atim.tv_sec, 1'600'000'000);
#endif
}

TEST(NativeFile, MissingFilesGiveTheSystemsReasonOnOneLine) {
  TempDir dir;
  Folder folder;
  ASSERT_FALSE(OpenFolder(dir.path(), folder));
  File file;
  FileFacts facts;
  std::error_code error = OpenForReadingAt(folder, "missing.txt", file, facts, LinkAtName::Follow);
  ASSERT_TRUE(error);
  EXPECT_TRUE(IsMissing(error));
  EXPECT_EQ(MessageOf(error).bytes(), testing::MissingFileReason());
  EXPECT_EQ(MessageOf(error).bytes().find('\n'), std::string::npos);

  Folder missing;
  error = OpenFolder(dir / "no" / "such" / "folder", missing);
  EXPECT_TRUE(IsMissing(error)) << MessageOf(error).bytes();
}

}  // namespace
}  // namespace larkspan::core::platform
