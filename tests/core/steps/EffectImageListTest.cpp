/*
 * Checks the step that rewrites EffectImageList.txt in the Envir folder, first by the rule for a
 * single name and then on whole files. RewriteImageLibraryName turns one entry into its new name
 * or gives nothing; ConvertEffectImageList applies the change to the list and leaves the resulting
 * entries in state.EffectImages. The fixture's state and folder are shared by the calls of one
 * test, which lets a test run the step twice.
 */
#include "core/steps/EffectImageList.h"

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

// The extension counts in any case but must end the last component, where both "\" and ":" part
// components: "Data.wil\Effect" and "D:.wil:x" have none there. What stands before the extension
// is kept as it is.
TEST(RewriteImageLibraryName, ChangesOnlyWilAndPakExtensions) {
  const std::pair<std::string, std::string> cases[] = {
      {"Data\\Effect.wil", "Data\\Effect.Wzl"},
      {"Data\\Magic.Pak", "Data\\Magic.Jpk"},
      {"Effect.WIL", "Effect.Wzl"},
      {"C:Magic.pak", "C:Magic.Jpk"},
      {"Data\\Prguse.wzl", ""},
      {"Data\\Npc.wil.bak", ""},
      {"Data.old\\Effect", ""},
      {"Data.wil\\Effect", ""},
      {"D:.wil:x", ""},
      {"Effect", ""},
  };
  for (const auto& [entry, expected] : cases) {
    // An entry that needs no change yields no value; value_or turns that into the empty text the
    // table expects.
    EXPECT_EQ(RewriteImageLibraryName(AnsiView(entry)).value_or(AnsiString()).bytes(), expected)
        << entry;
  }
}

class EffectImageListTest : public ::testing::Test {
 protected:
  EffectImageListTest() { state.EnvirDir = envir.path() / ""; }
  fs::path ListPath() const { return envir / "EffectImageList.txt"; }
  TempDir envir;
  RunResults state;
};

TEST_F(EffectImageListTest, RewritesTheListTrimmedWithoutCommentsOrBlankLines) {
  WriteBytes(ListPath(),
             Gbk(";特效\n  Data\\Magic.Pak  \n\n\tData\\Effect.wil\nData\\Npc.wil.bak\r\n ;x\n"));
  ConvertEffectImageList(state);
  std::string expected = "Data\\Magic.Jpk\r\nData\\Effect.Wzl\r\nData\\Npc.wil.bak\r\n";
  EXPECT_EQ(ReadBytes(ListPath()), expected);
  // The state holds the entries as written, in file order, including the one whose name did not
  // change.
  EXPECT_EQ(state.EffectImages,
            (std::vector<AnsiString>{AnsiString("Data\\Magic.Jpk"), AnsiString("Data\\Effect.Wzl"),
                                     AnsiString("Data\\Npc.wil.bak")}));
  // The new extensions are not themselves rewritten, so the step can run again on its own output.
  ConvertEffectImageList(state);
  EXPECT_EQ(ReadBytes(ListPath()), expected) << "a second run changes nothing";
}

// The output is GBK whatever the input was. A character GBK lacks becomes "?", and the extension
// after it is still rewritten: "😀.pak" gives "?.Jpk".
TEST_F(EffectImageListTest, WritesAUtf8ListBackInGbkWithoutBom) {
  WriteBytes(ListPath(),
             "\xEF\xBB\xBF"
             "数据\\特效.wil\r\n😀.pak\r\n");
  ConvertEffectImageList(state);
  EXPECT_EQ(ReadBytes(ListPath()), Gbk("数据\\特效.Wzl\r\n?.Jpk\r\n"));
}

// A missing list is no error: none is created, and entries already in the state are not cleared.
TEST_F(EffectImageListTest, AMissingListIsSkippedAndKeepsTheEntries) {
  state.EffectImages = {AnsiString("kept")};
  ConvertEffectImageList(state);
  EXPECT_FALSE(fs::exists(ListPath()));
  EXPECT_EQ(state.EffectImages, (std::vector<AnsiString>{AnsiString("kept")}));
}

// Read back under the spelling it was written with, so the step must rewrite the file it found and
// not put a second one beside it.
TEST_F(EffectImageListTest, IsFoundWhateverItsCase) {
  WriteBytes(envir / "effectimagelist.TXT", "a.wil\n");
  ConvertEffectImageList(state);
  EXPECT_EQ(ReadBytes(envir / "effectimagelist.TXT"), "a.Wzl\r\n");
}

}  // namespace
}  // namespace larkspan::core
