/*
 * Exercises reading, listing and replacing files in real temporary folders, with scripted file
 * calls where a step must fail or be watched. A plain replacement leaves a new file under the
 * name, while a file with several names, or one mounted on its name, is rewritten in place after a
 * copy and a marker have been made. FinishInterruptedRewrite completes such a rewrite from those
 * two. Many tests count the folder's entries afterwards, which is how leftovers show. Tests that
 * need root, a mount or a certain system skip themselves.
 */
#include "core/files/FileSystem.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>
// windows.h first
#include <aclapi.h>
#include <sddl.h>
#undef ReplaceFile  // windows.h's macro for ReplaceFileA or ReplaceFileW
#endif

#include "support/BindMount.h"
#include "support/DeepTree.h"
#include "support/ScriptedFileCalls.h"
#include "support/SmallTmpfs.h"
#include "support/SystemFacts.h"
#include "support/TempDir.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;
using testing::BindMount;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Takes the identity through the same platform calls that the code under test has. A failed step
// is reported as a test failure but does not stop the caller, which then compares an identity that
// was not filled in.
FileIdentity IdentityOf(const fs::path& path) {
  platform::Folder folder;
  platform::FileFacts facts;
  EXPECT_FALSE(platform::OpenFolder(path.parent_path(), folder));
  EXPECT_FALSE(platform::FactsAt(folder, path.filename(), facts));
  return facts.identity;
}

// Names that start with a dot are counted too, so a leftover such as ".larkspan-….tmp" makes the
// number wrong; "." and ".." are not.
std::size_t EntryCount(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A file modified so close to the start of its reading that a write after it could leave its
// modification time as it was is checked by its contents too; one modified long before is not.
TEST(ExpectedAsRead, TheContentsAreCheckedWhereTheTimeCannotTell) {
  // Times are in nanoseconds. The reading starts 5 ms after a whole second, so a modification time
  // with the same 5 ms is plainly no whole-second time.
  constexpr std::int64_t kSecond = 1'000'000'000;
  constexpr std::int64_t kReadAt = 1'781'500'000 * kSecond + 5'000'000;
  struct Case {
    const char* what;
    std::int64_t modified;
    bool checked;
  };
  // The margin depends on how exact the time looks. One second before is far enough when the time
  // has a fraction, but whole seconds are still checked at 1.005 s and 2.005 s before, and no
  // longer at 3.005 s. A single limit for both could not pass this list.
  const Case cases[] = {
      {"a time not known", 0, true},
      {"a millisecond before", kReadAt - kSecond / 1000, true},
      {"a second before", kReadAt - kSecond, false},
      // File systems that keep whole seconds or two (FAT), whose clock lags a little too.
      {"in the same two seconds", (kReadAt / kSecond - 1) * kSecond, true},
      {"two seconds and a clock tick before", (kReadAt / kSecond - 2) * kSecond, true},
      {"three seconds before, to the second", (kReadAt / kSecond - 3) * kSecond, false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    AsRead read;
    read.facts.modified = each.modified;
    read.readAt = kReadAt;
    const ExpectedOriginal expected = ExpectedAsRead(read, "abc");
    // A digest is present only when the contents are to be compared; when it is empty, the file's
    // facts alone have to do.
    EXPECT_EQ(!expected.digest.empty(), each.checked);
  }
}

TEST(ReplaceFile, ReplacesTheWholeFile) {
  TempDir dir;
  // The old contents are longer than the new, so a write that did not cut the file would leave a
  // tail behind.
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
  // This is mode 0640, unlike the 0644 that a new file gets under the common umask 022, so a mode
  // that was not carried over shows.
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
  // On Windows, taking the write permission away sets the read-only attribute.
  fs::permissions(dir / "a.txt", fs::perms::owner_write, fs::perm_options::remove);
  try {
    ReplaceFile(dir / "a.txt", "new");
    ADD_FAILURE() << "a read-only file must not be replaced";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot replace file '" + (dir / "a.txt").string() + "': the file is read-only");
  }
  // Windows does not delete a read-only file, so the attribute comes off before the folder's
  // cleanup.
  fs::permissions(dir / "a.txt", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "old");
  EXPECT_EQ(EntryCount(dir.path()), 1u);
#endif
}

// Longer than MAX_PATH (260 characters), which Windows calls need the \\?\ form for.
TEST(FileSystem, WorksOnPathsLongerThanTheClassicWindowsLimit) {
  TempDir dir;
  fs::path folder = dir.path();
  // Six folders of 50 letters and a separator add 306 characters, so the path exceeds 300 wherever
  // the temporary folder lies.
  for (int i = 0; i < 6; ++i) folder /= std::string(50, static_cast<char>('a' + i));
  fs::create_directories(folder);
  fs::path file = folder / u8"脚本.txt";
  ASSERT_GT(file.native().size(), 300u);
  // The first call creates the file and the second replaces an existing one, so both ways are
  // tried on the long path.
  ReplaceFile(file, "first");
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
  testing::ScriptedFileCalls calls;
  const RootedTree tree(dir.path(), calls);
  // These are steps of one replacement. The last ones fail after the new file has been created, so
  // they show that it is removed again; the earlier ones show that nothing was started.
  for (const char* failing :
       {"OpenFolder", "ResolveLinkAt", "FactsAt", "CreateNewAt", "WriteFully", "ReplaceAt"}) {
    SCOPED_TRACE(failing);
    // Matching by name fails each call of that kind, so a second attempt at the step does not
    // rescue the replacement.
    calls.FailEvery(testing::InjectedError("injected"),
                    [&](std::string_view call, const fs::path&) { return call == failing; });
    try {
      ReplaceFile(tree, dir / "a.txt", "new");
      ADD_FAILURE() << "the replacement went on";
    } catch (const FileError& error) {
      // The error must carry the path the caller gave, not that of the temporary file or the
      // folder at which the step failed.
      EXPECT_EQ(error.path(), dir / "a.txt");
      EXPECT_EQ(error.reasonText(), "injected");
    }
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "original");
    EXPECT_EQ(EntryCount(dir.path()), 1u);
  }
}

TEST(ReplaceFile, ATargetThatIsAFolderFailsWithItsPath) {
  TempDir dir;
  // The folder is given an entry so that the end of the test can tell that its contents survived.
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
  // A regular file stands where a folder is needed, so the target's parent cannot be opened as
  // one.
  WriteBytes(dir / "plain", "x");
  EXPECT_THROW(ReplaceFile(dir / "plain" / "a.txt", "y"), FileError);
  EXPECT_EQ(ReadBytes(dir / "plain"), "x");
}

TEST(ListDirectory, ListsEntriesInByteOrder) {
  TempDir dir;
  // Upper case comes before lower case in byte order: "C" is 0x43, "a" 0x61 and "b" 0x62. An order
  // that ignored case would put C.txt last. The file inside "a" must not appear, as one level is
  // listed.
  WriteBytes(dir / "b.txt", "");
  WriteBytes(dir / "C.txt", "");
  WriteBytes(dir / "a" / "x.txt", "");
  auto entries = ListDirectory(dir.path());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "C.txt");
  EXPECT_EQ(entries[1].name, "a");
  EXPECT_TRUE(entries[1].isDirectory);
  EXPECT_EQ(entries[2].name, "b.txt");
  EXPECT_FALSE(entries[2].isDirectory);
  // A missing folder gives an empty list and no exception, so callers cannot tell it from an empty
  // folder by the result.
  EXPECT_TRUE(ListDirectory(dir / "missing").empty());
}

