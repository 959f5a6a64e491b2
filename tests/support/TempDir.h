// A fresh folder for one test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace larkspan::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const {
    return path_ / relative;
  }

 private:
  std::filesystem::path path_;
};

// Makes `folder` the working directory for its lifetime, then restores the previous one.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& folder);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// Writes `bytes` to `path`, creating missing folders.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& path);

// Every file below `root`: relative path -> bytes. The run record's .larkspan folder in
// `root` is not part of the tree that a run converts, and is left out.
using FileTree = std::map<std::filesystem::path, std::string>;
FileTree FilesBelow(const std::filesystem::path& root);

// The same as one text, for comparing whole trees in an assertion.
std::string DescribeTree(const std::filesystem::path& root);

// The GBK bytes of UTF-8 text, for writing fixtures in the ANSI code page.
std::string Gbk(std::string_view utf8);

}  // namespace larkspan::testing
