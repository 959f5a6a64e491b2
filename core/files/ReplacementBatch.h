// Files replaced together: each new file is written whole beside the one it replaces, and the
// batch puts them all in place at once, so that a power cut at any moment leaves every file
// either as it was or whole in its new form. The new files' data goes on disk first (one sync
// of each file system for a large batch, one flush a file for a few), then what must be on
// disk before any file changes (the run's record, the originals kept), then every file is
// renamed into place and the folders that hold them go on disk.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/files/FileCalls.h"
#include "core/files/FileSystem.h"

namespace larkspan::core {

std::size_t DefaultFoldersHeld();

// How much a batch takes before it is to be put in place: memory stays flat, and so does the
// work a power cut can undo. The first batch takes `firstFiles` and `firstBytes`, and each
// one after it twice what the one before took, up to `files` and `bytes`: the first files of a
// run are in place soon, and a large run waits for few syncs. A batch takes no more than half
// the room free on any file system it takes files of, as found at its first file there, as
// its new files stand beside the ones they replace until it is put in place.
struct BatchLimits {
  std::size_t firstFiles = 256;
  std::uint64_t firstBytes = std::uint64_t{64} << 20;
  std::size_t files = 4096;
  std::uint64_t bytes = std::uint64_t{256} << 20;
  // Folders held open, each a descriptor, which the process has few of; 0 for at most 32 and a
  // thirty-second of what the process may hold open, asked of the system at the first file.
  std::size_t folders = 0;
};

class ReplacementBatch {
 public:
  using Limits = BatchLimits;

  // `beforeChanges` is called once the new files are on disk, before the first one is put in
  // place, and before a file is written over in place.
  explicit ReplacementBatch(FileCalls& calls, std::function<void()> beforeChanges = {},
                            Limits limits = {});
  ReplacementBatch(const ReplacementBatch&) = delete;
  ReplacementBatch& operator=(const ReplacementBatch&) = delete;
  // Removes the new files of a batch never put in place.
  ~ReplacementBatch();

  // For the file layer: takes the new file `temporary`, written whole and still open, that is
  // to replace `name` in `folder` (the file at `path`, on the file system `volume`).
  // With `expected`, the file must still be what it tells just before it is replaced: one that
  // changed stops the commit there (FileError::ChangedWhileConverting).
  void Add(platform::Folder folder, std::filesystem::path temporary, std::filesystem::path name,
           std::filesystem::path path, platform::File file, std::uint64_t volume,
           std::uint64_t bytes, std::optional<ExpectedOriginal> expected = std::nullopt);
  // The same in a folder that the caller holds open anyway (a walk's), which costs the batch
  // no descriptor of its own.
  void AddInHeldFolder(std::shared_ptr<const platform::Folder> folder,
                       std::filesystem::path temporary, std::filesystem::path name,
                       std::filesystem::path path, platform::File file, std::uint64_t volume,
                       std::uint64_t bytes, std::optional<ExpectedOriginal> expected);
  // What a file created in such a folder starts with, asked once a batch for each folder.
  // Raises FileError naming `path`.
  const platform::NewFileStart& NewFileStartIn(
      const std::shared_ptr<const platform::Folder>& folder, const std::filesystem::path& path);
  // What must be on disk before a file changes (see the constructor).
  void BeforeChanges();

  std::size_t size() const { return waiting_.size(); }
  bool empty() const { return waiting_.empty(); }
  bool full() const {
    const int doublings = static_cast<int>(committed_);
    return waiting_.size() >= std::min(limits_.files, limits_.firstFiles << doublings) ||
           bytes_ >= std::min({limits_.bytes, limits_.firstBytes << doublings, room_}) ||
           (limits_.folders != 0 && folders_.size() + unshared_ >= limits_.folders);
  }

  // Puts every file added since the last commit in place, in the order added, and tells
  // `placed` of each with what the new file could not keep. Raises FileError naming the file
  // that could not be put on disk or in place: the files before it are in place, it and those
  // after it are left as they were, and their new files are removed. A folder that cannot be
  // put on disk once its files are in place is raised after `placed` was told of them all.
  void Commit(const std::function<void(std::size_t index, std::string notKept)>& placed = {});
  // Removes the new files added since the last commit; their files are left as they were.
  void Abandon();
  // The same for the new files added from the `first` on.
  void AbandonFrom(std::size_t first);

 private:
  struct Waiting {
    std::shared_ptr<const platform::Folder> folder;
    std::filesystem::path temporary;
    std::filesystem::path name;
    std::filesystem::path path;
    platform::File file;  // open while it may still be flushed on its own
    std::uint64_t volume = 0;
    std::optional<ExpectedOriginal> expected;
  };
  // Puts the new file on disk now, or closes it, as the file system's durability asks.
  platform::Durability Prepare(const platform::Folder& folder, platform::File& file,
                               const std::filesystem::path& temporary,
                               const std::filesystem::path& path, std::uint64_t volume);
  void Append(Waiting waiting, platform::Durability durability, std::uint64_t bytes);
  // How the file system `volume`, which holds `folder`, puts new files on disk.
  platform::Durability DurabilityFor(const platform::Folder& folder, std::uint64_t volume);
  void PutNewFilesOnDisk();
  void PutFoldersOnDisk();
  // Removes the new files from `first` on; from the first, the batch is empty again.
  void RemoveFrom(std::size_t first);
  void Clear();

  FileCalls& calls_;
  std::function<void()> beforeChanges_;
  Limits limits_;
  std::vector<Waiting> waiting_;
  std::uint64_t bytes_ = 0;
  std::size_t onWholeFileSystems_ = 0;  // new files on file systems synced as a whole
  std::map<std::uint64_t, platform::Durability> durability_;
  std::map<platform::FileIdentity, std::shared_ptr<const platform::Folder>> folders_;
  std::map<const platform::Folder*,
           std::pair<std::shared_ptr<const platform::Folder>, platform::NewFileStart>>
      starts_;
  std::size_t committed_ = 0;         // batches put in place, up to the last that grew
  std::uint64_t room_ = UINT64_MAX;   // half the least room free where the batch has files
  std::set<std::uint64_t> measured_;  // file systems whose room was asked for this batch
  std::size_t unshared_ = 0;          // folders held once each, their identity unknown
  std::set<std::uint64_t> synced_;    // file systems synced as a whole for this batch
};

}  // namespace larkspan::core