TEST(ListDirectory, KeepsNamesThatDifferOnlyInCase) {
  if (testing::kNamesIgnoreCase) GTEST_SKIP() << "the file system finds names whatever their case";
  TempDir dir;
  WriteBytes(dir / "b.txt", "");
  WriteBytes(dir / "B.txt", "");
  auto entries = ListDirectory(dir.path());
  ASSERT_EQ(entries.size(), 2u);
  // "B" (0x42) sorts before "b" (0x62), and neither name may swallow the other.
  EXPECT_EQ(entries[0].name, "B.txt");
  EXPECT_EQ(entries[1].name, "b.txt");
}

TEST(ListDirectory, ALinkToAFolderIsAFolder) {
  TempDir dir;
  if (std::string why = testing::WhyNoSymbolicLinks(dir.path()); !why.empty()) GTEST_SKIP() << why;
  WriteBytes(dir / "a" / "x.txt", "");
  fs::create_directory_symlink(dir / "a", dir / "link");
  auto entries = ListDirectory(dir.path());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "link");
  EXPECT_TRUE(entries[1].isDirectory) << "a link to a folder is walked as a folder";
}

TEST(ReadWholeFile, RefusesWhatIsNoRegularFileWithoutWaitingOnIt) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no pipes or devices in a folder; a folder is refused by "
                  "ReplaceFile's own test";
#else
  TempDir dir;
  // An ordinary open of a pipe for reading waits until somebody writes, so a reader that opened it
  // carelessly would hang the test here.
  ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
  // The link leads to a device that never ends; the kind of its target must be looked at, not that
  // of the link.
  fs::create_symlink("/dev/zero", dir / "zero.txt");
  fs::create_directory(dir / "folder.txt");
  for (const char* name : {"pipe.txt", "zero.txt", "folder.txt"}) {
    try {
      ReadWholeFile(dir / name);
      ADD_FAILURE() << name << " was read";
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()),
                "cannot read file '" + (dir / name).string() + "': not a regular file");
    }
  }
