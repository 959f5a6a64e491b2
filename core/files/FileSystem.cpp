/*
 * Creates, removes and asks about files and folders, below a RootedTree or by plain path, and
 * builds the FileError that reports failures. The usual path opens the folder above a name and
 * then looks the last component up in that open folder through FileCalls, so the functions share
 * no state beyond the tree or calls they are given. Functions that change or require something
 * throw; the simple questions turn a failed call into Missing, zero, false or an empty optional. A
 * question's answer holds only for the moment it was asked.
 */
#include "core/files/FileSystem.h"

#include <cerrno>
#include <system_error>

#include "core/files/FileLayerParts.h"
#include "core/messages/MessageWording.h"

namespace larkspan::core {
namespace fs = std::filesystem;
using namespace file_layer;

// The message is built twice because the base needs both it and its English wording. The base is
// initialised before the members, so reason is still whole there and is moved from only at the
// end.
FileError::FileError(MessageId action, const fs::path& path, MessageArgument reason)
    : MessageError(Message(MessageId::FileFailure, {action, path, reason}),
                   Worded(Message(MessageId::FileFailure, {action, path, reason}),
                          MessageLanguage::English, &platform::MessageOf)
                       .bytes()),
      action_(action),
      path_(path),
      reason_(std::move(reason)) {}

// The message comes ready made: action and reason do not enter its wording here and are only kept
// for later questions.
FileError::FileError(Message message, MessageId action, const fs::path& path,
                     MessageArgument reason)
    : MessageError(message,
                   Worded(message, MessageLanguage::English, &platform::MessageOf).bytes()),
      action_(action),
      path_(path),
      reason_(std::move(reason)) {}

FileError FileError::ChangedWhileConverting(const fs::path& path) {
  Message message(MessageId::FileChangedWhileConverting, {path});
  // The same message serves as the whole text and as the reason, so that Because can recognise
  // this case by its id.
  return FileError(message, MessageId::CannotReplaceFile, path, message);
}

bool FileError::Because(MessageId reason) const {
  // A reason held as anything but a Message, such as a system error, gives a null pointer here and
  // so the answer false.
  const auto* message = std::get_if<std::shared_ptr<const Message>>(&reason_.value());
  return message != nullptr && (*message)->id() == reason;
}

std::string FileError::reasonText() const {
  return WordedArgument(reason_, MessageLanguage::English, &platform::MessageOf).bytes();
}

void RemoveFile(const RootedTree& tree, const fs::path& path) {
  platform::Folder folder = tree.OpenFolderOf(path, MessageId::CannotRemoveFile);
  if (std::error_code error = tree.calls().RemoveAt(folder, path.filename())) {
    throw FileError(MessageId::CannotRemoveFile, path, error);
  }
}

// Passes when nothing is at the name or when it is a regular file with exactly one name. The
// name's own facts are asked, so a link is judged as a link and refused, whatever it leads to.
void RequireOwnFile(const RootedTree& tree, const fs::path& path, MessageId action) {
  platform::Folder folder = tree.OpenFolderOf(path, action);
  platform::FileFacts facts;
  if (std::error_code error = tree.calls().OwnFactsAt(folder, path.filename(), facts)) {
    throw FileError(action, path, error);
  }
  if (facts.kind == FileKind::Missing) return;
  // With a second hard link (links == 2), writing to the file would also change what its other
  // name shows.
  if (facts.kind != FileKind::Regular || facts.links != 1) {
    throw FileError(action, path, kNotOwnFile);
  }
}

void RequireOwnFolder(const RootedTree& tree, const fs::path& path, MessageId action) {
  platform::Folder folder = tree.OpenFolderOf(path, action);
  platform::FileFacts facts;
  if (std::error_code error = tree.calls().OwnFactsAt(folder, path.filename(), facts)) {
    throw FileError(action, path, error);
  }
  // The link count is not asked here as it is for a file: on many file systems a folder's count
  // grows with its subfolders.
  if (facts.kind != FileKind::Missing && facts.kind != FileKind::Directory) {
    throw FileError(action, path, kNotOwnFolder);
  }
}

void CreateDirectories(const RootedTree& tree, const fs::path& path) {
  const std::optional<fs::path> relative = tree.RelativeOf(path);
  if (!relative) throw FileError(MessageId::CannotCreateFolder, path, kLeadsOutsideTree);
  // One name at a time from the open folder above it, each folder checked to lie in the tree.
  platform::Folder folder = tree.OpenRoot();
  // Kept only to name the folder that failed in an error; the work itself goes through the open
  // folder.
  fs::path at = tree.path();
  for (const fs::path& name : *relative) {
    // An empty name comes from a trailing separator: "a/./b/" gives "a", ".", "b" and "", of which
    // only "a" and "b" are walked.
    if (name.empty() || name == ".") continue;
    at /= name;
    platform::FileFacts facts;
    std::error_code error = tree.calls().OwnFactsAt(folder, name, facts);
    if (!error && facts.kind == FileKind::Missing) {
      error = tree.calls().CreateFolderAt(folder, name);
      // Another process may have made the name since it was found missing. That is accepted, and
      // opening it below tells whether it is a folder.
      if (error == std::errc::file_exists) {
        error.clear();
      } else if (!error) {
        // The name is on disk with the folder above it, so that what is kept in the new folder
        // (the run's record, the originals) outlasts a power cut.
        error = tree.calls().FlushFolder(folder);
      }
    }
    platform::Folder next;
    if (!error) error = tree.calls().OpenFolderAt(folder, name, next);
    if (error) throw FileError(MessageId::CannotCreateFolder, at, error);
    // Checked before the walk moves on, so that nothing is created below a folder outside the
    // tree.
    if (!tree.Holds(next)) throw FileError(MessageId::CannotCreateFolder, at, kLeadsOutsideTree);
    folder = std::move(next);
  }
}

// The tree only supplies the calls; the path is not checked to lie in it. An error code is true on
// failure, so a folder that does not open ends the test before anything is looked up in it, and
// every failure reads as Missing.
FileKind FileKindOf(const RootedTree& tree, const fs::path& path) {
  platform::Folder folder;
  platform::FileFacts facts;
  if (tree.calls().OpenFolder(FolderOf(path), folder) ||
      tree.calls().FactsAt(folder, path.filename(), facts)) {
    return FileKind::Missing;
  }
  return facts.kind;
}

// Zero means missing or not to be asked; a file without further hard links gives 1.
std::uint64_t NameCountOf(const RootedTree& tree, const fs::path& path) {
  platform::Folder folder;
  platform::FileFacts facts;
  if (tree.calls().OpenFolder(FolderOf(path), folder) ||
      tree.calls().FactsAt(folder, path.filename(), facts) || facts.kind == FileKind::Missing) {
    return 0;
  }
  return facts.links;
}

bool IsExistingFile(const RootedTree& tree, const fs::path& path) {
  return FileKindOf(tree, path) == FileKind::Regular;
}

std::optional<FileIdentity> IdentityOf(const RootedTree& tree, const fs::path& path) {
  if (auto facts = FactsOf(tree, path)) return facts->identity;
  return std::nullopt;
}

// Folders and other kinds give facts too, so callers that need a regular file must look at the
// kind.
std::optional<platform::FileFacts> FactsOf(const RootedTree& tree, const fs::path& path) {
  platform::Folder folder;
  platform::FileFacts facts;
  if (tree.calls().OpenFolder(FolderOf(path), folder) ||
      tree.calls().FactsAt(folder, path.filename(), facts) || facts.kind == FileKind::Missing) {
    return std::nullopt;
  }
  return facts;
}

namespace {

FileKind KindAt(FileCalls& calls, const fs::path& path, bool followLink) {
  platform::Folder folder;
  platform::FileFacts facts;
  if (calls.OpenFolder(FolderOf(path), folder)) return FileKind::Missing;
  const std::error_code error = followLink ? calls.FactsAt(folder, path.filename(), facts)
                                           : calls.OwnFactsAt(folder, path.filename(), facts);
  return error ? FileKind::Missing : facts.kind;
}

}  // namespace

FileKind FileKindOf(FileCalls& calls, const fs::path& path) {
  return KindAt(calls, path, true);
}

FileKind OwnFileKindOf(FileCalls& calls, const fs::path& path) {
  return KindAt(calls, path, false);
}

fs::path AbsolutePath(const fs::path& path) {
  return platform::AbsolutePath(path);
}

std::optional<FileIdentity> IdentityOf(FileCalls& calls, const fs::path& path) {
  // A trailing separator is dropped first: "a/b/" is asked as "a/b", while "/" has no relative
  // part and goes on to be asked as a root.
  if (!path.has_filename() && path.has_relative_path())
    return IdentityOf(calls, path.parent_path());
  platform::Folder folder;
  platform::FileFacts facts;
  // A root has no name to look up in a folder above it: it is asked itself.
  if (!path.has_filename()) {
    if (path.empty() || calls.OpenFolder(path, folder) || calls.FolderFactsOf(folder, facts)) {
      return std::nullopt;
    }
    return facts.identity;
  }
  if (calls.OpenFolder(FolderOf(path), folder) || calls.FactsAt(folder, path.filename(), facts) ||
      facts.kind == FileKind::Missing) {
    return std::nullopt;
  }
  return facts.identity;
}

bool IsExistingFile(FileCalls& calls, const fs::path& path) {
  return FileKindOf(calls, path) == FileKind::Regular;
}

// Opening is the test, so a folder that exists but cannot be opened counts as not existing.
bool IsExistingDirectory(FileCalls& calls, const fs::path& path) {
  platform::Folder folder;
  return !path.empty() && !calls.OpenFolder(path, folder);
}

// Compares identities rather than text, so that another spelling of the same folder still matches.
// For "/t/a/new" within "/t", a missing "new" has no identity and cannot match, then "/t/a"
// differs and "/t" matches. The folder itself counts as within.
bool LiesWithin(FileCalls& calls, const fs::path& path, const fs::path& folder) {
  const std::optional<FileIdentity> outer = IdentityOf(calls, folder);
  if (!outer) return false;
  std::error_code unresolved;
  const fs::path resolved = fs::weakly_canonical(path, unresolved);
  // The path is climbed as written and with its links resolved; a match on either is enough. If
  // resolving fails, the resolved path is empty and its climb ends at once.
  for (const fs::path& spelling : {path, resolved}) {
    for (fs::path at = spelling; !at.empty(); at = at.parent_path()) {
      if (IdentityOf(calls, at) == outer) return true;
      // A root is its own parent, so without this the climb would never end.
      if (at == at.parent_path()) break;
    }
  }
  const RootedTree tree(folder, calls);
  for (fs::path at = path; !at.empty(); at = at.parent_path()) {
    platform::Folder existing;
    // The nearest folder above that opens decides alone; those higher up are no longer asked.
    if (!calls.OpenFolder(at, existing)) return tree.Holds(existing);
    if (at == at.parent_path()) break;
  }
  return false;
}

void CreateDirectories(FileCalls& calls, const fs::path& path) {
  // Up to the nearest folder that exists, then down again one name at a time from the open
  // folder above each, so that every folder is made through the calls.
  fs::path top = path.has_filename() ? path : path.parent_path();
  std::vector<fs::path> missing;
  platform::Folder folder;
  for (;;) {
    // A relative path climbs down to an empty one, which stands for the current folder.
    std::error_code error = calls.OpenFolder(top.empty() ? fs::path(".") : top, folder);
    if (!error) break;
    // Only a missing folder is worth climbing past; other errors, or nothing left to strip, end
    // the search.
    if (!IsMissing(error) || top.empty() || !top.has_relative_path()) {
      throw FileError(MessageId::CannotCreateFolder, path, error);
    }
    missing.push_back(top.filename());
    top = top.parent_path();
  }
  // Names were gathered from the deepest up, so they are made in reverse: for "x/y/z" with only
  // "x" there, missing holds "z", "y", and "y" is made first.
  for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
    std::error_code error = calls.CreateFolderAt(folder, *name);
    // A name that appeared meanwhile is accepted if it then opens as a folder. Unlike the overload
    // for a tree, this one does not flush the folder above.
    if (error == std::errc::file_exists) error.clear();
    platform::Folder next;
    if (!error) error = calls.OpenFolderAt(folder, *name, next);
    if (error) throw FileError(MessageId::CannotCreateFolder, path, error);
    folder = std::move(next);
  }
}

std::vector<DirectoryEntry> ListDirectory(const fs::path& path) {
  return ListDirectoryWith(NativeFileCalls(), path);
}

std::vector<DirectoryEntry> ListDirectory(const RootedTree& tree, const fs::path& path) {
  return ListDirectoryWith(tree.calls(), path);
}

std::vector<DirectoryEntry> ListDirectory(FileCalls& calls, const fs::path& path) {
  return ListDirectoryWith(calls, path);
}

void SyncFileSystemOf(const RootedTree& tree) {
  SyncFileSystemOf(tree.calls(), tree.path());
}

void SyncFileSystemOf(FileCalls& calls, const fs::path& folder) {
  // A failure is thrown, so a caller that gets control back knows the call reported success.
  if (std::error_code error = calls.SyncFileSystem(folder)) {
    throw FileError(MessageId::CannotSync, folder, error);
  }
}

}  // namespace larkspan::core
