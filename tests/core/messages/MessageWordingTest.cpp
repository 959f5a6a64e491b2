// Messages in words: values in place, paths shown once, system errors by the table.
#include "core/messages/MessageWording.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <stdexcept>

#include "core/files/FileSystem.h"
#include "core/messages/MessageError.h"
#include "core/messages/SystemErrors.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;

// The expected texts are written with '/', but a path joined on Windows has a backslash, so there
// each '/' is turned. It turns every slash in the text, so wording such as "input/output error"
// must be compared without it.
std::string Native(std::string text) {
#ifdef _WIN32
  for (char& c : text) c = c == '/' ? '\\' : c;
#endif
  return text;
}

TEST(MessageWording, AFileFailureReadsInEitherLanguage) {
  struct Case {
    MessageId action;
    // A reason may be a message id, a Message with values of its own or a std::error_code. The
    // rows pass all three kinds, and each must come out in the language of the whole message.
    MessageArgument reason;
    const char* english;
    const char* chinese;
  };
  // 4294967296 is 2 to the power 32, one more than 32 bits can hold. It is expected without
  // separators because it is passed as a plain number and not as a Count.
  const Case cases[] = {
      {MessageId::CannotLockFile, MessageId::NotRegularFile,
       "cannot lock file 'Envir/a.txt': not a regular file",
       "无法锁定文件 'Envir/a.txt'：不是普通文件"},
      {MessageId::CannotBackUpTo, MessageId::BackupFolderTaken,
       "cannot back up to 'Envir/a.txt': the folder holds a backup already; choose an empty folder",
       "无法备份到 'Envir/a.txt'：该文件夹已存有备份；请选择一个空文件夹"},
      {MessageId::CannotReadFile, Message(MessageId::OutOfMemoryForBytes, {4294967296LL}),
       "cannot read file 'Envir/a.txt': out of memory for its 4294967296 bytes",
       "无法读取文件 'Envir/a.txt'：内存不足，无法读入其 4294967296 字节"},
      {MessageId::CannotOpenFile, std::make_error_code(std::errc::no_such_file_or_directory),
       "cannot open file 'Envir/a.txt': no such file or folder",
       "无法打开文件 'Envir/a.txt'：文件或文件夹不存在"},
  };
  for (const Case& c : cases) {
    // The order of the values is fixed: action, path, reason. The last row thus gives "cannot open
    // file", then the quoted path, then "no such file or folder".
    const Message message(MessageId::FileFailure,
                          {c.action, fs::path("Envir") / "a.txt", c.reason});
    EXPECT_EQ(Worded(message, MessageLanguage::English).bytes(), Native(c.english));
    EXPECT_EQ(Worded(message, MessageLanguage::Chinese).bytes(), Native(c.chinese));
  }
}

TEST(MessageWording, SystemErrorsAreWordedByTheTableWithTheirNumberAsTheLastResort) {
  struct Case {
    std::error_code code;
    const char* english;
    const char* chinese;
  };
  // On Windows the system category holds Win32 numbers, so its 5 and the generic EACCES are
  // different codes that must reach the same words. Elsewhere both categories hold errno values.
  // 99999 and the Windows code 1392 are expected to show just their number.
  const Case cases[] = {
      {std::error_code(EACCES, std::generic_category()), "access denied", "拒绝访问"},
      {std::error_code(ENOSPC, std::generic_category()), "no space left on the disk",
       "磁盘空间不足"},
      {std::error_code(EROFS, std::generic_category()), "the file system is read-only",
       "文件系统为只读"},
      {std::error_code(ELOOP, std::generic_category()), "too many links, or a loop of links",
       "链接过多，或链接形成了循环"},
      {std::error_code(EXDEV, std::generic_category()), "it lies on another disk",
       "它位于另一个磁盘上"},
      {std::error_code(99999, std::generic_category()), "system error 99999", "系统错误 99999"},
#ifdef _WIN32
      {std::error_code(32, std::system_category()), "the file is in use by another process",
       "文件正被另一个进程使用"},
      {std::error_code(5, std::system_category()), "access denied", "拒绝访问"},
      {std::error_code(1392, std::system_category()), "system error 1392", "系统错误 1392"},
#else
      {std::error_code(EIO, std::system_category()), "input/output error", "输入/输出错误"},
#endif
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Worded(SystemErrorMessage(c.code), MessageLanguage::English).bytes(), c.english);
    EXPECT_EQ(Worded(SystemErrorMessage(c.code), MessageLanguage::Chinese).bytes(), c.chinese);
  }
}

