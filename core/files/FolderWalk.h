// Walking a folder tree depth first: each real folder once, told by its identity, and never a
// folder that holds the start of the walk, however a link leads there.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "core/files/FileSystem.h"

namespace larkspan::core {

// A folder that a walk has open, which a visitor may keep to open the folder's files later by
// their names alone. Each one kept holds a descriptor.
using WalkedFolder = std::shared_ptr<const platform::Folder>;

// What a walk found of an entry that is not a folder. `kind` and `identity` are those of what a
// link leads to; a link that leads nowhere is Missing.
struct WalkedEntry {
  FileKind kind = FileKind::Missing;
  FileIdentity identity;
  // The entry is a link, not a name (hard link) of the file itself.
  bool isLink = false;
  // A read of the file that gives less than it asked for has reached the file's end: it is
  // a regular file the listing named, on a local file system.
  bool readsWhole = false;
};

class FolderWalkVisitor {
 public:
  virtual ~FolderWalkVisitor() = default;
  // An entry that is not a folder, found in `folder`.
  virtual void OnFile(const std::filesystem::path& path, const std::filesystem::path& name,
                      const WalkedEntry& entry, const WalkedFolder& folder) = 0;
  // A folder that is not entered because it holds the walk's start (such as a link "up" to
  // "..").
  virtual void OnFolderAbove(const std::filesystem::path& path) = 0;
  // A link, to a file or a folder, that leads out of the tree the walk is confined to: it is
  // neither followed nor handed on as a file.
  virtual void OnLinkOutside(const std::filesystem::path& path) = 0;
  // Asked before each entry: false ends the walk there. A visitor reports its progress here,
  // since a walk of tens of thousands of entries takes long on a slow file system.
  virtual bool KeepWalking() { return true; }
};

class FolderWalk {
 public:
  // Hands every entry below `folder` to `visitor`, folders first-come depth first, entries in
  // byte order of their names. Folders walked by an earlier call are not walked again. A
  // missing folder gives nothing; one that cannot be listed raises FileError. The cost is one
  // listing per folder, whatever the depth. False when the visitor ended the walk.
  bool Walk(const std::filesystem::path& folder, FolderWalkVisitor& visitor);
  // The same, confined to `tree`: a link that leads out of it, also at `folder` itself, goes
  // to OnLinkOutside.
  bool Walk(const RootedTree& tree, const std::filesystem::path& folder,
            FolderWalkVisitor& visitor);

  // Whether a walk confined to a tree found nothing mounted below it, so that no name it handed
  // on has another file mounted on it.
  bool NothingMountedBelow() const { return mounts_ && mounts_->nothingMountedBelow; }

 private:
  bool Walk(const RootedTree* tree, const std::filesystem::path& folder,
            FolderWalkVisitor& visitor);

  std::set<FileIdentity> walked_;
  std::optional<platform::MountFacts> mounts_;
};

}  // namespace larkspan::core
