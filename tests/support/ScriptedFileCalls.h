// File calls for tests: the system's own, each announced first with its name and the path it
// concerns, so that a test makes any of them fail, watches them, or changes the tree between
// two of them, as another process racing the run would.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/files/FileCalls.h"

namespace larkspan::testing {

// An error whose message is `reason` on every system, as a fault a test injects names it.
std::error_code InjectedError(const std::string& reason);

class ScriptedFileCalls : public core::FileCalls {
 public:
  // Which calls a fault is for: the call's name ("ReplaceAt") and the path it concerns.
  using Which = std::function<bool(std::string_view call, const Path& path)>;

  // Called before each call with its name and the path it concerns: for a call given a folder
  // and a name, the folder's path joined with the name; for a call on an open folder or file,
  // the path it was opened by (a replacement's temporary file while it is written); for
  // ReplaceAt, the name replaced. An error it returns is what the call then fails with.
  std::function<std::error_code(std::string_view call, const Path& path)> before;

  // Makes the `nth` call (counted from 1) for which `which` holds, or of all calls when it is
  // empty, fail with `error`; every other call goes through.
  void FailNth(int nth, std::error_code error, Which which = {});
  // Makes every call for which `which` holds fail with `error`.
  void FailEvery(std::error_code error, Which which);
  // How many calls the last FailNth counted so far: fewer than its `nth` when none failed.
  int counted() const { return counted_; }
  // The name and path of the call that FailNth made fail; empty until then.
  const std::string& failedCall() const { return failedCall_; }
  const Path& failedPath() const { return failedPath_; }

  std::error_code OpenFolder(const Path& path, Folder& folder) override;
  std::error_code OpenFolderAt(const Folder& parent, const Path& relative, Folder& folder) override;
  std::error_code OpenParentFolder(const Folder& folder, Folder& parent) override;
  std::error_code FinalFolderOf(const Folder& folder, Folder& final) override;
  std::error_code FolderFactsOf(const Folder& folder, FileFacts& facts) override;
  std::error_code ListFolder(const Folder& folder, std::vector<FolderEntry>& entries,
                             const core::platform::MountFacts* mounts,
                             const core::platform::FileIdentity* identity) override;
  std::error_code FactsAt(const Folder& folder, const Path& name, FileFacts& facts) override;
  std::error_code OwnFactsAt(const Folder& folder, const Path& name, FileFacts& facts) override;
  std::error_code ResolveLinkAt(const Folder& folder, const Path& name, Folder& targetFolder,
                                Path& targetName) override;
  bool IsMountPointAt(const Folder& folder, const Path& name) override;
  std::error_code OpenForReadingAt(const Folder& folder, const Path& name, File& file,
                                   FileFacts& facts, core::platform::LinkAtName links) override;
  std::error_code OpenToReadAt(const Folder& folder, const Path& name, File& file,
                               core::platform::LinkAtName links) override;
  std::error_code ReadFully(File& file, char* into, std::size_t size, std::size_t& got) override;
  std::error_code ReadAt(File& file, std::uint64_t offset, char* into, std::size_t size,
                         std::size_t& got) override;
  std::error_code CreateNewAt(const Folder& folder, const Path& name, File& file,
                              bool ownerOnly) override;
  std::error_code CreateFolderAt(const Folder& folder, const Path& name) override;
  std::error_code FactsOfFile(File& file, FileFacts& facts) override;
  std::error_code RemoveFolderAt(const Folder& folder, const Path& name) override;
  std::error_code CopyTimesAndModeAt(const Folder& folder, const Path& name,
                                     const Path& from) override;
  std::error_code WriteFully(File& file, std::string_view bytes) override;
  std::error_code SetContents(File& file, std::string_view bytes) override;
  std::error_code FlushToDisk(File& file) override;
  void CarryOverOwnership(const Folder& folder, const Path& name, File& replacement,
                          std::string& notKept) override;
  std::error_code NewFileStartIn(const Folder& folder,
                                 core::platform::NewFileStart& start) override;
  std::error_code CreateNewWithModeAt(const Folder& folder, const Path& name, File& file,
                                      std::uint32_t mode) override;
  void CarryOverKnownOwnership(const Folder& folder, const Path& name, const FileFacts& original,
                               const core::platform::NewFileStart& start, std::uint32_t mode,
                               File& replacement, std::string& notKept) override;
  std::error_code ReplaceAt(const Folder& folder, const Path& from, const Path& to,
                            std::string& notKept) override;
  std::error_code OpenToOverwriteAt(const Folder& folder, const Path& name, File& target) override;
  std::error_code OverwriteWith(File& target, File& source) override;
  std::error_code OpenToContinueAt(const Folder& folder, const Path& name, std::uint64_t keep,
                                   File& file) override;
  std::error_code OpenSharedAt(const Folder& folder, const Path& name, File& file) override;
  std::error_code TryLockExclusive(File& file, bool& taken) override;
  std::error_code RemoveAt(const Folder& folder, const Path& name) override;
  std::error_code CopyFileTimes(const Path& from, const Path& to) override;
  std::error_code SyncFileSystem(const Path& folder) override;
  core::platform::Durability DurabilityOf(const Folder& folder) override;
  std::error_code SyncFileSystemOf(const Folder& folder) override;
  std::error_code FlushFolder(const Folder& folder) override;

  // How every file system is told to put new files on disk; the system's own answer when empty.
  std::optional<core::platform::Durability> durability;

 private:
  std::error_code Before(std::string_view call, const Path& path);
  // The paths of the folders and files opened so far, by identity: an open folder or file
  // moves from object to object, its identity stays.
  Path PathOf(const Folder& folder);
  Path PathOf(File& file);
  void Opened(const Folder& folder, const Path& path);
  void Opened(File& file, const Path& path);

  std::map<core::platform::FileIdentity, Path> folders_;
  std::map<core::platform::FileIdentity, Path> files_;
  int counted_ = 0;
  std::string failedCall_;
  Path failedPath_;
};

}  // namespace larkspan::testing
