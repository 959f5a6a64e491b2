// A file mounted on another file's name for a test's lifetime (Linux; it needs root).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace larkspan::testing {

class FileBindMount {
 public:
  FileBindMount(const std::filesystem::path& file, const std::filesystem::path& name,
                bool readOnly = false)
      : name_(name.string()) {
    std::string command = "mount --bind '" + file.string() + "' '" + name_ + "'";
    if (readOnly) command += " && mount -o remount,bind,ro '" + name_ + "'";
    mounted_ = std::system((command + " 2>/dev/null").c_str()) == 0;
  }
  ~FileBindMount() { Unmount(); }
  FileBindMount(const FileBindMount&) = delete;
  FileBindMount& operator=(const FileBindMount&) = delete;

  // Whether the system allowed the mount.
  bool mounted() const { return mounted_; }
  void Unmount() {
    if (mounted_) std::system(("umount '" + name_ + "'").c_str());
    mounted_ = false;
  }

 private:
  std::string name_;
  bool mounted_ = false;
};

}  // namespace larkspan::testing
