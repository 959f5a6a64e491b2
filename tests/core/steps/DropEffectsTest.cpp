/*
 * Feeds small plugin files to ConvertDropEffects and compares the two lists it writes byte for
 * byte. Convert puts an effect file and a binding file in the plugin folder and runs the step,
 * which leaves its effects in the shared state and its lists in the Envir folder, where EffectList
 * and BindingList read them back. Effects are numbered from 10000 in file order, and a binding
 * line joins an item to an effect by name, so the expected IDs follow from the order of the effect
 * lines. Both lists are GBK with CR LF line ends, whatever the encoding of the input.
 */
#include "core/steps/DropEffects.h"

#include <gtest/gtest.h>

#include "core/files/FileSystem.h"
#include "support/StepsAlone.h"
#include "support/TempDir.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;
using testing::Gbk;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The headings as their literal GBK bytes:
// ";光柱特效ID,WIL资源序号,图片索引,图片张数,播放速度,绘制偏移X,绘制偏移Y,修复模式,普通绘制,
// 最上层显示,特效备注" and ";光柱特效ID,物品名字".
const std::string kEffectHeading =
    "\x3B\xB9\xE2\xD6\xF9\xCC\xD8\xD0\xA7ID,WIL\xD7\xCA\xD4\xB4\xD0\xF2\xBA\xC5,"
    "\xCD\xBC\xC6\xAC\xCB\xF7\xD2\xFD,\xCD\xBC\xC6\xAC\xD5\xC5\xCA\xFD,"
    "\xB2\xA5\xB7\xC5\xCB\xD9\xB6\xC8,\xBB\xE6\xD6\xC6\xC6\xAB\xD2\xC6X,"
    "\xBB\xE6\xD6\xC6\xC6\xAB\xD2\xC6Y,\xD0\xDE\xB8\xB4\xC4\xA3\xCA\xBD,"
    "\xC6\xD5\xCD\xA8\xBB\xE6\xD6\xC6,\xD7\xEE\xC9\xCF\xB2\xE3\xCF\xD4\xCA\xBE,"
    "\xCC\xD8\xD0\xA7\xB1\xB8\xD7\xA2\r\n";
const std::string kBindingHeading =
    "\x3B\xB9\xE2\xD6\xF9\xCC\xD8\xD0\xA7ID,\xCE\xEF\xC6\xB7\xC3\xFB\xD7\xD6\r\n";

class DropEffectsTest : public ::testing::Test {
 protected:
  // Appending an empty component ends the path with a separator.
  DropEffectsTest() { state.EnvirDir = envir.path() / ""; }

  // Overwrites both input files, so a test can convert again with the same state; the second call
  // must not depend on what the first left there.
  void Convert(const std::string& effects, const std::string& bindings,
               PluginKind kind = PluginKind::Other) {
    WriteBytes(plugin / "effects.txt", effects);
    WriteBytes(plugin / "bindings.txt", bindings);
    ConvertDropEffects(state, plugin / "effects.txt", plugin / "bindings.txt", kind);
  }
  std::string EffectList() const { return ReadBytes(envir / "DropEffectList.txt"); }
  std::string BindingList() const { return ReadBytes(envir / "DropItemEffectList.txt"); }

  TempDir envir;
  TempDir plugin;
  RunResults state;
};

// With the numbers after the name called n1 to n7, Other writes n1 n2 n3 n6 n4 n5 0 n7 0 and Esp
// writes n2 n3 n4 n7 n5 n6 0 n1 0, each between the ID and the name. For Other, n6 = -20 therefore
// lands in the fourth column; for Esp, n1 = 5 lands in the eighth.
TEST_F(DropEffectsTest, MapsBothLayouts) {
  Convert("1001 5 12 8 100 0 -20 1\n", "");
  EXPECT_EQ(EffectList(), kEffectHeading + "10000\t5\t12\t8\t-20\t100\t0\t0\t1\t0\t1001\r\n");
  EXPECT_EQ(BindingList(), kBindingHeading);
  // The same state again: numbering restarts at 10000 and the list is replaced, not extended.
  Convert("1001 5 12 8 100 0 -20 1\n", "", PluginKind::Esp);
  EXPECT_EQ(EffectList(), kEffectHeading + "10000\t12\t8\t100\t1\t0\t-20\t0\t5\t0\t1001\r\n");
}

