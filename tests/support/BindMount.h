// A file or folder mounted on a name for a test's lifetime, read-only if asked (Linux; it
// needs root). A folder can be mounted on itself to make it read-only.
#pragma once

#include <filesystem>
#include <string>

#include "MountCommand.h"

namespace larkspan::testing {

class BindMount {
 public:
  BindMount(const std::filesystem::path& source, const std::filesystem::path& name,
            bool readOnly = false)
      : name_(name.string()) {
    std::string command = "mount --bind '" + source.string() + "' '" + name_ + "'";
    if (readOnly) command += " && mount -o remount,bind,ro '" + name_ + "'";
    mounted_ = RunMountCommand(command);
  }
  ~BindMount() { Unmount(); }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;

  // Whether the system allowed the mount.
  bool mounted() const { return mounted_; }
  void Unmount() {
    if (mounted_) RunMountCommand("umount '" + name_ + "'");
    mounted_ = false;
  }

 private:
  std::string name_;
  bool mounted_ = false;
};

}  // namespace larkspan::testing
