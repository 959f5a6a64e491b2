/*
 * Decides whether a place lies in the tree by climbing from its folder through the parents on disk
 * until a folder already known to be inside turns up. The constructor seeds that set with the
 * root's identity, and successful climbs add to it. The checks that open a folder or follow a link
 * rest on this climb; only the relative path is worked out from spelling alone, so it proves
 * nothing about where links lead.
 */
#include "core/files/RootedTree.h"

#include <vector>

#include "core/files/FileSystem.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

RootedTree::RootedTree(const fs::path& folder, FileCalls& calls) : path_(folder), calls_(&calls) {
  if (std::error_code error = calls_->OpenFolder(folder, root_)) {
    throw FileError(MessageId::CannotOpenFolder, folder, error);
  }
  platform::FileFacts facts;
  if (std::error_code error = calls_->FolderFactsOf(root_, facts)) {
    throw FileError(MessageId::CannotOpenFolder, folder, error);
  }
  identity_ = facts.identity;
  inside_.insert(identity_);
}

std::optional<fs::path> RootedTree::RelativeOf(const fs::path& path) const {
  const fs::path root = path_.lexically_normal();
  // A root spelled "envir/" ends in an empty name, which parent_path() drops. With root "envir",
  // "envir/a/../b.txt" gives "b.txt", while "envir/../x" gives "../x" and is refused below.
  fs::path relative =
      path.lexically_normal().lexically_relative(root.has_filename() ? root : root.parent_path());
  if (relative.empty()) return std::nullopt;
  for (const fs::path& name : relative) {
    if (name == "..") return std::nullopt;
  }
  return relative;
}

bool RootedTree::Holds(const platform::Folder& folder) const {
  // A folder found inside before is the same folder, however it was reached.
  platform::FileFacts own;
  // An error here or further up answers false, so a folder whose place cannot be established
  // counts as outside.
  if (calls_->FolderFactsOf(folder, own)) return false;
  if (inside_.count(own.identity) != 0) return true;
  // Up from the folder's place on disk, through its parents, to the tree's root or to the
  // root of the file system.
  platform::Folder current;
  if (calls_->FinalFolderOf(folder, current)) return false;
  std::vector<platform::FileIdentity> passed;
  for (;;) {
    platform::FileFacts facts;
    if (calls_->FolderFactsOf(current, facts)) return false;
    if (inside_.count(facts.identity) != 0) break;
    // The parent of the file system's root is that root itself, so meeting one identity twice in a
    // row ends the climb.
    if (!passed.empty() && passed.back() == facts.identity) return false;  // the top
    passed.push_back(facts.identity);
    platform::Folder parent;
    if (calls_->OpenParentFolder(current, parent)) return false;
    current = std::move(parent);
  }
  // Reached only when the climb met a known folder, so all those passed lie below it.
  inside_.insert(passed.begin(), passed.end());
  return true;
}

platform::Folder RootedTree::OpenRoot() const {
  platform::Folder root;
  if (std::error_code error = calls_->FinalFolderOf(root_, root)) {
    throw FileError(MessageId::CannotOpenFolder, path_, error);
  }
  return root;
}

platform::Folder RootedTree::OpenFolderOf(const fs::path& path, MessageId action) const {
  platform::Folder folder;
  if (std::error_code error = calls_->OpenFolder(FolderOf(path), folder)) {
    throw FileError(action, path, error);
  }
  if (!Holds(folder)) throw FileError(action, path, kLeadsOutsideTree);
  return folder;
}

bool RootedTree::LeadsOutside(const fs::path& path) const {
  platform::Folder folder;
  if (calls_->OpenFolder(FolderOf(path), folder)) return false;
  if (!Holds(folder)) return true;
  platform::Folder targetFolder;
  fs::path targetName;
  if (calls_->ResolveLinkAt(folder, path.filename(), targetFolder, targetName)) {
    // A link that cannot be followed to its end is taken for one that leads out.
    platform::FileFacts own;
    // An entry that exists but cannot be resolved gives true; a missing name gives false, so a
    // file yet to be created is not refused.
    return !calls_->OwnFactsAt(folder, path.filename(), own) &&
           own.kind != platform::FileKind::Missing;
  }
  return !Holds(targetFolder);
}

void RootedTree::RequireInside(const fs::path& path, MessageId action) const {
  if (LeadsOutside(path)) throw FileError(action, path, kLeadsOutsideTree);
}

}  // namespace larkspan::core
