// A 64 KB tmpfs mounted on a folder for a test's lifetime, to fill a disk on purpose (Linux;
// it needs root).
#pragma once

#include <filesystem>
#include <string>

#include "MountCommand.h"

namespace larkspan::testing {

class SmallTmpfs {
 public:
  explicit SmallTmpfs(const std::filesystem::path& folder) : folder_(folder.string()) {
    mounted_ = RunMountCommand("mount -t tmpfs -o size=64k tmpfs '" + folder_ + "'");
  }
  ~SmallTmpfs() { Unmount(); }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  // Whether the system allowed the mount.
  bool mounted() const { return mounted_; }
  void Unmount() {
    if (mounted_) RunMountCommand("umount '" + folder_ + "'");
    mounted_ = false;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace larkspan::testing
