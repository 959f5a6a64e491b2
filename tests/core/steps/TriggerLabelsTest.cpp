/*
 * Checks the renumbering of trigger labels at two levels. RenumberTriggerLine is given single
 * lines and returns the new label, or nothing if the line is to stay. RenumberTriggerLabels is
 * then run on real files in a temporary folder, where the bytes written back show what happens to
 * line breaks, encoding, file name and a missing file.
 */
#include "core/steps/TriggerLabels.h"

#include <gtest/gtest.h>

#include <string>

#include "core/files/FileSystem.h"
#include "support/StepsAlone.h"
#include "support/SystemFacts.h"
#include "support/TempDir.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;
using testing::Gbk;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Unlike the script line cases, these bytes reach the function as they are, so a row with Chinese
// text encodes it itself.
struct TriggerCase {
  std::string line;
  std::string expected;  // empty: the line stays as it is
};

// The number may be decimal or hexadecimal, but the result is decimal: 0x10 is 16 and gives 10016.
// Zero, negative numbers, an unclosed bracket and a marker in other case leave the line alone. The
// last number that still fits is 2147473647, which plus 10000 is exactly 2147483647.
TEST(RenumberTriggerLine, RaisesTheLabelNumberAndDropsTheRestOfTheLine) {
  const TriggerCase cases[] = {
      {"[@StdModeFunc12]", "[@StdModeFunc10012]"},
      {"  [@DropItem3]  ;" + Gbk("注释"), "[@DropItem10003]"},
      {"[@PickUpItem7]", "[@PickUpItem10007]"},
      {"[@StdModeFunc0x10]", "[@StdModeFunc10016]"},
      {"[@stdmodefunc5]", ""},
      {"[@StdModeFunc0]", ""},
      {"[@StdModeFunc-2]", ""},
      {"[@StdModeFuncA]", ""},
      {"[@StdModeFunc5", ""},
      {"#ACT DROPITEM 1", ""},
      {"StdModeFunc [@DropItem2]", ""},  // handled by the first family only
      {"; nothing here", ""},
      {"[@StdModeFunc2147483647]", ""},  // would wrap past the largest number
      {"[@StdModeFunc2147473647]", "[@StdModeFunc2147483647]"},
      // Numbers that do not fit 32 bits are no label: cut, they would be another label.
      {"[@StdModeFunc4294967297]", ""},
      {"[@DropItem99999999999]", ""},
      // 0xD5 0x5B is one character: its "[" opens no label.
      {"\xD5[@StdModeFunc5]", ""},
  };
  for (const TriggerCase& c : cases) {
    auto renumbered = RenumberTriggerLine(c.line, 10000);
    if (c.expected.empty()) {
      EXPECT_FALSE(renumbered.has_value()) << c.line;
    } else {
      EXPECT_EQ(renumbered.value_or("(unchanged)"), c.expected) << c.line;
    }
  }
}

class TriggerFile : public ::testing::Test {
 protected:
  fs::path TriggerPath() const { return dir / "Market_Def" / "QFunction-0.txt"; }
  RunResults& State() {
    // Appending an empty path leaves the folder name ending in a separator.
    state.EnvirDir = dir.path() / "";
    return state;
  }
  TempDir dir;
  RunResults state;
};

// Line breaks that were LF come back as CR LF, and the last line gains one it did not have.
// Renumbering is not idempotent: the second run takes 10012 to 20012.
TEST_F(TriggerFile, IsRewrittenInPlaceWithCrLf) {
  std::string unchanged =
      Gbk("[@Main]\n#IF\n给予 \x81\x30");  // bytes that are no GBK stay as they are
  WriteBytes(TriggerPath(), unchanged + "\n[@StdModeFunc12]\n[@DropItem3]");
  RenumberTriggerLabels(State(), 10000);
  EXPECT_EQ(ReadBytes(TriggerPath()), Gbk("[@Main]\r\n#IF\r\n给予 \x81\x30") +
                                          "\r\n[@StdModeFunc10012]\r\n[@DropItem10003]\r\n");
  RenumberTriggerLabels(State(), 10000);
  EXPECT_NE(ReadBytes(TriggerPath()).find("[@StdModeFunc20012]"), std::string::npos)
      << "a second run adds again";
}

// The byte order mark stays. The first emoji goes with the rest of its label line, while the one
// on the untouched line survives although GBK has no such character.
TEST_F(TriggerFile, KeepsItsUnicodeEncoding) {
  WriteBytes(TriggerPath(), "\xEF\xBB\xBF[@PickUpItem7] 😀\r\n😀 ok\r\n");
  RenumberTriggerLabels(State(), 5);
  EXPECT_EQ(ReadBytes(TriggerPath()), "\xEF\xBB\xBF[@PickUpItem12]\r\n😀 ok\r\n");
}

// The lengths are explicit because the literals contain zero bytes: 2 for the mark, 24 for twelve
// characters and 1 stray byte make 27, and the added CR LF makes 31. The digit is written as a hex
// escape since a plain 1 after \0 would join the octal escape.
TEST_F(TriggerFile, InUtf16WithAStrayLastByteKeepsItAfterTheLastLineBreak) {
  WriteBytes(TriggerPath(), std::string("\xFE\xFF\0[\0@\0D\0r\0o\0p\0I\0t\0e\0m\0\x31\0]\x42", 27));
  RenumberTriggerLabels(State(), 1);
  EXPECT_EQ(ReadBytes(TriggerPath()),
            std::string("\xFE\xFF\0[\0@\0D\0r\0o\0p\0I\0t\0e\0m\0\x32\0]\0\r\0\n\x42", 31));
}

TEST_F(TriggerFile, IsFoundWhateverTheCaseOfItsNames) {
  WriteBytes(dir / "MARKET_DEF" / "qfunction-0.txt", "[@DropItem1]");
  RenumberTriggerLabels(State(), 1);
  EXPECT_EQ(ReadBytes(dir / "MARKET_DEF" / "qfunction-0.txt"), "[@DropItem2]\r\n");
  // Where names ignore case, this path would find the very file just written, so the check makes
  // sense only elsewhere.
  if (!testing::kNamesIgnoreCase) {
    EXPECT_FALSE(fs::exists(TriggerPath())) << "no second file under the tool's own spelling";
  }
}

TEST_F(TriggerFile, ThatIsMissingIsNeitherCreatedNorWritten) {
  EXPECT_THROW(RenumberTriggerLabels(State(), 10000), core::FileError);
  EXPECT_FALSE(fs::exists(dir / "Market_Def"));
  // This makes a folder with the trigger file's own name, the second way the file can be
  // unavailable; it must still be a folder after the error.
  fs::create_directories(TriggerPath());
  EXPECT_THROW(RenumberTriggerLabels(State(), 10000), core::FileError);
  EXPECT_TRUE(fs::is_directory(TriggerPath()));
}

}  // namespace
}  // namespace larkspan::core
