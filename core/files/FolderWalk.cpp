#include "core/files/FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

// How many folders of the current branch stay open. Deeper folders are closed while their
// subfolders are walked and opened again by path afterwards, so that a tree thousands of
// levels deep needs no more descriptors than this.
constexpr std::size_t kOpenFolders = 64;

// Whether a listing shows every entry that leads elsewhere as a link. Windows lists symbolic
// links and junctions as such, but not every kind of reparse point, and under Wine a POSIX
// link shows as the folder it leads to: there each folder entered is checked.
#ifdef _WIN32
constexpr bool kListingShowsEveryLink = false;
#else
constexpr bool kListingShowsEveryLink = true;
#endif

FileIdentity IdentityOf(FileCalls& calls, const platform::Folder& folder,
                        const fs::path::string_type& path) {
  platform::FileFacts facts;
  if (std::error_code error = calls.FolderFactsOf(folder, facts)) {
    throw FileError(MessageId::CannotListFolder, path, error);
  }
  return facts.identity;
}

// Walks with a stack of its own, one entry per level of the branch, not one call per level:
// a tree tens of thousands of levels deep (which Windows paths and POSIX relative opens
// reach) would overrun the program's stack.
class TreeWalker {
 public:
  TreeWalker(std::set<FileIdentity>& walked, std::set<FileIdentity> above,
             FolderWalkVisitor& visitor, const RootedTree* tree, const platform::MountFacts* mounts)
      : walked_(walked),
        above_(std::move(above)),
        visitor_(visitor),
        tree_(tree),
        mounts_(mounts),
        calls_(tree ? tree->calls() : NativeFileCalls()) {}

  // False when the visitor ended the walk.
  bool Walk(platform::Folder start, FileIdentity identity, const fs::path::string_type& path) {
    path_ = path;
    Enter(std::make_shared<platform::Folder>(std::move(start)), identity);
    while (!branch_.empty()) {
      Level& level = branch_.back();
      if (level.next == level.entries.size()) {
        branch_.pop_back();
        continue;
      }
      if (!visitor_.KeepWalking()) return false;
      VisitEntry(level, level.entries[level.next++]);
    }
    return true;
  }

 private:
  // A folder of the current branch and the entries of it still to visit. Its path is the
  // start of `path_`, which each level shares, so that a deep tree costs memory in proportion
  // to its depth, not to the square of it.
  struct Level {
    std::shared_ptr<platform::Folder> folder;
    FileIdentity identity;
    std::size_t pathLength = 0;
    std::vector<platform::FolderEntry> entries;
    std::size_t next = 0;
  };

  // Lists the folder whose path `path_` holds and makes it the deepest level of the branch.
  void Enter(std::shared_ptr<platform::Folder> folder, FileIdentity identity) {
    // The folder above is closed first: listing takes a descriptor of its own, and the branch
    // is to hold no more than its open folders and the one being listed.
    if (branch_.size() > kOpenFolders) branch_.back().folder.reset();
    std::vector<platform::FolderEntry> entries;
    if (std::error_code error = calls_.ListFolder(*folder, entries, mounts_, &identity)) {
      throw FileError(MessageId::CannotListFolder, fs::path(path_), error);
    }
    std::sort(entries.begin(), entries.end(),
              [](const platform::FolderEntry& a, const platform::FolderEntry& b) {
                return a.name.native() < b.name.native();
              });
    branch_.push_back(Level{std::move(folder), identity, path_.size(), std::move(entries)});
  }

  // Opens again a level closed while its subfolders were walked; `path_` holds its path.
  void Reopen(Level& level) {
    if (level.folder) return;
    auto folder = std::make_shared<platform::Folder>();
    if (std::error_code error = calls_.OpenFolder(path_, *folder)) {
      throw FileError(MessageId::CannotListFolder, path_, error);
    }
    if (IdentityOf(calls_, *folder, path_) != level.identity) {
      throw FileError(MessageId::CannotListFolder, path_, MessageId::ReplacedDuringRun);
    }
    level.folder = std::move(folder);
  }

