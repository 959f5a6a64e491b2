/*
 * Passes file calls on to the real FileCalls, but lets a test make chosen ones fail first. Apart
 * from DurabilityOf, an override works out the path concerned, asks Before, and on an injected
 * error stops there, so the real call is never made. Later calls often hold just an open handle,
 * so the opening overrides record a path under the handle's file identity in folders_ or files_,
 * and PathOf finds it again. FailNth and FailEvery set the same hook, `before`, so the later one
 * replaces the earlier.
 */
#include "support/ScriptedFileCalls.h"

#include <deque>
#include <mutex>

namespace larkspan::testing {

namespace {

// An error_code carries only a number and a category, so the category keeps the texts and the
// number is an index into them. Reasons are only ever added, which keeps earlier codes valid. The
// mutex covers both adding and reading, as codes may be made and worded on different threads.
class InjectedCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "injected"; }
  std::string message(int value) const override {
    std::lock_guard<std::mutex> hold(mutex_);
    // Returned as a copy made under the lock. A value that Add never gave out makes at() throw.
    return reasons_.at(static_cast<std::size_t>(value));
  }
  int Add(const std::string& reason) {
    std::lock_guard<std::mutex> hold(mutex_);
    reasons_.push_back(reason);
    return static_cast<int>(reasons_.size() - 1);
  }

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> reasons_;
};

// One static instance, because error codes refer to their category by address and compare equal
// only within the same one.
InjectedCategory& Injected() {
  static InjectedCategory category;
  return category;
}

}  // namespace

std::error_code InjectedError(const std::string& reason) {
  // Value 0 would read as no error at all.
  static const int none = Injected().Add("");
  (void)none;
  return {Injected().Add(reason), Injected()};
}

// Counts only the calls that `which` accepts, or all that reach Before when it is empty. With nth
// 2, the first match passes, the second fails and the third passes again, since the count has
// moved on. An nth of 0 or less never fails a call. The hook captures `this`, so it must not be
// run after this object is gone.
void ScriptedFileCalls::FailNth(int nth, std::error_code error, Which which) {
  // Starting afresh lets one object be scripted several times in a test, without a count or a
  // failed call left from the last round.
  counted_ = 0;
  failedCall_.clear();
  failedPath_.clear();
  before = [this, nth, error, which](std::string_view call, const Path& path) {
    if (which && !which(call, path)) return std::error_code();
    if (++counted_ != nth) return std::error_code();
    failedCall_ = call;
    failedPath_ = path;
    return error;
  };
}

// Needs a predicate, unlike FailNth: calling an empty one would throw. It leaves the count and the
// recorded failed call alone, so those still describe the last FailNth.
void ScriptedFileCalls::FailEvery(std::error_code error, Which which) {
  before = [error, which](std::string_view call, const Path& path) {
    return which(call, path) ? error : std::error_code();
  };
}

std::error_code ScriptedFileCalls::Before(std::string_view call, const Path& path) {
  return before ? before(call, path) : std::error_code();
}

// Asks the base class by its qualified name. The override of FolderFactsOf itself calls PathOf, so
// going through it would recurse without end, and the lookup would also count as a scripted call.
// An unknown folder, or one whose facts can't be read, gives an empty path; a name joined to that
// is then just the name.
ScriptedFileCalls::Path ScriptedFileCalls::PathOf(const Folder& folder) {
  FileFacts facts;
  if (FileCalls::FolderFactsOf(folder, facts)) return {};
  auto known = folders_.find(facts.identity);
  return known == folders_.end() ? Path() : known->second;
}

ScriptedFileCalls::Path ScriptedFileCalls::PathOf(File& file) {
  FileFacts facts;
  if (FileCalls::FactsOfFile(file, facts)) return {};
  auto known = files_.find(facts.identity);
  return known == files_.end() ? Path() : known->second;
}

// The last successful opening wins: a folder reached by a second path is reported under that one
// from then on, even through older handles. The same overwriting renews an entry when the system
// reuses an identity. If the facts can't be read, nothing is recorded and the opening still
// succeeds.
void ScriptedFileCalls::Opened(const Folder& folder, const Path& path) {
  FileFacts facts;
  if (!FileCalls::FolderFactsOf(folder, facts)) folders_[facts.identity] = path;
}

void ScriptedFileCalls::Opened(File& file, const Path& path) {
  FileFacts facts;
  if (!FileCalls::FactsOfFile(file, facts)) files_[facts.identity] = path;
}

