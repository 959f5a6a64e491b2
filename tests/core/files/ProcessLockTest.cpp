/*
 * Checks that a lock file admits one holder at a time and carries the holder's description as its
 * contents. TryTake gives back a lock, or an empty optional with the present holder's text in
 * heldBy, or throws FileError when the path cannot serve as a lock file.
 */
#include "core/files/ProcessLock.h"

#include <gtest/gtest.h>

#include "core/files/FileSystem.h"
#include "support/TempDir.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(ProcessLock, OneHolderAtATimeAndTheOthersAreToldWho) {
  TempDir folder;
  const fs::path path = folder / "lock";
  std::string heldBy;
  std::optional<ProcessLock> first = ProcessLock::TryTake(path, "process 1 (first)", heldBy);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(testing::ReadBytes(path), "process 1 (first)");

  EXPECT_FALSE(ProcessLock::TryTake(path, "process 2 (second)", heldBy).has_value());
  EXPECT_EQ(heldBy, "process 1 (first)");

  // Destroying the ProcessLock is what releases it; no unlock call is made.
  first.reset();
  std::optional<ProcessLock> third = ProcessLock::TryTake(path, "process 3", heldBy);
  ASSERT_TRUE(third.has_value()) << "released with its holder";
  // The new text has 9 characters and the first had 17, so a write without truncation would leave
  // the old tail behind.
  EXPECT_EQ(testing::ReadBytes(path), "process 3") << "the earlier holder's name is gone";
}

TEST(ProcessLock, AFolderInPlaceOfTheLockFileRaises) {
  TempDir folder;
  fs::create_directory(folder / "lock");
  std::string heldBy;
  try {
    ProcessLock::TryTake(folder / "lock", "me", heldBy);
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.path(), folder / "lock");
    EXPECT_TRUE(error.Because(kNotRegularFile));
  }
}

}  // namespace
}  // namespace larkspan::core