#endif
}

// The size the open file had is where reading would stop; a file that grows after it was
// opened is read to its new end, however much longer it is.
TEST(WholeFileReader, AFileThatGrowsWhileItIsReadIsReadToItsEnd) {
#ifdef _WIN32
  GTEST_SKIP() << "a file being read on Windows cannot be written by others";
#endif
  TempDir dir;
  // One extra byte and 5000 cover a file that grows slightly and one that grows far beyond the
  // three bytes it had when opened.
  for (std::size_t added : {std::size_t{1}, std::size_t{5000}}) {
    WriteBytes(dir / "a.txt", "abc");
    testing::ScriptedFileCalls calls;
    bool grown = false;
    calls.before = [&](std::string_view call, const fs::path&) {
      // The file grows just before the first read, once it is already open. The exchange makes
      // this happen once; appending at each read would keep the end moving away.
      if (call == "ReadFully" && !std::exchange(grown, true)) {
        std::ofstream(dir / "a.txt", std::ios::binary | std::ios::app) << std::string(added, 'd');
      }
      // An empty error code lets the real call go ahead.
      return std::error_code();
    };
    std::string contents;
    WholeFileReader(calls).Read(dir / "a.txt", contents);
    EXPECT_EQ(contents, "abc" + std::string(added, 'd'));
  }
}

// A file system that gives fewer bytes than asked before the end (a network or user-space one,
// or a read cut short by a signal) still has the whole file read: a script cut at the first
// short read would be converted and written back without its tail.
TEST(WholeFileReader, AReadThatGivesFewerBytesBeforeTheEndReadsOn) {
  class ShortReads : public FileCalls {
   public:
    std::error_code ReadFully(File& file, char* into, std::size_t size, std::size_t& got) override {
      // At least 5000 bytes in portions of at most 1000 take five reads or more, and a short
      // portion must not be taken for the end of the file.
      return FileCalls::ReadFully(file, into, std::min<std::size_t>(size, 1000), got);
    }
  };
  TempDir dir;
  std::string written;
  // The lines are numbered and thus differ, so a portion read twice or put in the wrong place
  // shows in the comparison.
  for (int i = 0; written.size() < 5000; ++i) written += "line " + std::to_string(i) + "\r\n";
  WriteBytes(dir / "a.txt", written);
  ShortReads calls;
  std::string contents;
  WholeFileReader(calls).Read(dir / "a.txt", contents);
  ASSERT_EQ(contents.size(), written.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing both texts in full.
  EXPECT_TRUE(contents == written);
}

TEST(WholeFileReader, ReadsFilesOfOneFolderAndTheNextInTurn) {
  TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  WriteBytes(dir / "a" / "1.txt", "one");
  WriteBytes(dir / "a" / "2.txt", "two\r\n");
  WriteBytes(dir / "b" / "1.txt", "");
  WholeFileReader reader;
  // The string starts with old text because Read must replace what it holds, which matters most
  // for the empty file.
  std::string contents = "old";
  // The order covers a second file in the same folder, a change of folder and the return to the
  // first one, so a folder kept open for too long would give the wrong "1.txt".
  const std::pair<fs::path, std::string> reads[] = {{dir / "a" / "1.txt", "one"},
                                                    {dir / "a" / "2.txt", "two\r\n"},
                                                    {dir / "b" / "1.txt", ""},
                                                    {dir / "a" / "1.txt", "one"}};
  for (const auto& [path, expected] : reads) {
    reader.Read(path, contents);
    EXPECT_EQ(contents, expected) << path;
  }
  // The folder kept open is the one read last; a missing file of it is told by its path.
  fs::remove(dir / "a" / "2.txt");
  try {
    reader.Read(dir / "a" / "2.txt", contents);
    ADD_FAILURE() << "read a missing file";
  } catch (const FileError& error) {
    EXPECT_EQ(error.path(), dir / "a" / "2.txt");
  }
  WriteBytes(dir / "a" / "2.txt", "new");
  // The same reader must work after a failed read and see a file created since then.
  reader.Read(dir / "a" / "2.txt", contents);
  EXPECT_EQ(contents, "new");
}

TEST(ReadWholeFile, AFileTooLargeForMemoryNamesItsPath) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a sparse file of terabytes and Linux's overcommit setting";
#else
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer ends the program on an allocation this large";
#endif
  std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
  int mode = 0;
  // Mode 1 makes Linux grant any allocation, so the reader would get its buffer and go on to fill
  // real memory instead of failing.
  if (overcommit >> mode && mode == 1) GTEST_SKIP() << "memory is overcommitted without limit";
  TempDir dir;
  { std::ofstream create(dir / "huge.txt"); }
  std::error_code error;
  fs::resize_file(dir / "huge.txt", std::uintmax_t{1} << 44, error);  // 16 TiB, sparse
  // Some file systems cannot hold a file of 16 TiB, so 1 TiB is tried before the test gives up.
  if (error) fs::resize_file(dir / "huge.txt", std::uintmax_t{1} << 40, error);
  if (error) GTEST_SKIP() << "this file system holds no sparse file that large";
  try {
    ReadWholeFile(dir / "huge.txt");
    FAIL() << "a file larger than memory was read";
  } catch (const FileError& failure) {
    std::string message = failure.what();
    EXPECT_NE(message.find((dir / "huge.txt").string()), std::string::npos) << message;
    EXPECT_NE(message.find("out of memory"), std::string::npos) << message;
  }
#endif
}