std::error_code ScriptedFileCalls::OpenFolder(const Path& path, Folder& folder) {
  // Asked before the real call, so an injected failure leaves the disk and the caller's `folder`
  // as they were.
  if (std::error_code error = Before("OpenFolder", path)) return error;
  std::error_code error = FileCalls::OpenFolder(path, folder);
  if (!error) Opened(folder, path);
  return error;
}

std::error_code ScriptedFileCalls::OpenFolderAt(const Folder& parent, const Path& relative,
                                                Folder& folder) {
  // Joined as text, with no look at the disk, so links and dots in `relative` stay in the path the
  // predicate sees.
  const Path path = PathOf(parent) / relative;
  if (std::error_code error = Before("OpenFolderAt", path)) return error;
  std::error_code error = FileCalls::OpenFolderAt(parent, relative, folder);
  if (!error) Opened(folder, path);
  return error;
}

std::error_code ScriptedFileCalls::OpenParentFolder(const Folder& folder, Folder& parent) {
  const Path path = PathOf(folder);
  // The predicate sees the folder's path with ".." added, which tells this call from one on the
  // parent itself. For /t/a/b it gets /t/a/b/.., while the opened parent is recorded as /t/a.
  if (std::error_code error = Before("OpenParentFolder", path / "..")) return error;
  std::error_code error = FileCalls::OpenParentFolder(folder, parent);
  if (!error) Opened(parent, path.parent_path());
  return error;
}

std::error_code ScriptedFileCalls::FinalFolderOf(const Folder& folder, Folder& final) {
  const Path path = PathOf(folder);
  if (std::error_code error = Before("FinalFolderOf", path)) return error;
  std::error_code error = FileCalls::FinalFolderOf(folder, final);
  // The final folder is recorded under the path of the folder asked about, so later calls through
  // it match the names a test already uses.
  if (!error) Opened(final, path);
  return error;
}

std::error_code ScriptedFileCalls::FolderFactsOf(const Folder& folder, FileFacts& facts) {
  if (std::error_code error = Before("FolderFactsOf", PathOf(folder))) return error;
  return FileCalls::FolderFactsOf(folder, facts);
}

std::error_code ScriptedFileCalls::ListFolder(const Folder& folder,
                                              std::vector<FolderEntry>& entries,
                                              const core::platform::MountFacts* mounts,
                                              const core::platform::FileIdentity* identity) {
  // The listing fails as a whole; single entries can't be failed here.
  if (std::error_code error = Before("ListFolder", PathOf(folder))) return error;
  return FileCalls::ListFolder(folder, entries, mounts, identity);
}

std::error_code ScriptedFileCalls::FactsAt(const Folder& folder, const Path& name,
                                           FileFacts& facts) {
  if (std::error_code error = Before("FactsAt", PathOf(folder) / name)) return error;
  return FileCalls::FactsAt(folder, name, facts);
}

std::error_code ScriptedFileCalls::OwnFactsAt(const Folder& folder, const Path& name,
                                              FileFacts& facts) {
  if (std::error_code error = Before("OwnFactsAt", PathOf(folder) / name)) return error;
  return FileCalls::OwnFactsAt(folder, name, facts);
}

std::error_code ScriptedFileCalls::ResolveLinkAt(const Folder& folder, const Path& name,
                                                 Folder& targetFolder, Path& targetName) {
  const Path path = PathOf(folder) / name;
  if (std::error_code error = Before("ResolveLinkAt", path)) return error;
  std::error_code error = FileCalls::ResolveLinkAt(folder, name, targetFolder, targetName);
  // Where the link leads is known by identity already when it stays in a folder seen before.
  if (!error && PathOf(targetFolder).empty()) Opened(targetFolder, path.parent_path());
  return error;
}

bool ScriptedFileCalls::IsMountPointAt(const Folder& folder, const Path& name) {
  // This call can't return an error, so an injected one reads as "not a mount point".
  return !Before("IsMountPointAt", PathOf(folder) / name) &&
         FileCalls::IsMountPointAt(folder, name);
}

std::error_code ScriptedFileCalls::OpenForReadingAt(const Folder& folder, const Path& name,
                                                    File& file, FileFacts& facts,
                                                    core::platform::LinkAtName links) {
  const Path path = PathOf(folder) / name;
  if (std::error_code error = Before("OpenForReadingAt", path)) return error;
  std::error_code error = FileCalls::OpenForReadingAt(folder, name, file, facts, links);
  // ReadFully and ReadAt get only the file, so without this entry a predicate couldn't match them
  // by path.
  if (!error) Opened(file, path);
  return error;
}

