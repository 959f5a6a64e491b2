#include "FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace larkspan::text {
namespace fs = std::filesystem;

namespace {

// How many folders of the current branch stay open. Deeper folders are closed while their
// subfolders are walked and opened again by path afterwards, so that a tree thousands of
// levels deep needs no more descriptors than this.
constexpr int kOpenFolders = 64;

FileIdentity IdentityOf(const platform::Folder& folder, const fs::path::string_type& path) {
  platform::FileFacts facts;
  if (std::error_code error = platform::FolderFactsOf(folder, facts)) {
    throw FileError("cannot list folder", path, platform::MessageOf(error));
  }
  return facts.identity;
}

class TreeWalker {
 public:
  TreeWalker(std::set<FileIdentity>& walked, std::set<FileIdentity> above,
             FolderWalkVisitor& visitor)
      : walked_(walked), above_(std::move(above)), visitor_(visitor) {}

  // `path` is kept as a plain string: a std::filesystem::path holds each of its components,
  // and building one per folder would make a deep tree cost the square of its depth.
  void WalkFolder(platform::Folder folder, FileIdentity identity, const fs::path::string_type& path,
                  int depth) {
    if (HasFaultHook()) CheckFault(FileOperation::List, "cannot list folder", path);
    std::vector<platform::FolderEntry> entries;
    if (std::error_code error = platform::ListFolder(folder, entries)) {
      throw FileError("cannot list folder", fs::path(path), platform::MessageOf(error));
    }
    std::sort(entries.begin(), entries.end(),
              [](const platform::FolderEntry& a, const platform::FolderEntry& b) {
                return a.name.native() < b.name.native();
              });
    auto reopen = [&] {
      if (folder.isOpen()) return;
      if (std::error_code error = platform::OpenFolder(path, folder)) {
        throw FileError("cannot list folder", path, platform::MessageOf(error));
      }
      if (IdentityOf(folder, path) != identity) {
        throw FileError("cannot list folder", path, "it was replaced during the run");
      }
    };
    for (const platform::FolderEntry& entry : entries) {
      if (entry.name.empty()) continue;
      reopen();
      fs::path::string_type entryPath = path;
      if (!entryPath.empty() && entryPath.back() != fs::path::preferred_separator) {
        entryPath += fs::path::preferred_separator;
      }
      entryPath += entry.name.native();
      // The listing tells what most entries are; only links, and files whose identity it
      // does not give, are asked.
      platform::FileFacts facts;
      facts.kind = entry.kind;
      facts.identity = entry.identity;
      const bool listed = entry.kind == FileKind::Directory ||
                          (entry.kind == FileKind::Regular && entry.knowsIdentity);
      if (!listed && (entry.isLink || entry.kind != FileKind::Other)) {
        if (std::error_code error = platform::FactsAt(folder, entry.name, facts)) {
          facts.kind = FileKind::Missing;
        }
      }
      platform::Folder child;
      if (facts.kind == FileKind::Directory) {
        if (std::error_code error = platform::OpenFolderAt(folder, entry.name, child)) {
          // Gone or replaced since the listing: it is taken for what it is now.
          if (platform::FactsAt(folder, entry.name, facts)) facts.kind = FileKind::Missing;
          if (facts.kind == FileKind::Directory) {
            throw FileError("cannot list folder", fs::path(entryPath), platform::MessageOf(error));
          }
        }
      }
      if (facts.kind != FileKind::Directory) {
        visitor_.OnFile(fs::path(entryPath), entry.name, facts.kind, facts.identity);
        continue;
      }
      // The identity of the folder opened, which is the one walked, whatever changed since
      // the listing.
      const FileIdentity childIdentity = IdentityOf(child, entryPath);
      if (above_.count(childIdentity) != 0) {
        visitor_.OnFolderAbove(fs::path(entryPath));
        continue;
      }
      if (!walked_.insert(childIdentity).second) continue;
      if (depth >= kOpenFolders) folder = platform::Folder();
      WalkFolder(std::move(child), childIdentity, entryPath, depth + 1);
    }
  }

 private:
  std::set<FileIdentity>& walked_;
  const std::set<FileIdentity> above_;
  FolderWalkVisitor& visitor_;
};

}  // namespace

void FolderWalk::Walk(const fs::path& folder, FolderWalkVisitor& visitor) {
  platform::Folder start;
  if (std::error_code error = platform::OpenFolder(folder, start)) {
    if (platform::IsMissing(error)) {
      return;
    }
    throw FileError("cannot list folder", folder, platform::MessageOf(error));
  }
  FileIdentity identity = IdentityOf(start, folder.native());
  if (!walked_.insert(identity).second) return;
  // The folders that hold the start, up to the root of its file system tree.
  std::set<FileIdentity> above;
  platform::Folder current;
  if (!platform::OpenParentFolder(start, current)) {
    for (int level = 0; level < 4096; ++level) {
      platform::FileFacts facts;
      if (platform::FolderFactsOf(current, facts) || !above.insert(facts.identity).second) break;
      platform::Folder parent;
      if (platform::OpenParentFolder(current, parent)) break;
      current = std::move(parent);
    }
  }
  above.erase(identity);
  TreeWalker(walked_, std::move(above), visitor)
      .WalkFolder(std::move(start), identity, folder.native(), 0);
}

}  // namespace larkspan::text