  // May add a level to the branch, after which `level` and `entry` are no longer to be used.
  void VisitEntry(Level& level, const platform::FolderEntry& entry) {
    if (entry.name.empty()) return;
    path_.resize(level.pathLength);
    Reopen(level);
    if (!path_.empty() && path_.back() != fs::path::preferred_separator) {
      path_ += fs::path::preferred_separator;
    }
    path_ += entry.name.native();
    const fs::path::string_type& entryPath = path_;
    // The listing tells what most entries are; only links, and files whose identity it does
    // not give, are asked.
    platform::FileFacts facts;
    facts.kind = entry.kind;
    facts.identity = entry.identity;
    const bool listed = entry.kind == FileKind::Directory ||
                        (entry.kind == FileKind::Regular && entry.knowsIdentity);
    if (!listed && (entry.isLink || entry.kind != FileKind::Other)) {
      if (std::error_code error = calls_.FactsAt(*level.folder, entry.name, facts)) {
        facts.kind = FileKind::Missing;
      }
    }
    platform::Folder child;
    if (facts.kind == FileKind::Directory) {
      if (std::error_code error = calls_.OpenFolderAt(*level.folder, entry.name, child)) {
        // Gone or replaced since the listing: it is taken for what it is now.
        if (calls_.FactsAt(*level.folder, entry.name, facts)) facts.kind = FileKind::Missing;
        if (facts.kind == FileKind::Directory) {
          throw FileError(MessageId::CannotListFolder, fs::path(entryPath), error);
        }
      }
    }
    if (facts.kind != FileKind::Directory) {
      if (tree_ && entry.isLink && facts.kind == FileKind::Regular &&
          tree_->LeadsOutside(fs::path(entryPath))) {
        visitor_.OnLinkOutside(fs::path(entryPath));
        return;
      }
      const bool readsWhole = listed && entry.readsWhole && !entry.isLink;
      visitor_.OnFile(fs::path(entryPath), entry.name,
                      WalkedEntry{facts.kind, facts.identity, entry.isLink, readsWhole},
                      level.folder);
      return;
    }
    // The identity of the folder opened, which is the one walked, whatever changed since the
    // listing.
    const FileIdentity childIdentity = IdentityOf(calls_, child, entryPath);
    if (above_.count(childIdentity) != 0) {
      visitor_.OnFolderAbove(fs::path(entryPath));
      return;
    }
    // A folder reached through a link is walked only when it lies in the tree; so is one
    // that is not the folder listed under its name (a link put in its place since, or a
    // folder mounted on the name).
    const bool listedFolder = entry.kind == FileKind::Directory && !entry.isLink &&
                              kListingShowsEveryLink && entry.knowsIdentity &&
                              entry.identity == childIdentity;
    if (tree_ && !listedFolder && !tree_->Holds(child)) {
      visitor_.OnLinkOutside(fs::path(entryPath));
      return;
    }
    if (!walked_.insert(childIdentity).second) return;
    if (tree_) tree_->NoteInside(childIdentity);
    Enter(std::make_shared<platform::Folder>(std::move(child)), childIdentity);
  }

  std::set<FileIdentity>& walked_;
  const std::set<FileIdentity> above_;
  FolderWalkVisitor& visitor_;
  const RootedTree* tree_;
  const platform::MountFacts* mounts_;
  FileCalls& calls_;
  std::vector<Level> branch_;
  fs::path::string_type path_;
};

// The folders that hold `start`, up to the root of its file system tree. None of them stays
// open: the walk's bound on open folders is its branch's.
std::set<FileIdentity> FoldersAbove(FileCalls& calls, const platform::Folder& start) {
  std::set<FileIdentity> above;
  platform::Folder current;
  if (calls.OpenParentFolder(start, current)) return above;
  for (int level = 0; level < 4096; ++level) {
    platform::FileFacts facts;
    if (calls.FolderFactsOf(current, facts) || !above.insert(facts.identity).second) break;
    platform::Folder parent;
    if (calls.OpenParentFolder(current, parent)) break;
    current = std::move(parent);
  }
  return above;
}

}  // namespace

bool FolderWalk::Walk(const fs::path& folder, FolderWalkVisitor& visitor) {
  return Walk(nullptr, folder, visitor);
}

bool FolderWalk::Walk(const RootedTree& tree, const fs::path& folder, FolderWalkVisitor& visitor) {
  return Walk(&tree, folder, visitor);
}

bool FolderWalk::Walk(const RootedTree* tree, const fs::path& folder, FolderWalkVisitor& visitor) {
  FileCalls& calls = tree ? tree->calls() : NativeFileCalls();
  platform::Folder start;
  if (std::error_code error = calls.OpenFolder(folder, start)) {
    if (platform::IsMissing(error)) {
      return true;
    }
    throw FileError(MessageId::CannotListFolder, folder, error);
  }
  if (tree && !tree->Holds(start)) {
    visitor.OnLinkOutside(folder);
    return true;
  }
  FileIdentity identity = IdentityOf(calls, start, folder.native());
  if (!walked_.insert(identity).second) return true;
  std::set<FileIdentity> above = FoldersAbove(calls, start);
  above.erase(identity);
  // Every folder walked lies in the tree: what is mounted below its root is asked once.
  if (tree && !mounts_) mounts_ = platform::MountFactsBelow(tree->OpenRoot());
  return TreeWalker(walked_, std::move(above), visitor, tree, tree ? &*mounts_ : nullptr)
      .Walk(std::move(start), identity, folder.native());
}

}  // namespace larkspan::core
