// A chain of folders deeper than the system's limit on a path, built and read back one
// folder at a time, since no whole path reaches its bottom.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace larkspan::testing {

// How long the system lets a path be, in its own units, and how long a path the deep-tree
// tests build: past that limit several times over. On Windows a folder is reached by its
// whole path, each open costing the path's length, and under Wine every path also becomes a
// Unix path of at most 4096 bytes: the Windows tree is shorter.
#ifdef _WIN32
inline constexpr std::size_t kPathLimit = 260;
inline constexpr std::size_t kDeepTreeLength = 800;
#else
inline constexpr std::size_t kPathLimit = 4096;
inline constexpr std::size_t kDeepTreeLength = 8400;
#endif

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
