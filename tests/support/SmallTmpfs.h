// A 64 KB tmpfs mounted on a folder for a test's lifetime, to fill a disk on purpose (Linux;
// it needs root).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace larkspan::testing {

class SmallTmpfs {
 public:
  explicit SmallTmpfs(const std::filesystem::path& folder) : folder_(folder.string()) {
    mounted_ = std::system(
                   ("mount -t tmpfs -o size=64k tmpfs '" + folder_ + "' 2>/dev/null").c_str()) == 0;
  }
  ~SmallTmpfs() { Unmount(); }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  // Whether the system allowed the mount.
  bool mounted() const { return mounted_; }
  void Unmount() {
    if (mounted_) std::system(("umount '" + folder_ + "'").c_str());
    mounted_ = false;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace larkspan::testing