std::error_code ScriptedFileCalls::OpenToReadAt(const Folder& folder, const Path& name, File& file,
                                                core::platform::LinkAtName links) {
  const Path path = PathOf(folder) / name;
  if (std::error_code error = Before("OpenToReadAt", path)) return error;
  std::error_code error = FileCalls::OpenToReadAt(folder, name, file, links);
  if (!error) Opened(file, path);
  return error;
}

std::error_code ScriptedFileCalls::ReadFully(File& file, char* into, std::size_t size,
                                             std::size_t& got) {
  if (std::error_code error = Before("ReadFully", PathOf(file))) return error;
  return FileCalls::ReadFully(file, into, size, got);
}

std::error_code ScriptedFileCalls::ReadAt(File& file, std::uint64_t offset, char* into,
                                          std::size_t size, std::size_t& got) {
  if (std::error_code error = Before("ReadAt", PathOf(file))) return error;
  return FileCalls::ReadAt(file, offset, into, size, got);
}

std::error_code ScriptedFileCalls::CreateNewAt(const Folder& folder, const Path& name, File& file,
                                               bool ownerOnly) {
  const Path path = PathOf(folder) / name;
  if (std::error_code error = Before("CreateNewAt", path)) return error;
  std::error_code error = FileCalls::CreateNewAt(folder, name, file, ownerOnly);
  // The new file has an identity only now; recording it lets later writes and flushes be matched
  // by the name it was created with.
  if (!error) Opened(file, path);
  return error;
}

std::error_code ScriptedFileCalls::CreateFolderAt(const Folder& folder, const Path& name) {
  // Nothing is recorded, since no handle comes out of this; the folder becomes known when it is
  // opened.
  if (std::error_code error = Before("CreateFolderAt", PathOf(folder) / name)) return error;
  return FileCalls::CreateFolderAt(folder, name);
}

std::error_code ScriptedFileCalls::FactsOfFile(File& file, FileFacts& facts) {
  if (std::error_code error = Before("FactsOfFile", PathOf(file))) return error;
  return FileCalls::FactsOfFile(file, facts);
}

std::error_code ScriptedFileCalls::RemoveFolderAt(const Folder& folder, const Path& name) {
  if (std::error_code error = Before("RemoveFolderAt", PathOf(folder) / name)) return error;
  return FileCalls::RemoveFolderAt(folder, name);
}

std::error_code ScriptedFileCalls::CopyTimesAndModeAt(const Folder& folder, const Path& name,
                                                      const Path& from) {
  // The path reported is that of the entry being changed, not of `from`.
  if (std::error_code error = Before("CopyTimesAndModeAt", PathOf(folder) / name)) return error;
  return FileCalls::CopyTimesAndModeAt(folder, name, from);
}

std::error_code ScriptedFileCalls::WriteFully(File& file, std::string_view bytes) {
  // Fails before the first byte, so an injected error never leaves a partial write.
  if (std::error_code error = Before("WriteFully", PathOf(file))) return error;
  return FileCalls::WriteFully(file, bytes);
}

std::error_code ScriptedFileCalls::SetContents(File& file, std::string_view bytes) {
  if (std::error_code error = Before("SetContents", PathOf(file))) return error;
  return FileCalls::SetContents(file, bytes);
}

std::error_code ScriptedFileCalls::FlushToDisk(File& file) {
  if (std::error_code error = Before("FlushToDisk", PathOf(file))) return error;
  return FileCalls::FlushToDisk(file);
}

void ScriptedFileCalls::CarryOverOwnership(const Folder& folder, const Path& name,
                                           File& replacement, std::string& notKept) {
  // With no return value, the injected error is told through notKept, as text added after whatever
  // is there, and the real carry-over is skipped.
  if (std::error_code error = Before("CarryOverOwnership", PathOf(folder) / name)) {
    notKept += "owner, group and permissions: " + error.message();
    return;
  }
  FileCalls::CarryOverOwnership(folder, name, replacement, notKept);
}

std::error_code ScriptedFileCalls::NewFileStartIn(const Folder& folder,
                                                  core::platform::NewFileStart& start) {
  if (std::error_code error = Before("NewFileStartIn", PathOf(folder))) return error;
  return FileCalls::NewFileStartIn(folder, start);
}

std::error_code ScriptedFileCalls::CreateNewWithModeAt(const Folder& folder, const Path& name,
                                                       File& file, std::uint32_t mode) {
  const Path path = PathOf(folder) / name;
  if (std::error_code error = Before("CreateNewWithModeAt", path)) return error;
  std::error_code error = FileCalls::CreateNewWithModeAt(folder, name, file, mode);
  if (!error) Opened(file, path);
  return error;
}

