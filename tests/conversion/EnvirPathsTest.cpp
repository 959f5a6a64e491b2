/*
 * Checks how path parts are matched against the entries on disk: letter case is ignored, the exact
 * spelling wins, and the given spelling is kept where nothing matches. Each test builds its own
 * temporary tree.
 */
#include "conversion/EnvirPaths.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace larkspan::conversion {
namespace {

using testing::TempDir;
using testing::WriteBytes;

TEST(ResolveEnvirPath, MatchesFixedNamesWhateverTheirCase) {
  TempDir dir;
  WriteBytes(dir / "market_def" / "QFUNCTION-0.TXT", "");
  EXPECT_EQ(ResolveEnvirPath(dir.path(), {"Market_Def", "QFunction-0.txt"}),
            dir / "market_def" / "QFUNCTION-0.TXT");
}

TEST(ResolveEnvirPath, PrefersTheExactSpellingThenByteOrder) {
  TempDir dir;
  WriteBytes(dir / "npc_def" / "a.txt", "");
  WriteBytes(dir / "NPC_DEF" / "a.txt", "");
  // Neither folder is spelled Npc_def, so byte order decides: 'P' (0x50) sorts before 'p' (0x70).
  EXPECT_EQ(ResolveEnvirPath(dir.path(), {"Npc_def"}), dir / "NPC_DEF");
  WriteBytes(dir / "Npc_def" / "a.txt", "");
  EXPECT_EQ(ResolveEnvirPath(dir.path(), {"Npc_def"}), dir / "Npc_def");
}

TEST(ResolveEnvirPath, KeepsTheGivenSpellingForWhatDoesNotExist) {
  TempDir dir;
  EXPECT_EQ(ResolveEnvirPath(dir.path(), {"DropEffectList.txt"}), dir / "DropEffectList.txt");
  EXPECT_EQ(ResolveEnvirPath(dir.path(), {"Market_Def", "QFunction-0.txt"}),
            dir / "Market_Def" / "QFunction-0.txt");
}

}  // namespace
}  // namespace larkspan::conversion
