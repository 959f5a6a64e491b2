/*
 * Checks how a list of fixed names is resolved below a root folder: a name found on disk in
 * another case gives the spelling on disk, and a missing one keeps the spelling asked for.
 */
#include "core/outputs/EnvirLayout.h"

#include <gtest/gtest.h>

#include "support/SystemFacts.h"
#include "support/TempDir.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteBytes;

TEST(ResolveEnvirPath, MatchesFixedNamesWhateverTheirCase) {
  TempDir dir;
  WriteBytes(dir / "market_def" / "QFUNCTION-0.TXT", "");
  fs::path resolved =
      ResolveEnvirPath(dir.path(), {"Market_Def", "QFunction-0.txt"}, NativeFileCalls());
  // Where case is ignored either spelling opens the file, so only its identity is compared.
  if (testing::kNamesIgnoreCase) {
    EXPECT_TRUE(fs::equivalent(resolved, dir / "market_def" / "QFUNCTION-0.TXT"));
  } else {
    EXPECT_EQ(resolved, dir / "market_def" / "QFUNCTION-0.TXT");
  }
}

TEST(ResolveEnvirPath, PrefersTheExactSpellingThenByteOrder) {
  if (testing::kNamesIgnoreCase) GTEST_SKIP() << "names that differ only in case are one name here";
  TempDir dir;
  WriteBytes(dir / "npc_def" / "a.txt", "");
  WriteBytes(dir / "NPC_DEF" / "a.txt", "");
  // No exact match exists yet, and 'N' (0x4E) sorts before 'n' (0x6E), so NPC_DEF wins.
  EXPECT_EQ(ResolveEnvirPath(dir.path(), {"Npc_def"}, NativeFileCalls()), dir / "NPC_DEF");
  WriteBytes(dir / "Npc_def" / "a.txt", "");
  // The exact spelling now wins, although NPC_DEF still sorts first.
  EXPECT_EQ(ResolveEnvirPath(dir.path(), {"Npc_def"}, NativeFileCalls()), dir / "Npc_def");
}

TEST(ResolveEnvirPath, KeepsTheGivenSpellingForWhatDoesNotExist) {
  TempDir dir;
  EXPECT_EQ(ResolveEnvirPath(dir.path(), {"DropEffectList.txt"}, NativeFileCalls()),
            dir / "DropEffectList.txt");
  EXPECT_EQ(ResolveEnvirPath(dir.path(), {"Market_Def", "QFunction-0.txt"}, NativeFileCalls()),
            dir / "Market_Def" / "QFunction-0.txt");
}

}  // namespace
}  // namespace larkspan::core
