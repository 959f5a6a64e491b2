#include "core/files/FileCalls.h"

namespace larkspan::core {

std::error_code FileCalls::OpenFolder(const Path& path, Folder& folder) {
  // The `platform::` in these bodies is essential: an unqualified name would find the member
  // itself, and the call would recurse without end.
  return platform::OpenFolder(path, folder);
}

std::error_code FileCalls::OpenFolderAt(const Folder& parent, const Path& relative,
                                        Folder& folder) {
  return platform::OpenFolderAt(parent, relative, folder);
}

std::error_code FileCalls::OpenParentFolder(const Folder& folder, Folder& parent) {
  return platform::OpenParentFolder(folder, parent);
}

std::error_code FileCalls::FinalFolderOf(const Folder& folder, Folder& final) {
  return platform::FinalFolderOf(folder, final);
}

std::error_code FileCalls::FolderFactsOf(const Folder& folder, FileFacts& facts) {
  return platform::FolderFactsOf(folder, facts);
}

std::error_code FileCalls::ListFolder(const Folder& folder, std::vector<FolderEntry>& entries,
                                      const platform::MountFacts* mounts,
                                      const platform::FileIdentity* identity) {
  return platform::ListFolder(folder, entries, mounts, identity);
}

std::error_code FileCalls::FactsAt(const Folder& folder, const Path& name, FileFacts& facts) {
  // ListDirectoryWith relies on getting the facts of a link's target here, to tell whether the
  // link leads to a folder.
  return platform::FactsAt(folder, name, facts);
}

std::error_code FileCalls::OwnFactsAt(const Folder& folder, const Path& name, FileFacts& facts) {
  // Copying into a tree asks for these facts, since a link under the target's name has to be seen
  // as itself and removed.
  return platform::OwnFactsAt(folder, name, facts);
}

std::error_code FileCalls::ResolveLinkAt(const Folder& folder, const Path& name,
                                         Folder& targetFolder, Path& targetName) {
  // The target may lie in another folder than the link, so the answer is a folder and a name
  // together; CopyTimesAndPermissions checks that folder against the tree before it changes
  // anything.
  return platform::ResolveLinkAt(folder, name, targetFolder, targetName);
}

bool FileCalls::IsMountPointAt(const Folder& folder, const Path& name) {
  return platform::IsMountPointAt(folder, name);
}

std::error_code FileCalls::OpenForReadingAt(const Folder& folder, const Path& name, File& file,
                                            FileFacts& facts, platform::LinkAtName links) {
  return platform::OpenForReadingAt(folder, name, file, facts, links);
}

std::error_code FileCalls::OpenToReadAt(const Folder& folder, const Path& name, File& file,
                                        platform::LinkAtName links) {
  return platform::OpenToReadAt(folder, name, file, links);
}

std::error_code FileCalls::ReadFully(File& file, char* into, std::size_t size, std::size_t& got) {
  return platform::ReadFully(file, into, size, got);
}

std::error_code FileCalls::ReadAt(File& file, std::uint64_t offset, char* into, std::size_t size,
                                  std::size_t& got) {
  return platform::ReadAt(file, offset, into, size, got);
}

std::error_code FileCalls::CreateNewAt(const Folder& folder, const Path& name, File& file,
                                       bool ownerOnly) {
  return platform::CreateNewAt(folder, name, file, ownerOnly);
}

std::error_code FileCalls::CreateFolderAt(const Folder& folder, const Path& name) {
  return platform::CreateFolderAt(folder, name);
}

std::error_code FileCalls::FactsOfFile(File& file, FileFacts& facts) {
  // This asks the open file and not a name, which lets IsStill find out whether the name has come
  // to mean another file since.
  return platform::FactsOfFile(file, facts);
}

std::error_code FileCalls::RemoveFolderAt(const Folder& folder, const Path& name) {
  return platform::RemoveFolderAt(folder, name);
}

std::error_code FileCalls::CopyTimesAndModeAt(const Folder& folder, const Path& name,
                                              const Path& from) {
  return platform::CopyTimesAndModeAt(folder, name, from);
}

std::error_code FileCalls::WriteFully(File& file, std::string_view bytes) {
  return platform::WriteFully(file, bytes);
}

std::error_code FileCalls::SetContents(File& file, std::string_view bytes) {
  return platform::SetContents(file, bytes);
}

std::error_code FileCalls::FlushToDisk(File& file) {
  return platform::FlushToDisk(file);
}

void FileCalls::CarryOverOwnership(const Folder& folder, const Path& name, File& replacement,
                                   std::string& notKept) {
  // No error code comes back from this one; `notKept` is the only channel by which the caller
  // learns of a loss.
  platform::CarryOverOwnership(folder, name, replacement, notKept);
}

std::error_code FileCalls::NewFileStartIn(const Folder& folder, platform::NewFileStart& start) {
  return platform::NewFileStartIn(folder, start);
}

std::error_code FileCalls::CreateNewWithModeAt(const Folder& folder, const Path& name, File& file,
                                               std::uint32_t mode) {
  return platform::CreateNewWithModeAt(folder, name, file, mode);
}

void FileCalls::CarryOverKnownOwnership(const Folder& folder, const Path& name,
                                        const FileFacts& original,
                                        const platform::NewFileStart& start, std::uint32_t mode,
                                        File& replacement, std::string& notKept) {
  platform::CarryOverKnownOwnership(folder, name, original, start, mode, replacement, notKept);
}

std::error_code FileCalls::ReplaceAt(const Folder& folder, const Path& from, const Path& to,
                                     std::string& notKept) {
  return platform::ReplaceAt(folder, from, to, notKept);
}

std::error_code FileCalls::OpenToOverwriteAt(const Folder& folder, const Path& name, File& target) {
  return platform::OpenToOverwriteAt(folder, name, target);
}

std::error_code FileCalls::OverwriteWith(File& target, File& source) {
  return platform::OverwriteWith(target, source);
}

std::error_code FileCalls::OpenToContinueAt(const Folder& folder, const Path& name,
                                            std::uint64_t keep, File& file) {
  // Opening and cutting to `keep` bytes are one call, so AppendingFile has no separate step for
  // the cut that could fail after the opening.
  return platform::OpenToContinueAt(folder, name, keep, file);
}

std::error_code FileCalls::OpenSharedAt(const Folder& folder, const Path& name, File& file) {
  return platform::OpenSharedAt(folder, name, file);
}

std::error_code FileCalls::TryLockExclusive(File& file, bool& taken) {
  return platform::TryLockExclusive(file, taken);
}

std::error_code FileCalls::RemoveAt(const Folder& folder, const Path& name) {
  // Clean-up paths, such as the one for the probe file, drop this code on purpose: the earlier
  // error is the one worth reporting.
  return platform::RemoveAt(folder, name);
}

std::error_code FileCalls::CopyFileTimes(const Path& from, const Path& to) {
  return platform::CopyFileTimes(from, to);
}

std::error_code FileCalls::SyncFileSystem(const Path& folder) {
  return platform::SyncFileSystem(folder);
}

platform::Durability FileCalls::DurabilityOf(const Folder& folder) {
  return platform::DurabilityOf(folder);
}

std::error_code FileCalls::SyncFileSystemOf(const Folder& folder) {
  return platform::SyncFileSystemOf(folder);
}

std::error_code FileCalls::FlushFolder(const Folder& folder) {
  return platform::FlushFolder(folder);
}

std::error_code FileCalls::FreeBytesOf(const Folder& folder, std::uint64_t& bytes) {
  return platform::FreeBytesOf(folder, bytes);
}

FileCalls& NativeFileCalls() {
  // A local static is built on first use, and only once even with several threads, so it is ready
  // for callers that run during static initialization too. The object has no data of its own,
  // which lets every user share it; the reference stays valid until the program's static objects
  // are destroyed.
  static FileCalls calls;
  return calls;
}

}  // namespace larkspan::core