TEST(ReplaceFile, ALinkStaysALinkAndItsTargetIsWritten) {
  TempDir dir;
  if (std::string why = testing::WhyNoSymbolicLinks(dir.path()); !why.empty()) GTEST_SKIP() << why;
  WriteBytes(dir / "real" / "a.txt", "old");
  fs::create_directory(dir / "links");
  // A relative target counts from the folder of the link, here "links", and not from the working
  // directory.
  fs::create_symlink("../real/a.txt", dir / "links" / "relative.txt");
  // The second link points to the first, so two links have to be followed to reach the file.
  fs::create_symlink(dir / "links" / "relative.txt", dir / "chain.txt");
  for (const char* link : {"links/relative.txt", "chain.txt"}) {
    // The link's own name is the new contents, so each round writes something different and the
    // second cannot pass on the first one's result.
    ReplaceFile(dir / link, link);
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_EQ(ReadBytes(dir / "real" / "a.txt"), link);
  }
  // Both the folder of the target and that of the link are counted, since a temporary file could
  // be left in either.
  EXPECT_EQ(EntryCount(dir / "real"), 1u);
  EXPECT_EQ(EntryCount(dir / "links"), 1u);
}

TEST(ReplaceFile, RefusesToReplaceWhatIsNoRegularFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no pipes or device links in a folder";
#else
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
  // A replacement that followed this link without checking the kind would write to the device or
  // try to put a file in its place.
  fs::create_symlink("/dev/null", dir / "null.txt");
  for (const char* name : {"pipe.txt", "null.txt"}) {
    EXPECT_THROW(ReplaceFile(dir / name, "x"), FileError) << name;
  }
  EXPECT_TRUE(fs::is_fifo(dir / "pipe.txt"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(EntryCount(dir.path()), 2u);
#endif
}

TEST(ReplaceFile, KeepsOwnerGroupModeAndExtendedAttributes) {
#ifdef _WIN32
  GTEST_SKIP()
      << "owner, group, mode and extended attributes are POSIX's; ReplaceFileW keeps the ACL";
#else
  // The owner is changed to another user below, which ordinary users may not do.
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  TempDir dir;
  const fs::path file = dir / "owned.txt";
  WriteBytes(file, "old");
  ASSERT_EQ(chown(file.c_str(), 4242, 4343), 0);
  // The mode is set after the owner because changing the owner can clear the set-group-ID bit, the
  // leading 2 in 02640.
  ASSERT_EQ(chmod(file.c_str(), 02640), 0);
  // Some file systems take no user attributes; that part of the test is then left out and the rest
  // still runs.
  bool attributes = setxattr(file.c_str(), "user.origin", "server", 6, 0) == 0;
  // The returned text tells what could not be kept, so an empty one means no loss.
  EXPECT_EQ(ReplaceFile(file, "new"), "") << "everything was kept";
  struct stat status;
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 4242u);
  EXPECT_EQ(status.st_gid, 4343u);
  EXPECT_EQ(status.st_mode & 07777, 02640u);
  if (attributes) {
    // The attribute is stored without a final zero; the zeroed array supplies it after the six
    // bytes.
    char value[16] = {};
    EXPECT_EQ(getxattr(file.c_str(), "user.origin", value, sizeof value), 6);
    EXPECT_EQ(std::string(value), "server");
  }
  EXPECT_EQ(ReadBytes(file), "new");
#endif
}

TEST(ReplaceFile, AFileWithHardLinksIsRewrittenInPlace) {
  TempDir dir;
  WriteBytes(dir / "a.txt", "old contents, longer than the new");
  // Renaming a new file over a.txt would leave b.txt with the old contents, so a file with a
  // second name has to be written through.
  fs::create_hard_link(dir / "a.txt", dir / "b.txt");
  const FileIdentity before = IdentityOf(dir / "a.txt");
  ReplaceFile(dir / "a.txt", "new");
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "new");
  EXPECT_EQ(ReadBytes(dir / "b.txt"), "new") << "every name shows the new contents";
  EXPECT_EQ(testing::HardLinkCount(dir / "a.txt"), 2u);
  EXPECT_EQ(IdentityOf(dir / "a.txt"), before) << "the same file, not a new one";
  EXPECT_EQ(EntryCount(dir.path()), 2u) << "no temporary file stays behind";
}

