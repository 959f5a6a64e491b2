/*
 * Checks the opening of C files through the platform layer: creating without overwriting, sharing
 * with other openers, and the reason given on failure. A failed open returns null and fills the
 * reason, which the tests use in their own messages.
 */
#include "text/platform/NativeFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "support/TempDir.h"

namespace larkspan::text::platform {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The C library of Windows ignores the "x" of "wbx" and truncated such a file.
TEST(NativeFile, CreatingANewFileRefusesAnExistingOneAndLeavesItAlone) {
  TempDir dir;
  WriteBytes(dir / "taken.tmp", "someone else's");
  std::string reason;
  std::FILE* file = OpenFile(dir / "taken.tmp", "wbx", reason);
  EXPECT_EQ(file, nullptr);
  if (file != nullptr) std::fclose(file);
  EXPECT_FALSE(reason.empty());
  // The contents are compared because a refusal that came after the file was truncated would still
  // return null.
  EXPECT_EQ(ReadBytes(dir / "taken.tmp"), "someone else's");

  file = OpenFile(dir / "free.tmp", "wbx", reason);
  ASSERT_NE(file, nullptr) << reason;
  EXPECT_EQ(std::fwrite("abc", 1, 3, file), 3u);
  EXPECT_EQ(std::fclose(file), 0);
  // Read only after fclose, since the three bytes may sit in the stream's buffer until then.
  EXPECT_EQ(ReadBytes(dir / "free.tmp"), "abc");
}

TEST(NativeFile, AFileBeingReadMayBeReadButNotWrittenByOthers) {
#ifndef _WIN32
  GTEST_SKIP() << "POSIX systems have no share modes";
#else
  TempDir dir;
  WriteBytes(dir / "a.txt", "x");
  std::string reason;
  std::FILE* file = OpenFile(dir / "a.txt", "rb", reason);
  ASSERT_NE(file, nullptr) << reason;
  std::wstring name = (dir / "a.txt").wstring();
  auto openBy = [&](DWORD access) {
    // This opener itself shares reading and writing, so a refusal can only come from the access
    // and sharing of the file already open.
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
  // Closed before the folder's destructor runs, because Windows may refuse to delete a file that
  // is still open.
  std::fclose(file);
#endif
}

TEST(NativeFile, MissingFilesGiveTheSystemsReason) {
  TempDir dir;
  std::string reason;
  EXPECT_EQ(OpenFile(dir / "missing.txt", "rb", reason), nullptr);
  EXPECT_FALSE(reason.empty());
  // The reason is quoted inside one-line messages, so it must not contain a line break.
  EXPECT_EQ(reason.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace larkspan::text::platform