// Comments, blank lines and a line of separators alone take no ID. "|" and "," part fields as a
// space does. A missing or unreadable number becomes -1 without shifting the others: in "B x 2"
// the 2 stays second. Numbers past the seventh, 8 and 9 on line A, are dropped.
TEST_F(DropEffectsTest, SkipsCommentsAndBlanksAndFillsMissingNumbers) {
  Convert("  ;1003 1 2 3\n\n1002|7,3\n \t\r\n|||\nA 1 2 3 4 5 6 7 8 9\nB x 2\n", "");
  EXPECT_EQ(EffectList(), kEffectHeading +
                              "10000\t7\t3\t-1\t-1\t-1\t-1\t0\t-1\t0\t1002\r\n"
                              "10001\t1\t2\t3\t6\t4\t5\t0\t7\t0\tA\r\n"
                              "10002\t-1\t2\t-1\t-1\t-1\t-1\t0\t-1\t0\tB\r\n");
}

TEST_F(DropEffectsTest, AnEmptyEffectFileGivesTheHeadingAlone) {
  Convert("", "");
  EXPECT_EQ(EffectList(), kEffectHeading);
  EXPECT_TRUE(state.DropEffects.empty());
}

TEST_F(DropEffectsTest, CutsTheNoteButBindsTheFullName) {
  std::string longName = "abcdefghijklmnopqrstuvwxy";  // 25 bytes
  std::string chinese =
      Gbk("一二三四五六七八九十") + "x" + Gbk("一");  // the cut falls inside the last character
  Convert(longName + " 1\n" + chinese + " 2\n", "sword " + longName + "\n");
  // A note holds at most 20 bytes: the 25 letters end at "t", and ten two-byte characters fill it
  // exactly.
  EXPECT_EQ(EffectList(),
            kEffectHeading + "10000\t1\t-1\t-1\t-1\t-1\t-1\t0\t-1\t0\tabcdefghijklmnopqrst\r\n" +
                "10001\t2\t-1\t-1\t-1\t-1\t-1\t0\t-1\t0\t" + Gbk("一二三四五六七八九十") + "\r\n");
  // The state keeps all 25 bytes, and the binding line is matched against those; matched against
  // the cut note, the sword would find no effect.
  EXPECT_EQ(state.DropEffects[0].name.bytes(), longName);
  EXPECT_EQ(BindingList(), kBindingHeading + "10000\tsword\r\n");
}

TEST_F(DropEffectsTest, BindsToTheFirstEffectOfANameAndReplacesRepeatedItemsInPlace) {
  // The effects get 10000 to 10003. 屠龙 is first bound to 10000, the earlier of the two 金光柱, then
  // rebound to 10001 while keeping its first row. Names match without regard to ASCII case, so
  // SWORD replaces Sword and brings its own spelling. A binding to an unknown effect, or with no
  // effect at all, gives no row.
  Convert(Gbk("金光柱 1\n红光柱 2\n金光柱 3\n") + "Glow 4\n",
          Gbk("屠龙 金光柱\n裁决 红光柱\n屠龙 红光柱\n") +
              "Sword glow\nSWORD GLOW\nnone missing\nlonely\n");
  ASSERT_EQ(state.DropEffects.size(), 4u);
  EXPECT_EQ(state.DropEffects[2].name.bytes(), Gbk("金光柱"));
  EXPECT_EQ(state.DropEffects[2].effect.Id, 10002)
      << "a repeated name gets an ID and a row of its own";
  EXPECT_EQ(BindingList(), kBindingHeading + "10001\t" + Gbk("屠龙") + "\r\n10001\t" + Gbk("裁决") +
                               "\r\n10003\tSWORD\r\n");
}