// A rewrite in place can be cut short by a power cut: what finishes it then is the copy and
// its marker, so their names are on disk, not only their bytes, before the file is written.
TEST(ReplaceFile, TheCopyAndItsMarkerAreOnDiskBeforeARewriteInPlaceBegins) {
  TempDir dir;
  WriteBytes(dir / "a.txt", "old contents, longer than the new");
  fs::create_hard_link(dir / "a.txt", dir / "b.txt");
  testing::ScriptedFileCalls calls;
  calls.durability = platform::Durability::WholeFileSystem;
  bool markerMade = false;
  bool namesOnDisk = false;
  bool overwritten = false;
  calls.before = [&](std::string_view call, const fs::path& path) {
    if (call == "CreateNewAt" && path.extension() == ".target") markerMade = true;
    // Only a flush after the marker's creation counts, since an earlier one cannot have put the
    // marker's name on disk. Either the folder or the whole file system may be flushed.
    if (markerMade && (call == "FlushFolder" || call == "SyncFileSystemOf")) namesOnDisk = true;
    if (call == "OverwriteWith") {
      overwritten = true;
      EXPECT_TRUE(markerMade);
      EXPECT_TRUE(namesOnDisk) << "the file is written before its copy's name is on disk";
    }
    return std::error_code();
  };
  const RootedTree tree(dir.path(), calls);
  // The callback answers that two names of the file lie in the tree, which accounts for both a.txt
  // and b.txt.
  ReplaceFile(tree, dir / "a.txt", "new", [](const FileIdentity&) { return std::uint64_t{2}; });
  // The order is checked inside the hook, so without this line the test would pass even if no
  // rewrite in place took place.
  EXPECT_TRUE(overwritten);
  EXPECT_EQ(ReadBytes(dir / "b.txt"), "new");
}

// A name with another file mounted on it cannot be renamed over: the file shown under the
// name is written through it.
TEST(ReplaceFile, AFileMountedOnItsNameIsRewrittenThroughIt) {
#ifdef _WIN32
  GTEST_SKIP() << "bind-mounts a file";
#else
  TempDir dir;
  WriteBytes(dir / "a.txt", "covered");
  WriteBytes(dir / "mounted.txt", "old contents, longer than the new");
  // From here on the name a.txt shows the contents of mounted.txt, and the file that says
  // "covered" is hidden beneath.
  BindMount mount(dir / "mounted.txt", dir / "a.txt");
  if (!mount.mounted()) GTEST_SKIP() << "a bind mount needs root and a system that allows mounts";
  EXPECT_EQ(ReplaceFile(dir / "a.txt", "new"), "");
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "new");
  EXPECT_EQ(EntryCount(dir.path()), 2u) << "no temporary file stays behind";
  // The hidden file can be looked at only after unmounting; it must be as it was, with the new
  // contents in the file that had been mounted.
  mount.Unmount();
  EXPECT_EQ(ReadBytes(dir / "mounted.txt"), "new");
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "covered");
#endif
}

// The file cannot be written at all: nothing may stay behind that a later run would take for
// a rewrite cut short and finish, over whatever the file holds by then.
TEST(ReplaceFile, AReadOnlyMountedFileIsRefusedWithNoLeftovers) {
#ifdef _WIN32
  GTEST_SKIP() << "bind-mounts a file";
#else
  TempDir dir;
  WriteBytes(dir / "a.txt", "covered");
  WriteBytes(dir / "mounted.txt", "old");
  // The last argument makes the mount read-only, so the file can be read under its name but not
  // written.
  BindMount mount(dir / "mounted.txt", dir / "a.txt", true);
  if (!mount.mounted()) GTEST_SKIP() << "a bind mount needs root and a system that allows mounts";
  try {
    ReplaceFile(dir / "a.txt", "new");
    ADD_FAILURE() << "a read-only file was reported written";
  } catch (const FileError& error) {
    EXPECT_EQ(error.path(), dir / "a.txt");
    EXPECT_EQ(error.reasonText(), "Read-only file system");
  }
  // The name still shows the mounted file here, so this is the contents of mounted.txt.
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "old");
  EXPECT_EQ(EntryCount(dir.path()), 2u) << "no copy or marker stays behind";