#ifndef _WIN32
// A GBK name is shown decoded, once, and never as its raw bytes beside it.
TEST(MessageWording, APathThatIsNotUtf8IsShownDecodedOnce) {
  // The bytes can stand in a path unchanged only where paths are byte strings, hence the platform
  // guard. \xb1 cannot begin a UTF-8 character, so the name has to be read as GBK.
  const fs::path copy = fs::path("\xb1\xb8\xb7\xdd") / ".larkspan-0.tmp";  // 备份 in GBK
  // Nested twice: the reason of the failure is itself a Message, which takes an error code and a
  // second path.
  const Message message(
      MessageId::FileFailure,
      {MessageId::CannotRewriteFileInPlace, fs::path("a.txt"),
       Message(MessageId::NewContentsWholeIn, {std::make_error_code(std::errc::io_error), copy})});
  EXPECT_EQ(Worded(message, MessageLanguage::Chinese).bytes(),
            "无法原地改写文件 'a.txt'：输入/输出错误；新内容完整保存在 '备份/.larkspan-0.tmp'");
}
#endif

TEST(MessageWording, ACountHasItsThousandsGroupedInBothLanguagesAndANumberDoesNot) {
  // The values sit on both sides of a group boundary: 999 has no comma, 1000 has the first. The
  // minus sign must not count as a digit, or -999999 would become "-,999,999".
  const struct {
    std::int64_t number;
    const char* grouped;
  } cases[] = {{0, "0"},          {999, "999"},         {1000, "1,000"},
               {20006, "20,006"}, {100000, "100,000"},  {1234567, "1,234,567"},
               {-1000, "-1,000"}, {-999999, "-999,999"}};
  for (const auto& each : cases) {
    EXPECT_EQ(GroupedDecimal(each.number).bytes(), each.grouped) << each.number;
  }
  // Wrapping the number in Count is what asks for grouping, so 1234 is worded as "1,234" in both
  // languages.
  const Message listed(MessageId::ListingScripts, {Count{1234}});
  EXPECT_EQ(Worded(listed, MessageLanguage::Chinese).bytes(), "正在读取脚本目录… 1,234 个文件");
  EXPECT_EQ(Worded(listed, MessageLanguage::English).bytes(),
            "Reading the script folders… 1,234 files");
  // 10000 is passed bare here and stays "10000", where a Count would give "10,000".
  EXPECT_EQ(Worded(Message(MessageId::RestoreSummary, {10000, 2, fs::path("b")}),
                   MessageLanguage::English)
                .bytes(),
            "10000 restored, 2 removed, from b");
}

TEST(MessageWording, OutsideTextIsEscaped) {
  // The value holds a terminal sequence that clears the screen. Only its ESC byte is replaced, by
  // the four characters \x1B; the printable "[2J" stays.
  EXPECT_EQ(Worded(Message(MessageId::LockedByAnotherRun, {Utf8String("x\x1b[2J")}),
                   MessageLanguage::English)
                .bytes(),
            "another run is converting this Envir directory: x\\x1B[2J. Nothing was changed");
}

TEST(MessageWording, AFailureGivesItsMessageAndTheLogKeepsTheSystemsOwnWords) {
  const std::error_code readOnly = std::make_error_code(std::errc::read_only_file_system);
  const FileError failure(MessageId::CannotSync, fs::path("Envir"), readOnly);
  EXPECT_EQ(Worded(MessageOf(failure), MessageLanguage::Chinese).bytes(),
            "无法写入磁盘 'Envir'：文件系统为只读");
  // The expected text is put together from platform::MessageOf because the system's own words
  // differ between platforms. what() keeps those words in English order, whatever language the
  // message above is worded in.
  EXPECT_EQ(std::string(failure.what()),
            "cannot sync 'Envir': " + platform::MessageOf(readOnly).bytes());
  // Exceptions that carry no Message still get one: bad_alloc has a wording of its own, and the
  // runtime_error below has its what() text placed in a general one.
  EXPECT_EQ(Worded(MessageOf(std::bad_alloc()), MessageLanguage::Chinese).bytes(), "内存不足");
  EXPECT_EQ(Worded(MessageOf(std::runtime_error("odd")), MessageLanguage::English).bytes(),
            "unexpected failure: odd");
}

}  // namespace
}  // namespace larkspan::core
