#include "core/files/ReplacementBatch.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <utility>

#include "core/files/FileSystem.h"

namespace larkspan::core {
namespace fs = std::filesystem;
using platform::Durability;

namespace {

// A batch of up to this many new files flushes each on its own, which waits for no other
// writes to the file system; a larger one syncs the file system once, which costs less than
// its many flushes would.
constexpr std::size_t kFlushedOnTheirOwn = 8;

}  // namespace

std::size_t DefaultFoldersHeld() {
  return std::clamp<std::size_t>(platform::DescriptorLimit() / 32, 2, 32);
}

ReplacementBatch::ReplacementBatch(FileCalls& calls, std::function<void()> beforeChanges,
                                   Limits limits)
    : calls_(calls), beforeChanges_(std::move(beforeChanges)), limits_(limits) {}

ReplacementBatch::~ReplacementBatch() {
  Abandon();
}

Durability ReplacementBatch::DurabilityFor(const platform::Folder& folder, std::uint64_t volume) {
  auto [known, added] = durability_.try_emplace(volume, Durability::EachFile);
  if (added) known->second = calls_.DurabilityOf(folder);
  return known->second;
}

Durability ReplacementBatch::Prepare(const platform::Folder& folder, platform::File& file,
                                     const fs::path& temporary, const fs::path& path,
                                     std::uint64_t volume) {
  if (limits_.folders == 0) limits_.folders = DefaultFoldersHeld();
  const Durability durability = DurabilityFor(folder, volume);
  if (durability == Durability::EachFile) {
    if (std::error_code error = calls_.FlushToDisk(file)) {
      file.Close();
      calls_.RemoveAt(folder, temporary);
      throw FileError(MessageId::CannotWriteFile, path, error);
    }
  }
  if (durability != Durability::WholeFileSystem) file.Close();
  return durability;
}

void ReplacementBatch::Add(platform::Folder folder, fs::path temporary, fs::path name,
                           fs::path path, platform::File file, std::uint64_t volume,
                           std::uint64_t bytes, std::optional<ExpectedOriginal> expected) {
  const Durability durability = Prepare(folder, file, temporary, path, volume);
  // The files of one folder share its handle, known by the folder's identity: a link is
  // replaced in the folder of the file it leads to, not in its own.
  std::shared_ptr<const platform::Folder> held;
  platform::FileFacts facts;
  if (durability != Durability::NotAsked && !calls_.FolderFactsOf(folder, facts)) {
    std::shared_ptr<const platform::Folder>& known = folders_[facts.identity];
    if (!known) known = std::make_shared<platform::Folder>(std::move(folder));
    held = known;
  } else {
    // A folder on Windows is its path, and holds no descriptor.
    if (durability != Durability::NotAsked) unshared_ += 1;
    held = std::make_shared<platform::Folder>(std::move(folder));
  }
  Append({std::move(held), std::move(temporary), std::move(name), std::move(path), std::move(file),
          volume, std::move(expected)},
         durability, bytes);
}

void ReplacementBatch::AddInHeldFolder(std::shared_ptr<const platform::Folder> folder,
                                       fs::path temporary, fs::path name, fs::path path,
                                       platform::File file, std::uint64_t volume,
                                       std::uint64_t bytes,
                                       std::optional<ExpectedOriginal> expected) {
  const Durability durability = Prepare(*folder, file, temporary, path, volume);
  Append({std::move(folder), std::move(temporary), std::move(name), std::move(path),
          std::move(file), volume, std::move(expected)},
         durability, bytes);
}

const platform::NewFileStart& ReplacementBatch::NewFileStartIn(
    const std::shared_ptr<const platform::Folder>& folder, const fs::path& path) {
  auto known = starts_.find(folder.get());
  if (known != starts_.end()) return known->second.second;
  platform::NewFileStart start;
  if (std::error_code error = calls_.NewFileStartIn(*folder, start)) {
    throw FileError(MessageId::CannotWriteFile, path, error);
  }
  return starts_.emplace(folder.get(), std::pair(folder, start)).first->second.second;
}

void ReplacementBatch::Append(Waiting waiting, Durability durability, std::uint64_t bytes) {
  // Each file system is asked at the batch's first file on it: one that the batch reaches
  // only later may have less room than the one it began on.
  std::uint64_t free = 0;
  if (measured_.insert(waiting.volume).second && !calls_.FreeBytesOf(*waiting.folder, free)) {
    room_ = std::min(room_, free / 2);
  }
  waiting_.push_back(std::move(waiting));
  bytes_ += bytes;
  if (durability != Durability::WholeFileSystem) return;
  // Past a few files the file system is synced as a whole: none needs its handle any more.
  if (++onWholeFileSystems_ == kFlushedOnTheirOwn + 1) {
    for (Waiting& each : waiting_) each.file.Close();
  } else if (onWholeFileSystems_ > kFlushedOnTheirOwn) {
    waiting_.back().file.Close();
  }
}

void ReplacementBatch::BeforeChanges() {
  if (beforeChanges_) beforeChanges_();
}

void ReplacementBatch::PutNewFilesOnDisk() {
  std::map<std::uint64_t, std::size_t> toSync;  // volume, and a file waiting on it
  for (std::size_t i = 0; i < waiting_.size(); ++i) {
    Waiting& each = waiting_[i];
    if (each.file.isOpen()) {
      if (std::error_code error = calls_.FlushToDisk(each.file)) {
        const fs::path path = each.path;
        RemoveFrom(0);
        throw FileError(MessageId::CannotWriteFile, path, error);
      }
      each.file.Close();
    } else if (durability_.at(each.volume) == Durability::WholeFileSystem) {
      toSync.try_emplace(each.volume, i);
    }
  }
  for (const auto& [volume, index] : toSync) {
    if (std::error_code error = calls_.SyncFileSystemOf(*waiting_[index].folder)) {
      const fs::path path = waiting_[index].path;
      RemoveFrom(0);
      throw FileError(MessageId::CannotWriteFile, path, error);
    }
    synced_.insert(volume);
  }
}

void ReplacementBatch::PutFoldersOnDisk() {
  std::set<std::uint64_t> synced;
  std::set<const platform::Folder*> flushed;
  for (const Waiting& each : waiting_) {
    std::error_code error;
    if (durability_.at(each.volume) == Durability::NotAsked) continue;
    if (synced_.count(each.volume) != 0) {
      if (synced.insert(each.volume).second) error = calls_.SyncFileSystemOf(*each.folder);
    } else if (flushed.insert(each.folder.get()).second) {
      error = calls_.FlushFolder(*each.folder);
    }
    if (error) throw FileError(MessageId::CannotWriteFile, each.path.parent_path(), error);
  }
}

void ReplacementBatch::Commit(
    const std::function<void(std::size_t index, std::string notKept)>& placed) {
  if (waiting_.empty()) return;
  PutNewFilesOnDisk();
  try {
    BeforeChanges();
  } catch (...) {
    RemoveFrom(0);
    throw;
  }
  std::vector<std::string> notKept(waiting_.size());
  std::size_t done = 0;
  std::error_code failure;
  // A file that is no longer what it was when read, or that cannot be told to be.
  std::exception_ptr changed;
  for (; done < waiting_.size(); ++done) {
    Waiting& each = waiting_[done];
    if (each.expected) {
      try {
        if (!IsStillAsExpected(calls_, *each.folder, each.name, each.path, *each.expected)) {
          throw FileError::ChangedWhileConverting(each.path);
        }
      } catch (...) {
        changed = std::current_exception();
        break;
      }
    }
    failure = calls_.ReplaceAt(*each.folder, each.temporary, each.name, notKept[done]);
    if (failure) break;
  }
  if (failure || changed) {
    const fs::path path = waiting_[done].path;
    // Where the new file is the one copy of the contents left, it stays for the next run.
    if (failure && platform::KeepsReplacement(failure)) waiting_[done].temporary.clear();
    RemoveFrom(done);
    waiting_.resize(done);
    // The failure to put the file in place is what the caller hears of; the files before it
    // are in place all the same.
    try {
      PutFoldersOnDisk();
    } catch (const FileError&) {
    }
    Clear();
    if (placed) {
      for (std::size_t i = 0; i < done; ++i) placed(i, std::move(notKept[i]));
    }
    if (changed) std::rethrow_exception(changed);
    throw FileError(MessageId::CannotReplaceFile, path, failure);
  }
  // The folders go on disk before anyone is told that a file is in place; when they cannot,
  // every file is in place all the same, and the caller hears of both.
  std::exception_ptr notOnDisk;
  try {
    PutFoldersOnDisk();
  } catch (...) {
    notOnDisk = std::current_exception();
  }
  Clear();
  if (committed_ < 16) ++committed_;
  if (placed) {
    for (std::size_t i = 0; i < done; ++i) placed(i, std::move(notKept[i]));
  }
  if (notOnDisk) std::rethrow_exception(notOnDisk);
}

void ReplacementBatch::Clear() {
  waiting_.clear();
  folders_.clear();
  unshared_ = 0;
  bytes_ = 0;
  room_ = UINT64_MAX;
  measured_.clear();
  onWholeFileSystems_ = 0;
  synced_.clear();
}

void ReplacementBatch::RemoveFrom(std::size_t first) {
  for (std::size_t i = first; i < waiting_.size(); ++i) {
    Waiting& each = waiting_[i];
    each.file.Close();
    if (!each.temporary.empty()) calls_.RemoveAt(*each.folder, each.temporary);
  }
  if (first == 0) Clear();
}

void ReplacementBatch::Abandon() {
  RemoveFrom(0);
}

void ReplacementBatch::AbandonFrom(std::size_t first) {
  if (first >= waiting_.size()) return;
  RemoveFrom(first);
  waiting_.resize(first);
}

}  // namespace larkspan::core