#endif
}

TEST(ReplaceFile, ANameOfTheLongestLengthWorks) {
  TempDir dir;
  // Only five bytes are left to the usual limit of 255, so a temporary name cannot be made by
  // adding a suffix to this one; ".larkspan-" with its digits and extension alone takes 30.
  const std::string name = std::string(246, 'n') + ".txt";  // 250 bytes
  WriteBytes(dir / name, "old");
  ReplaceFile(dir / name, "new");
  EXPECT_EQ(ReadBytes(dir / name), "new");
  EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(ReplaceFile, APathLongerThanTheSystemsLimitIsReached) {
  TempDir dir;
  // Each level adds 200 letters and a separator, so dividing by 201 gives the number of levels for
  // the wanted length.
  const int levels = static_cast<int>(testing::kDeepTreeLength / 201);
  testing::DeepTree tree{dir.path(), levels, std::string(200, 'd'), "a.txt"};
  tree.Create("old");
  // Without this check a tree that came out too short would let the test pass without reaching the
  // limit.
  ASSERT_GT(tree.FilePath().native().size(), testing::kPathLimit);
  EXPECT_EQ(ReadWholeFile(tree.FilePath()), "old");
  ReplaceFile(tree.FilePath(), "new");
  EXPECT_EQ(tree.ReadFile(), "new");
  tree.Remove();
}

#ifdef _WIN32
// The ACL of a file in the string form, read with the path in its long form.
std::wstring AclText(const fs::path& path) {
  std::wstring name = L"\\\\?\\" + fs::absolute(path).make_preferred().wstring();
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  EXPECT_EQ(GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &acl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  wchar_t* text = nullptr;
  EXPECT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
  // A failed conversion leaves the pointer null, which gives an empty text here; the failure
  // itself has been reported above.
  std::wstring result = text != nullptr ? text : L"";
  LocalFree(text);
  // The ACL pointer refers to memory inside the descriptor, so the descriptor is freed and the ACL
  // is not.
  LocalFree(descriptor);
  return result;
}

void SetAcl(const fs::path& path, const wchar_t* sddl) {
  std::wstring name = L"\\\\?\\" + fs::absolute(path).make_preferred().wstring();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // A failed ASSERT leaves this function only; the calling test goes on with the ACL the file had.
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL acl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
  // The protected flag keeps entries inherited from the folder out, so the file holds just what
  // the text says. The descriptor may be freed only after this call, because the ACL lies inside
  // it.
  EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, acl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  LocalFree(descriptor);
}
#endif

TEST(ReplaceFile, KeepsTheWindowsPermissionsAtAnyPathLength) {
#ifndef _WIN32
  GTEST_SKIP() << "ACLs are Windows'";
#else
  TempDir dir;
  fs::create_directory(dir / "deep");
  testing::DeepTree deep{dir / "deep", static_cast<int>(testing::kDeepTreeLength / 201),
                         std::string(200, 'd'), "a.txt"};
  deep.Create("old");
  WriteBytes(dir / "a.txt", "old");
  // Wine keeps an ACL only where the file system has extended attributes for it; elsewhere it
  // shows one made from the file's permission bits, which must then be kept as they were.
  for (const fs::path& file : {dir / "a.txt", deep.FilePath()}) {
    SCOPED_TRACE(file.native().size());
    // A protected list that gives everyone full access. A new file would normally inherit its
    // folder's entries instead, so an ACL that was not carried over shows as a different text.
    SetAcl(file, L"D:P(A;;FA;;;WD)");
    // The comparison is with the text read back before the replacement, not with the one that was
    // set, since the system may spell or store it differently.
    const std::wstring before = AclText(file);
    EXPECT_EQ(ReplaceFile(file, "new"), "") << "nothing of the file's was lost";
    EXPECT_EQ(AclText(file), before);
  }
  EXPECT_EQ(deep.ReadFile(), "new");
  deep.Remove();
#endif
}

// A folder on a 64 KB tmpfs, to fill the disk on purpose (Linux; it needs root).
class FullDisk : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test's body from running, so the tests below can rely on the
  // small disk being mounted.
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "mounts a small tmpfs";
#else
    if (!disk.mounted()) {
      GTEST_SKIP() << "mounting a small file system needs root and a system that allows mounts";
    }
#endif
  }

  // The order of these two members matters: the disk is mounted on the folder's path, so the
  // folder must exist first, and members are destroyed in reverse, so the disk goes before the
  // folder.
  TempDir dir;
  testing::SmallTmpfs disk{dir.path()};
};