void ScriptedFileCalls::CarryOverKnownOwnership(const Folder& folder, const Path& name,
                                                const FileFacts& original,
                                                const core::platform::NewFileStart& start,
                                                std::uint32_t mode, File& replacement,
                                                std::string& notKept) {
  // Reported in the same words as CarryOverOwnership, so a test can expect one text for both.
  if (std::error_code error = Before("CarryOverKnownOwnership", PathOf(folder) / name)) {
    notKept += "owner, group and permissions: " + error.message();
    return;
  }
  FileCalls::CarryOverKnownOwnership(folder, name, original, start, mode, replacement, notKept);
}

std::error_code ScriptedFileCalls::ReplaceAt(const Folder& folder, const Path& from, const Path& to,
                                             std::string& notKept) {
  // Matched by the name being replaced, so a predicate needn't know the name in `from`. files_
  // isn't updated afterwards: an open file keeps the path it was opened by.
  if (std::error_code error = Before("ReplaceAt", PathOf(folder) / to)) return error;
  return FileCalls::ReplaceAt(folder, from, to, notKept);
}

std::error_code ScriptedFileCalls::OpenToOverwriteAt(const Folder& folder, const Path& name,
                                                     File& target) {
  const Path path = PathOf(folder) / name;
  if (std::error_code error = Before("OpenToOverwriteAt", path)) return error;
  std::error_code error = FileCalls::OpenToOverwriteAt(folder, name, target);
  if (!error) Opened(target, path);
  return error;
}

std::error_code ScriptedFileCalls::OverwriteWith(File& target, File& source) {
  // Only the target's path is reported; a predicate looking for the source won't match here.
  if (std::error_code error = Before("OverwriteWith", PathOf(target))) return error;
  return FileCalls::OverwriteWith(target, source);
}

std::error_code ScriptedFileCalls::OpenToContinueAt(const Folder& folder, const Path& name,
                                                    std::uint64_t keep, File& file) {
  const Path path = PathOf(folder) / name;
  if (std::error_code error = Before("OpenToContinueAt", path)) return error;
  // Any cut to `keep` is left to the real call, so after an injected failure the file still has
  // its old length.
  std::error_code error = FileCalls::OpenToContinueAt(folder, name, keep, file);
  if (!error) Opened(file, path);
  return error;
}

std::error_code ScriptedFileCalls::OpenSharedAt(const Folder& folder, const Path& name,
                                                File& file) {
  const Path path = PathOf(folder) / name;
  if (std::error_code error = Before("OpenSharedAt", path)) return error;
  std::error_code error = FileCalls::OpenSharedAt(folder, name, file);
  if (!error) Opened(file, path);
  return error;
}

std::error_code ScriptedFileCalls::TryLockExclusive(File& file, bool& taken) {
  // On an injected error `taken` isn't set, so a caller must look at the error first.
  if (std::error_code error = Before("TryLockExclusive", PathOf(file))) return error;
  return FileCalls::TryLockExclusive(file, taken);
}

std::error_code ScriptedFileCalls::RemoveAt(const Folder& folder, const Path& name) {
  // The maps keep their entries for removed names; they are only replaced when the same identity
  // is opened again.
  if (std::error_code error = Before("RemoveAt", PathOf(folder) / name)) return error;
  return FileCalls::RemoveAt(folder, name);
}

std::error_code ScriptedFileCalls::CopyFileTimes(const Path& from, const Path& to) {
  // Takes whole paths, so no lookup is needed; the one reported is the file that gets the times.
  if (std::error_code error = Before("CopyFileTimes", to)) return error;
  return FileCalls::CopyFileTimes(from, to);
}

std::error_code ScriptedFileCalls::SyncFileSystem(const Path& folder) {
  if (std::error_code error = Before("SyncFileSystem", folder)) return error;
  return FileCalls::SyncFileSystem(folder);
}

core::platform::Durability ScriptedFileCalls::DurabilityOf(const Folder& folder) {
  // Doesn't go through Before, so it is neither counted nor failed. A test sets `durability` to
  // choose the answer, and otherwise the real one is given.
  return durability ? *durability : FileCalls::DurabilityOf(folder);
}

std::error_code ScriptedFileCalls::SyncFileSystemOf(const Folder& folder) {
  if (std::error_code error = Before("SyncFileSystemOf", PathOf(folder))) return error;
  return FileCalls::SyncFileSystemOf(folder);
}

std::error_code ScriptedFileCalls::FlushFolder(const Folder& folder) {
  if (std::error_code error = Before("FlushFolder", PathOf(folder))) return error;
  return FileCalls::FlushFolder(folder);
}

}  // namespace larkspan::testing