TEST_F(DropEffectsTest, ComparesNamesCharacterByCharacter) {
  // 說 D5 66 and 誇 D5 46, 紅 BC 74 and 糡 BC 54 differ only in a second byte that looks like
  // a letter; 質 is D9 7C, whose second byte looks like "|". Full-width and Cyrillic letters
  // have a case of their own.
  Convert(Gbk("說 1\n誇 2\n質地|3|4\nＡ 5\nЖ 6\n"),
          Gbk("紅 說\n糡 誇\n甲 誇\nx ａ\ny ж\nＢ 說\nｂ 誇\n"));
  EXPECT_EQ(EffectList(), kEffectHeading +
                              "10000\t1\t-1\t-1\t-1\t-1\t-1\t0\t-1\t0\t\xD5\x66\r\n"
                              "10001\t2\t-1\t-1\t-1\t-1\t-1\t0\t-1\t0\t\xD5\x46\r\n"
                              "10002\t3\t4\t-1\t-1\t-1\t-1\t0\t-1\t0\t\xD9\x7C\xB5\xD8\r\n"
                              "10003\t5\t-1\t-1\t-1\t-1\t-1\t0\t-1\t0\t\xA3\xC1\r\n"
                              "10004\t6\t-1\t-1\t-1\t-1\t-1\t0\t-1\t0\t\xA7\xA8\r\n");
  // Seven bindings give six rows. Folding case byte by byte would take BC 74 and BC 54 for one
  // item, and D5 66 and D5 46 for one effect, so that 10001 would turn into 10000.
  EXPECT_EQ(BindingList(), kBindingHeading +
                               "10000\t\xBC\x74\r\n"  // 紅 說
                               "10001\t\xBC\x54\r\n"  // 糡 誇
                               "10001\t\xBC\xD7\r\n"  // 甲 誇
                               "10003\tx\r\n"         // ａ is Ａ
                               "10004\ty\r\n"         // ж is Ж
                               "10001\t\xA3\xE2\r\n"  // ｂ replaces Ｂ in its place
  );
}

TEST_F(DropEffectsTest, AnUnreadableInputWritesNothing) {
  WriteBytes(envir / "DropEffectList.txt", "old");
  WriteBytes(plugin / "effects.txt", "A 1\n");
  // A folder under the file's name makes the second input unreadable while the first reads well.
  // The old list must survive, so both inputs have to be read before either list is written.
  fs::create_directory(plugin / "bindings.txt");
  EXPECT_THROW(
      ConvertDropEffects(state, plugin / "effects.txt", plugin / "bindings.txt", PluginKind::Other),
      core::FileError);
  EXPECT_EQ(ReadBytes(envir / "DropEffectList.txt"), "old");
  EXPECT_FALSE(fs::exists(envir / "DropItemEffectList.txt"));
}

TEST_F(DropEffectsTest, ReadsUnicodePluginFilesIntoGbkLists) {
  // One input is UTF-8 and the other UTF-16LE, each told by its own byte order mark, and the
  // effect name must still match across them. The length 16 is needed because the text holds zero
  // bytes, at which a plain C string would end.
  Convert("\xEF\xBB\xBF金光柱 1\r\n",
          "\xFF\xFE" + std::string("\x60\x5C\x99\x9F \0\xD1\x91\x49\x51\xF1\x67\r\0\n\0", 16));
  EXPECT_EQ(EffectList(),
            kEffectHeading + "10000\t1\t-1\t-1\t-1\t-1\t-1\t0\t-1\t0\t" + Gbk("金光柱") + "\r\n");
  EXPECT_EQ(BindingList(), kBindingHeading + "10000\t" + Gbk("屠龙") + "\r\n");
}

}  // namespace
}  // namespace larkspan::core