TEST_F(FullDisk, ReplaceFileNamesTheTargetAndLeavesItWhole) {
  WriteBytes(dir / "a.txt", "original");
  try {
    ReplaceFile(dir / "a.txt", std::string(1 << 20, 'x'));
    ADD_FAILURE() << "a megabyte fitted in 64 KB";
  } catch (const FileError& error) {
    // The message names the target, although the space ran out before the target itself was
    // touched.
    EXPECT_EQ(std::string(error.what()),
              "cannot write file '" + (dir / "a.txt").string() + "': No space left on device");
  }
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "original");
  EXPECT_EQ(EntryCount(dir.path()), 1u) << "no temporary file stays behind";
}

// The size of new contents that fit once, but not twice, beside the filler that
// WriteTwoNamesOnANearlyFullDisk leaves on a small tmpfs.
constexpr std::size_t kRewriteSize = 28 << 10;

// a.txt with a second name, b.txt, and a filler that leaves room for one copy of new
// contents of kRewriteSize.
void WriteTwoNamesOnANearlyFullDisk(const fs::path& dir) {
  WriteBytes(dir / "a.txt", "original");
  fs::create_hard_link(dir / "a.txt", dir / "b.txt");
  // Of 64 KB, the 24 KB of filler leave at most 40. The copy of a rewrite takes 28 KB, and the
  // remaining 12 KB or less cannot hold the same 28 KB again in a.txt.
  WriteBytes(dir / "filler", std::string(24 << 10, 'f'));
}

// The copy of a rewrite in place left in `dir`, or an empty path.
fs::path InPlaceCopyIn(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    // The copy's name has digits that the tests do not know beforehand, so it is found by its
    // pattern.
    if (LeftoverKindOf(entry.path().filename()) == Leftover::InPlaceCopy) return entry.path();
  }
  return {};
}

// The disk fills up while a file with two names is rewritten in place: the file is then half
// written, and the message names the copy that holds its whole new contents.
TEST_F(FullDisk, AFailedRewriteInPlaceKeepsTheWholeCopyAndNamesIt) {
  WriteTwoNamesOnANearlyFullDisk(dir.path());
  const std::string contents(kRewriteSize, 'n');
  try {
    // The second name forces a rewrite in place. The copy is written whole first, and the space
    // runs out while a.txt itself is being written.
    ReplaceFile(dir / "a.txt", contents);
    ADD_FAILURE() << "the disk held the new contents twice";
  } catch (const FileError& error) {
    std::string message = error.what();
    // Searching backwards from position 0 can match only at the start, so this tests how the
    // message begins and leaves out the copy's name that follows.
    EXPECT_EQ(message.rfind("cannot rewrite file in place '" + (dir / "a.txt").string() +
                                "': No space left on device; its new contents are whole in '",
                            0),
              0u)
        << message;
  }
  const fs::path copy = InPlaceCopyIn(dir.path());
  ASSERT_FALSE(copy.empty());
  EXPECT_TRUE(ReadBytes(copy) == contents);
}

