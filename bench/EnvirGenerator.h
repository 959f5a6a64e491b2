// A synthetic Envir directory like real ones, of any size, the same for the same seed.
#pragma once

#include <cstdint>
#include <filesystem>

namespace larkspan::bench {

struct EnvirOptions {
  int scripts = 1000;
  std::uint64_t seed = 1;
  // How many scripts in a hundred hold item tags and socket commands.
  int indexPercent = 30;
  // The largest script in bytes; the smallest has 300, and most stay near the small end.
  std::size_t largestScript = 300000;
};

struct GeneratedEnvir {
  std::filesystem::path envir;       // root/Envir
  std::filesystem::path effectFile;  // root/Plugin/...
  std::filesystem::path bindingFile;
  std::uintmax_t scriptBytes = 0;  // all scripts together
};

// Writes the tree below `root`: scripts of a few hundred bytes to a few hundred kilobytes in
// nested folders of Market_Def, Npc_def and QuestDiary (mostly GBK, a few percent UTF-8
// with a byte-order mark, by default about a third with item tags and socket commands), a large
// Market_Def/QFunction-0.txt, an EffectImageList.txt and a pair of plug-in files.
GeneratedEnvir GenerateEnvir(const std::filesystem::path& root, const EnvirOptions& options);

}  // namespace larkspan::bench
