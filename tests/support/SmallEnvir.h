// A small Envir directory and plug-in for tests of whole runs: every step has a file to
// change, the trigger file is changed by two steps, one script needs a manual fix and one
// stays as it is.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/outputs/RunOutputs.h"

namespace larkspan::testing {

// Writes the tree below `envir` and the plug-in files `effects.txt` and `bindings.txt` in
// `plugin`.
void WriteSmallEnvir(const std::filesystem::path& envir, const std::filesystem::path& plugin);

// What the trigger file of WriteSmallEnvir holds before and after a run with offset 10000.
inline constexpr const char* kSmallTriggerBefore =
    "[@DropItem1]\r\n[@StdModeFunc2]\r\n<ItemShow:5:x>\r\n";
inline constexpr const char* kSmallTriggerAfter =
    "[@DropItem10001]\r\n[@StdModeFunc10002]\r\n<ItemShow:10005:x>\r\n";

// A change as a test compares it.
struct RecordedChange {
  std::string relative;  // with "/" between names
  core::FileChangeKind kind;
  std::string before;
  std::string after;
  bool operator==(const RecordedChange&) const = default;
};

class RecordingChanges : public core::FileChangeObserver {
 public:
  void OnFileChanged(const core::FileChange& change) override;
  std::vector<RecordedChange> changes;
  // The relative paths, sorted.
  std::vector<std::string> Paths() const;
};

}  // namespace larkspan::testing