// A kill or a full disk in the middle of a rewrite in place leaves the copy and its marker.
// Should the name show another file when the rewrite is finished (a file mounted on the name
// came or went since), that file is not written over, and the copy stays.
TEST_F(FullDisk, FinishingAnInterruptedRewriteWritesOnlyOverTheFileThatWasBeingRewritten) {
  WriteTwoNamesOnANearlyFullDisk(dir.path());
  const std::string contents(kRewriteSize, 'n');
  // The failure is the setup here: it leaves a half-written file, its whole copy and the marker.
  EXPECT_THROW(ReplaceFile(dir / "a.txt", contents), FileError);
  // Space is freed so that finishing can succeed later, and a refusal below cannot come from a
  // full disk.
  fs::remove(dir / "filler");
  const fs::path copy = InPlaceCopyIn(dir.path());
  ASSERT_FALSE(copy.empty());

  WriteBytes(dir / "other.txt", "another file");
  // The name a.txt now belongs to another file, while the half-written one lives on as b.txt.
  fs::rename(dir / "other.txt", dir / "a.txt");
  try {
    FinishInterruptedRewrite(RootedTree(dir.path(), NativeFileCalls()), copy);
    ADD_FAILURE() << "another file was written over";
  } catch (const FileError& error) {
    EXPECT_EQ(error.path(), dir / "a.txt");
    EXPECT_EQ(error.reasonText(),
              "the name shows another file than the one being rewritten; its new "
              "contents are whole in '" +
                  copy.string() + "'");
  }
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "another file");
  EXPECT_TRUE(ReadBytes(copy) == contents) << "the copy is kept";

  fs::remove(dir / "a.txt");
  // The name leads to the half-written file again, through its other name, so the identity in the
  // marker matches once more.
  fs::create_hard_link(dir / "b.txt", dir / "a.txt");
  EXPECT_THROW(FinishInterruptedRewrite(RootedTree(dir.path(), NativeFileCalls()), copy), FileError)
      << "a second name that is not known to lie in the tree";
  EXPECT_TRUE(ReadBytes(copy) == contents) << "the copy is kept";
  // Answering two accounts for both names, which is all that separates the call that finishes from
  // the one just refused.
  const NamesInTree bothNames = [](const FileIdentity&) { return std::uint64_t{2}; };
  EXPECT_EQ(
      FinishInterruptedRewrite(RootedTree(dir.path(), NativeFileCalls()), copy, bothNames).outcome,
      InterruptedRewrite::Outcome::Finished);
  EXPECT_TRUE(ReadBytes(dir / "b.txt") == contents);
  // The two entries left are a.txt and b.txt; the filler was removed and other.txt was renamed.
  EXPECT_EQ(EntryCount(dir.path()), 2u) << "the copy and its marker are gone";
}

// The marker names the file by all of its identity, a 128-bit file ID (ReFS) included: a file
// whose ID differs only in its upper half is another file.
TEST(FinishInterruptedRewrite, ComparesTheWholeIdentityInTheMarker) {
  TempDir dir;
  WriteBytes(dir / "a.txt", "old");
  const FileIdentity identity = IdentityOf(dir / "a.txt");
  // The marker spells an identity as the volume and the file number in decimal, with a space
  // between them.
  const std::string volumeAndFile =
      std::to_string(identity.volume) + ' ' + std::to_string(identity.file);
  // A third number stands for the upper half of the ID, and without one it has to match a file
  // whose upper half is zero. The last case changes the lower half by one, which must be refused
  // as well.
  const std::pair<std::string, bool> cases[] = {
      {volumeAndFile, true},
      {volumeAndFile + " 7", false},
      {std::to_string(identity.volume) + ' ' + std::to_string(identity.file + 1), false},
  };
  for (const auto& [identityText, finished] : cases) {
    SCOPED_TRACE(identityText);
    WriteBytes(dir / "a.txt", "old");
    const fs::path copy = dir / ".larkspan-00000000000000c1.new";
    WriteBytes(copy, "new");
    // A zero byte separates the name from the identity because no file name can contain one. It is
    // added as a character, since a string literal would end at it.
    WriteBytes(dir / ".larkspan-00000000000000c1.target",
               std::string("a.txt") + '\0' + identityText);
    if (finished) {
      // The file has a single name, so no count of its names in the tree has to be passed.
      EXPECT_EQ(FinishInterruptedRewrite(RootedTree(dir.path(), NativeFileCalls()), copy).outcome,
                InterruptedRewrite::Outcome::Finished);
      EXPECT_EQ(ReadBytes(dir / "a.txt"), "new");
    } else {
      EXPECT_THROW(FinishInterruptedRewrite(RootedTree(dir.path(), NativeFileCalls()), copy),
                   FileError);
      EXPECT_EQ(ReadBytes(dir / "a.txt"), "old");
      // A refusal keeps both files, so they are cleared away by hand before the next round uses
      // the same names.
      fs::remove(copy);
      fs::remove(dir / ".larkspan-00000000000000c1.target");
    }
  }
}

TEST(LeftoverKindOf, KnowsOnlyItsOwnPatterns) {
  // A name counts only with the prefix at its very start, exactly 16 lower-case hex digits and a
  // known extension. Upper-case digits, 15 digits, ".txt" and a prefix in the middle each break
  // one of these rules, so a user's own file is not taken for a leftover.
  const std::pair<const char*, Leftover> cases[] = {
      {".larkspan-0123456789abcdef.tmp", Leftover::Temporary},
      {".larkspan-0123456789abcdef.new", Leftover::InPlaceCopy},
      {".larkspan-0123456789ABCDEF.tmp", Leftover::None},
      {".larkspan-0123456789abcde.tmp", Leftover::None},
      {".larkspan-0123456789abcdef.txt", Leftover::None},
      {"a.txt.larkspan-123.tmp", Leftover::None},
      {"notes.tmp", Leftover::None},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(LeftoverKindOf(name), expected) << name;
}

}  // namespace
}  // namespace larkspan::core
