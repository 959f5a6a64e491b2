#include "core/encoding/PathText.h"

#include <gtest/gtest.h>

#include <string>

namespace larkspan::core {
namespace {

struct PathCase {
  std::string native;   // the name bytes as a Linux system holds them
  std::string log;      // AnsiFromPath: GBK bytes
  std::string display;  // DisplayFromPath: UTF-8
};

TEST(PathText, EachNameIsConvertedOrKeptOnItsOwnAndNothingBreaksALine) {
  if constexpr (!std::is_same_v<std::filesystem::path::value_type, char>) {
    GTEST_SKIP() << "names are UTF-16 on this system, never bytes that are not UTF-8";
  }
  const PathCase cases[] = {
      // A UTF-8 folder (数据) beside a GBK one (甲, BC D7).
      {"/srv/\xE6\x95\xB0\xE6\x8D\xAE/Envir/\xBC\xD7/a.txt",
       "/srv/\xCA\xFD\xBE\xDD/Envir/\xBC\xD7/a.txt", "/srv/数据/Envir/甲/a.txt"},
      {"/srv/b\nc.txt", "/srv/b\\x0Ac.txt", "/srv/b\\x0Ac.txt"},
      {"/srv/b\x1B[31m.txt", "/srv/b\\x1B[31m.txt", "/srv/b\\x1B[31m.txt"},
      // A literal backslash is escaped too, so that the line above names one file only.
      {"/srv/b\\x0Ac.txt", "/srv/b\\\\x0Ac.txt", "/srv/b\\\\x0Ac.txt"},
      // U+009B, a C1 control that terminals take for the start of a sequence.
      {"/srv/c\xC2\x9B"
       "31m.txt",
       "/srv/c?31m.txt", "/srv/c\\u009B31m.txt"},
      // U+202E turns what follows into right-to-left order on the screen.
      {"/srv/\xE2\x80\xAEtxt.exe", "/srv/?txt.exe", "/srv/\\u202Etxt.exe"},
      // 乗 is 81 5C in GBK: its second byte looks like a backslash and is left alone.
      {"/srv/\x81\x5C.txt", "/srv/\x81\x5C.txt", "/srv/乗.txt"},
  };
  for (const PathCase& c : cases) {
    std::filesystem::path path(c.native);
    EXPECT_EQ(AnsiFromPath(path).bytes(), c.log) << c.display;
    EXPECT_EQ(DisplayFromPath(path).bytes(), c.display) << c.display;
  }
  EXPECT_TRUE(IsUtf8Path("/srv/数据/a.txt"));
  EXPECT_FALSE(IsUtf8Path("/srv/\xE6\x95\xB0/\xBC\xD7"));
  // Text in UTF-8 is valid UTF-8 whatever the name holds; its own bytes are the exact text.
  const std::filesystem::path gbk("/srv/\xE6\x95\xB0/\xBC\xD7.txt");
  EXPECT_EQ(Utf8FromPath(gbk).bytes(), "/srv/数/\xEF\xBF\xBD\xEF\xBF\xBD.txt");
  EXPECT_EQ(ExactTextFromPath(gbk).bytes(), "/srv/\xE6\x95\xB0/\xBC\xD7.txt");
}

// Outside text that claims to be UTF-8 (a planted run record's failure, a lock holder's name)
// reaches a terminal with its invalid bytes and its controls written as \xNN.
TEST(PathText, OutsideTextShowsItsInvalidBytesAndControlsEscaped) {
  EXPECT_EQ(EscapeForDisplay(Utf8View("bad \xB2\xE2 \x1B[31mred")).bytes(),
            "bad \\xB2\\xE2 \\x1B[31mred");
  EXPECT_EQ(EscapeForDisplay(Utf8View("测试")).bytes(), "测试");
}

// Windows names are UTF-16 and always convert; one with a lone surrogate, which no UTF-8 can
// spell, shows U+FFFD (and "?" in the log) in its place.
TEST(PathText, WindowsNamesAreConvertedAndALoneSurrogateShowsAsAReplacement) {
#ifndef _WIN32
  GTEST_SKIP() << "names are bytes on this system";
#else
  const std::filesystem::path path(std::wstring{L'C', L':', L'\\', wchar_t(0x6570), wchar_t(0x636E),
                                                L'\\', L'a', wchar_t(0xD800), L'.', L't', L'x',
                                                L't'});  // C:\数据\a?.txt
  EXPECT_TRUE(IsUtf8Path(path));
  EXPECT_EQ(Utf8FromPath(path).bytes(), "C:\\\xE6\x95\xB0\xE6\x8D\xAE\\a\xEF\xBF\xBD.txt");
  EXPECT_EQ(DisplayFromPath(path).bytes(), "C:\\\xE6\x95\xB0\xE6\x8D\xAE\\a\xEF\xBF\xBD.txt");
  EXPECT_EQ(AnsiFromPath(path).bytes(), "C:\\\xCA\xFD\xBE\xDD\\a?.txt");
#endif
}

// The in-place rewrite's marker names its file by this text: the name must come back whole.
TEST(PathText, ExactTextGivesTheSamePathBack) {
#ifdef _WIN32
  const std::filesystem::path path(std::wstring{L'a', wchar_t(0xD800), L'.', L't', L'x', L't'});
  EXPECT_EQ(ExactTextFromPath(path).bytes(), "a\xED\xA0\x80.txt");
#else
  const std::filesystem::path path("\xBC\xD7/a\n.txt");
  EXPECT_EQ(ExactTextFromPath(path).bytes(), "\xBC\xD7/a\n.txt");
#endif
  EXPECT_EQ(PathFromExactText(ExactTextFromPath(path)), path);
}

}  // namespace
}  // namespace larkspan::core
