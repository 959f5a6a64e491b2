/*
 * Lays out a fixed set of input files for a whole run and collects the file changes the run
 * reports. A test writes the tree, passes the observer to the run and then compares the recorded
 * changes.
 */
#include "SmallEnvir.h"

#include <algorithm>

#include "TempDir.h"

namespace larkspan::testing {
namespace fs = std::filesystem;

void WriteSmallEnvir(const fs::path& envir, const fs::path& plugin) {
  WriteBytes(envir / "Market_Def" / "QFunction-0.txt", kSmallTriggerBefore);
  WriteBytes(envir / "EffectImageList.txt", "a.WIL\r\n;comment\r\nb.PAK\r\nc.bmp\r\n");
  WriteBytes(envir / "Npc_def" / "a.txt", Gbk("[@main]\r\n<ItemShow:7:宝石>\r\n<ItemShow:x:坏>"
                                              "\r\nSOCKETABLEITEM 1 2 3 4 5 6 7 8 9\r\n"));
  WriteBytes(envir / "Npc_def" / "same.txt", "[@main]\r\nnothing to convert\r\n");
  WriteBytes(plugin / "effects.txt", Gbk("光柱 12 8 0 1 -20 100 5\r\n"));
  WriteBytes(plugin / "bindings.txt", Gbk("SWORD 光柱\r\n"));
}

void RecordingChanges::OnFileChanged(const core::FileChange& change) {
  // The contents are copied into strings of the record's own, so they stay valid after the call.
  // generic_string gives "/" on Windows too.
  changes.push_back({change.relative.generic_string(), change.kind, std::string(change.before),
                     std::string(change.after)});
}

std::vector<std::string> RecordingChanges::Paths() const {
  std::vector<std::string> paths;
  for (const RecordedChange& change : changes) paths.push_back(change.relative);
  // Sorts a copy; `changes` keeps the order of arrival. A path reported twice appears twice.
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace larkspan::testing
