// A chain of folders deeper than the system's limit on a path, built and read back one
// folder at a time, since no whole path reaches its bottom.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace larkspan::testing {

struct DeepTree {
  std::filesystem::path root;
  int depth = 0;
  std::string folderName;
  std::string fileName;

  // The file at the bottom, as one (too long) path.
  std::filesystem::path FilePath() const;
  // Creates the folders below `root` and writes the file at the bottom.
  void Create(std::string_view bytes) const;
  std::string ReadFile() const;
  // Removes the file and the folders, bottom up, in time linear in the depth.
  void Remove() const;
};

}  // namespace larkspan::testing
