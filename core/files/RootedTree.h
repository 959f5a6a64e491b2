// The Envir directory as the one tree a run may change. Everything in it is untrusted input
// (server packs come from forums, and the tool runs with the operator's rights): a name, a link
// or a record found in it must never make the tool write outside it. Every write below the
// tree is checked here, by the identity of the folder it lands in, not by the spelling of its
// path, so that a link, a junction or ".." that leads out is caught wherever it stands.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

#include "core/files/FileCalls.h"
#include "core/files/platform/NativeFile.h"
#include "core/messages/MessageId.h"

namespace larkspan::core {

// The reason a FileError gives for a name that leads out of the tree being converted.
inline constexpr MessageId kLeadsOutsideTree = MessageId::LeadsOutsideTree;

class RootedTree {
 public:
  // Opens the tree at `folder`, to be reached through `calls`. Raises FileError when it cannot
  // be opened.
  RootedTree(const std::filesystem::path& folder, FileCalls& calls);

  FileCalls& calls() const { return *calls_; }

  const std::filesystem::path& path() const { return path_; }
  platform::FileIdentity identity() const { return identity_; }

  // `path` below the tree's root, by its spelling: nothing when it is not spelled below it,
  // or steps up with "..".
  std::optional<std::filesystem::path> RelativeOf(const std::filesystem::path& path) const;

  // Whether the open folder is the tree's root or lies below it on disk, whatever links led
  // there.
  bool Holds(const platform::Folder& folder) const;

  // Notes a folder that a walk confined to the tree entered: it lies in the tree, so that
  // Holds tells it by its identity alone.
  void NoteInside(const platform::FileIdentity& folder) const { inside_.insert(folder); }

  // The tree's root, opened again. Raises FileError.
  platform::Folder OpenRoot() const;

  // Opens the folder that holds `path` and checks that it lies in the tree. Raises FileError
  // with `action`, also with kLeadsOutsideTree.
  platform::Folder OpenFolderOf(const std::filesystem::path& path, MessageId action) const;

  // Whether `path`, its links followed, names a place outside the tree. A name that does not
  // exist, in a folder of the tree, does not.
  bool LeadsOutside(const std::filesystem::path& path) const;

  // Raises FileError with `action` and kLeadsOutsideTree when `path` leads outside.
  void RequireInside(const std::filesystem::path& path, MessageId action) const;

 private:
  std::filesystem::path path_;
  FileCalls* calls_;
  platform::Folder root_;
  platform::FileIdentity identity_;
  // Folders found to lie in the tree, so that each folder's ancestry is walked once.
  mutable std::set<platform::FileIdentity> inside_;
};

}  // namespace larkspan::core
