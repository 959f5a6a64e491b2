// The file system calls of the file layer, as one object that the layer is given: the calls
// of the system by default, and in tests a fake that makes any of them fail, or changes the
// tree between two of them, as another process racing the run would.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/files/platform/NativeFile.h"

namespace larkspan::core {

// Each call is the platform call of the same name (see platform/NativeFile.h).
class FileCalls {
 public:
  using Folder = platform::Folder;
  using File = platform::File;
  using FileFacts = platform::FileFacts;
  using FolderEntry = platform::FolderEntry;
  using Path = std::filesystem::path;

  // Virtual, so that a derived fake can be destroyed through a pointer to this class.
  virtual ~FileCalls() = default;

  virtual std::error_code OpenFolder(const Path& path, Folder& folder);
  virtual std::error_code OpenFolderAt(const Folder& parent, const Path& relative, Folder& folder);
  virtual std::error_code OpenParentFolder(const Folder& folder, Folder& parent);
  virtual std::error_code FinalFolderOf(const Folder& folder, Folder& final);
  virtual std::error_code FolderFactsOf(const Folder& folder, FileFacts& facts);
  virtual std::error_code ListFolder(const Folder& folder, std::vector<FolderEntry>& entries,
                                     const platform::MountFacts* mounts,
                                     const platform::FileIdentity* identity);
  virtual std::error_code FactsAt(const Folder& folder, const Path& name, FileFacts& facts);
  virtual std::error_code OwnFactsAt(const Folder& folder, const Path& name, FileFacts& facts);
  virtual std::error_code ResolveLinkAt(const Folder& folder, const Path& name,
                                        Folder& targetFolder, Path& targetName);
  virtual bool IsMountPointAt(const Folder& folder, const Path& name);
  virtual std::error_code OpenForReadingAt(const Folder& folder, const Path& name, File& file,
                                           FileFacts& facts, platform::LinkAtName links);
  virtual std::error_code OpenToReadAt(const Folder& folder, const Path& name, File& file,
                                       platform::LinkAtName links);
  virtual std::error_code ReadFully(File& file, char* into, std::size_t size, std::size_t& got);
  virtual std::error_code ReadAt(File& file, std::uint64_t offset, char* into, std::size_t size,
                                 std::size_t& got);
  virtual std::error_code CreateNewAt(const Folder& folder, const Path& name, File& file,
                                      bool ownerOnly);
  virtual std::error_code CreateFolderAt(const Folder& folder, const Path& name);
  virtual std::error_code FactsOfFile(File& file, FileFacts& facts);
  virtual std::error_code RemoveFolderAt(const Folder& folder, const Path& name);
  virtual std::error_code CopyTimesAndModeAt(const Folder& folder, const Path& name,
                                             const Path& from);
  virtual std::error_code WriteFully(File& file, std::string_view bytes);
  virtual std::error_code SetContents(File& file, std::string_view bytes);
  virtual std::error_code FlushToDisk(File& file);
  virtual void CarryOverOwnership(const Folder& folder, const Path& name, File& replacement,
                                  std::string& notKept);
  virtual std::error_code NewFileStartIn(const Folder& folder, platform::NewFileStart& start);
  virtual std::error_code CreateNewWithModeAt(const Folder& folder, const Path& name, File& file,
                                              std::uint32_t mode);
  virtual void CarryOverKnownOwnership(const Folder& folder, const Path& name,
                                       const FileFacts& original,
                                       const platform::NewFileStart& start, std::uint32_t mode,
                                       File& replacement, std::string& notKept);
  virtual std::error_code ReplaceAt(const Folder& folder, const Path& from, const Path& to,
                                    std::string& notKept);
  virtual std::error_code OpenToOverwriteAt(const Folder& folder, const Path& name, File& target);
  virtual std::error_code OverwriteWith(File& target, File& source);
  virtual std::error_code OpenToContinueAt(const Folder& folder, const Path& name,
                                           std::uint64_t keep, File& file);
  virtual std::error_code OpenSharedAt(const Folder& folder, const Path& name, File& file);
  virtual std::error_code TryLockExclusive(File& file, bool& taken);
  virtual std::error_code RemoveAt(const Folder& folder, const Path& name);
  virtual std::error_code CopyFileTimes(const Path& from, const Path& to);
  virtual std::error_code SyncFileSystem(const Path& folder);
  virtual platform::Durability DurabilityOf(const Folder& folder);
  virtual std::error_code SyncFileSystemOf(const Folder& folder);
  virtual std::error_code FlushFolder(const Folder& folder);
  virtual std::error_code FreeBytesOf(const Folder& folder, std::uint64_t& bytes);
};

// The system's own calls.
FileCalls& NativeFileCalls();

}  // namespace larkspan::core
