// Replacing a file safely: a new file written in full, then renamed over the old one, or
// the old one rewritten in place where it cannot be renamed over.
#include "core/files/FileSystem.h"

#include <cerrno>
#include <functional>
#include <system_error>

#include "core/files/FileLayerParts.h"
#include "core/files/ReplacementBatch.h"
#include "core/files/Sha256.h"

namespace larkspan::core {
namespace fs = std::filesystem;
using namespace file_layer;

FileSink::FileSink(FileCalls& calls, platform::File& file, const fs::path& target)
    : calls_(calls), file_(file), target_(target) {
  buffer_.reserve(std::size_t{1} << 16);
}

void FileSink::Write(std::string_view bytes) {
  taken_ += bytes.size();
  if (buffer_.size() + bytes.size() > buffer_.capacity()) Finish();
  if (bytes.size() >= buffer_.capacity()) {
    if (std::error_code error = calls_.WriteFully(file_, bytes)) {
      throw FileError(MessageId::CannotWriteFile, target_, error);
    }
    return;
  }
  buffer_ += bytes;
}

void FileSink::Finish() {
  if (buffer_.empty()) return;
  if (std::error_code error = calls_.WriteFully(file_, buffer_)) {
    throw FileError(MessageId::CannotWriteFile, target_, error);
  }
  buffer_.clear();
}

std::string ReplaceFile(const fs::path& path, std::string_view contents) {
  return ReplaceFileWith(path, [contents](ContentsSink& sink) { sink.Write(contents); });
}

namespace {

// How a replacement treats a file with several names (hard links).
struct OtherNames {
  // With more names than these, some may lie outside the tree: the file is not written.
  const NamesInTree* inTree = nullptr;
  // The tool's own file: its name is replaced, never the file behind it written in place.
  bool replaceName = false;
};

// Replaces the file; with a tree, only when it, and what a link at its name leads to, lie in
// the tree. With `expected`, only while the file is still what it tells.
std::string ReplaceIn(FileCalls& calls, const RootedTree* tree, OtherNames names,
                      const fs::path& path, const ContentsProducer& produce,
                      ReplacementBatch* batch = nullptr,
                      const ExpectedOriginal* expected = nullptr) {
  platform::Folder linkFolder = tree ? tree->OpenFolderOf(path, MessageId::CannotWriteFile)
                                     : OpenFolderOf(calls, path, MessageId::CannotWriteFile);
  platform::Folder folder;
  fs::path name;
  if (std::error_code error = calls.ResolveLinkAt(linkFolder, path.filename(), folder, name)) {
    throw FileError(MessageId::CannotWriteFile, path, error);
  }
  if (tree && !tree->Holds(folder))
    throw FileError(MessageId::CannotWriteFile, path, kLeadsOutsideTree);
  platform::FileFacts target;
  if (std::error_code error = calls.FactsAt(folder, name, target)) {
    throw FileError(MessageId::CannotWriteFile, path, error);
  }
  if (target.kind != FileKind::Missing && target.kind != FileKind::Regular) {
    throw FileError(MessageId::CannotWriteFile, path, kNotRegularFile);
  }
  if (target.readOnly) throw FileError(MessageId::CannotReplaceFile, path, kReadOnlyFile);
  const bool exists = target.kind == FileKind::Regular;
  if (exists && !names.replaceName && names.inTree && target.links > 1 &&
      target.links > ((*names.inTree) ? (*names.inTree)(target.identity) : 1)) {
    throw FileError(MessageId::CannotWriteFile, path, kNamesOutsideTree);
  }
  const bool inPlace =
      exists && !names.replaceName && (target.links > 1 || calls.IsMountPointAt(folder, name));
  const fs::path temporary = TemporaryName(inPlace ? kInPlaceCopySuffix : kTemporarySuffix);
  platform::File file;
  if (std::error_code error = calls.CreateNewAt(folder, temporary, file, exists)) {
    throw FileError(MessageId::CannotWriteFile, path, error);
  }
  bool keepTemporary = false;
  bool handedOver = false;  // to a batch, which removes it when it fails
  try {
    FileSink sink(calls, file, path);
    produce(sink);
    sink.Finish();
    std::string notKept;
    if (inPlace) {
      // Every name of the file must keep showing it (and a name with a file mounted on it
      // cannot be renamed over), so it is written over in place, and only once the new
      // contents are whole on disk elsewhere.
      if (std::error_code error = calls.FlushToDisk(file)) {
        throw FileError(MessageId::CannotWriteFile, path, error);
      }
      // Before the file is opened to be written, which would keep it from being read again
      // (Windows).
      if (expected && !IsStillAsExpected(calls, folder, name, path, *expected)) {
        throw FileError::ChangedWhileConverting(path);
      }
      // Opened before the marker exists: a file that cannot be written (on a read-only mount)
      // is left as it was, with no marker that a later run would take for a rewrite to finish.
      platform::File rewritten;
      if (std::error_code error = calls.OpenToOverwriteAt(folder, name, rewritten)) {
        throw FileError(MessageId::CannotWriteFile, path, error);
      }
      if (!IsStill(calls, rewritten, target)) {
        throw FileError(MessageId::CannotWriteFile, path, MessageId::ReplacedDuringRun);
      }
      // Before the marker: a run that cannot go on leaves nothing that a later run would take
      // for a rewrite to finish.
      if (batch) batch->BeforeChanges();
      // The marker says that the copy is whole and names the file it goes over, so that a
      // run after a kill or a power cut in the middle of the rewrite finishes it from the
      // copy: both names are on disk before the file is written.
      const fs::path marker = WithSuffix(temporary, kInPlaceMarkerSuffix);
      {
        platform::File markerFile;
        std::error_code error = calls.CreateNewAt(folder, marker, markerFile, true);
        if (!error) error = calls.WriteFully(markerFile, MarkerText(name, target.identity));
        if (!error) error = calls.FlushToDisk(markerFile);
        if (!error) error = calls.FlushFolder(folder);
        if (error) {
          markerFile.Close();
          calls.RemoveAt(folder, marker);
          throw FileError(MessageId::CannotWriteFile, path, error);
        }
      }
      keepTemporary = true;
      if (std::error_code error = calls.OverwriteWith(rewritten, file)) {
        throw FileError(
            MessageId::CannotRewriteFileInPlace, path,
            Message(MessageId::NewContentsWholeIn, {error, FolderOf(path) / temporary}));
      }
      keepTemporary = false;
      rewritten.Close();
      file.Close();
      calls.RemoveAt(folder, marker);
      calls.RemoveAt(folder, temporary);
    } else {
      if (exists) calls.CarryOverOwnership(folder, name, file, notKept);
      std::uint64_t volume = target.identity.volume;
      if (!exists) {
        platform::FileFacts facts;
        if (std::error_code error = calls.FolderFactsOf(folder, facts)) {
          throw FileError(MessageId::CannotWriteFile, path, error);
        }
        volume = facts.identity.volume;
      }
      ReplacementBatch alone(calls);
      ReplacementBatch& into = batch ? *batch : alone;
      handedOver = true;
      into.Add(std::move(folder), temporary, name, path, std::move(file), volume, sink.taken(),
               expected ? std::optional(*expected) : std::nullopt);
      if (!batch) {
        alone.Commit([&notKept](std::size_t, std::string lost) { notKept += lost; });
      }
    }
    return notKept;
  } catch (...) {
    if (handedOver) throw;
    file.Close();
    if (!keepTemporary) calls.RemoveAt(folder, temporary);
    throw;
  }
}

}  // namespace

namespace {

// Whether `now` is the file `read` told, with nothing of it changed since by the times it keeps:
// a modification time can be set back to what it was, the time of the last change cannot.
bool IsSameFileAsRead(const platform::FileFacts& now, const platform::FileFacts& read) {
  return now.kind == FileKind::Regular && now.identity == read.identity && now.size == read.size &&
         now.modified == read.modified && now.changed == read.changed;
}

}  // namespace

bool IsStillAsExpected(FileCalls& calls, const platform::Folder& folder, const fs::path& name,
                       const fs::path& path, const ExpectedOriginal& expected) {
  platform::FileFacts now;
  if (std::error_code error = calls.OwnFactsAt(folder, name, now)) {
    throw FileError(MessageId::CannotReplaceFile, path, error);
  }
  if (!IsSameFileAsRead(now, expected.facts)) return false;
  if (expected.digest.empty()) return true;
  std::string digest;
  const std::optional<FileIdentity> read =
      WholeFileReader(calls).DigestIn(folder, name, path, digest, platform::LinkAtName::Refuse);
  return read && *read == expected.facts.identity && digest == expected.digest;
}

bool IsStillAsExpected(const RootedTree& tree, const fs::path& path,
                       const ExpectedOriginal& expected) {
  const std::optional<platform::FileFacts> now = FactsOf(tree, path);
  if (!now || !IsSameFileAsRead(*now, expected.facts)) return false;
  if (expected.digest.empty()) return true;
  std::string digest;
  const FileIdentity read = WholeFileReader(tree).Digest(path, digest);
  return read == expected.facts.identity && digest == expected.digest;
}

std::string ReplaceWalkedFile(const RootedTree& tree, const fs::path& path,
                              const WalkedRead& walked, const ContentsProducer& produce,
                              const NamesInTree& namesInTree, ReplacementBatch* batch) {
  FileCalls& calls = tree.calls();
  const platform::FileFacts& original = walked.read.facts;
  // A reader that tells no identity tells nothing to check by.
  const bool known = original.kind == FileKind::Regular && original.identity != FileIdentity{};
  ExpectedOriginal expected =
      known ? ExpectedAsRead(walked.read, walked.contents) : ExpectedOriginal();
  // What the walk and the read found stands for the slow path's questions: the folder lies in
  // the tree, the name is no link, the file has one name and (by the mount table, or else by
  // asking) no file mounted on it.
#ifdef _WIN32
  // A folder there is its path, and the replacing rename carries everything over by itself:
  // the general path costs no more.
  constexpr bool kHeldFolders = false;
#else
  constexpr bool kHeldFolders = true;
#endif
  const bool direct = kHeldFolders && known && batch && walked.folder && !walked.isLink &&
                      original.links == 1 && !original.readOnly &&
                      (walked.nothingMounted || !calls.IsMountPointAt(*walked.folder, walked.name));
  if (!direct) {
    return ReplaceIn(calls, &tree, {&namesInTree, false}, path, produce, batch,
                     known ? &expected : nullptr);
  }
  const platform::Folder& folder = *walked.folder;
  const platform::NewFileStart& start = batch->NewFileStartIn(walked.folder, path);
  // Created with the original's permissions where nothing else is to change, so that they need
  // no call of their own; otherwise readable by its owner alone until they are set.
  const bool sameOwner = start.owner == original.owner && start.group == original.group;
  const std::uint32_t mode =
      sameOwner && (original.mode & 07000) == 0 ? original.mode & 0777 : 0600;
  const fs::path temporary = TemporaryName(kTemporarySuffix);
  platform::File file;
  if (std::error_code error = calls.CreateNewWithModeAt(folder, temporary, file, mode)) {
    throw FileError(MessageId::CannotWriteFile, path, error);
  }
  bool handedOver = false;
  try {
    FileSink sink(calls, file, path);
    produce(sink);
    sink.Finish();
    std::string notKept;
    calls.CarryOverKnownOwnership(folder, walked.name, original, start, mode, file, notKept);
    handedOver = true;
    batch->AddInHeldFolder(walked.folder, temporary, walked.name, path, std::move(file),
                           original.identity.volume, sink.taken(), std::move(expected));
    return notKept;
  } catch (...) {
    if (handedOver) throw;
    file.Close();
    calls.RemoveAt(folder, temporary);
    throw;
  }
}

std::string ReplaceFileWith(const fs::path& path, const ContentsProducer& produce) {
  return ReplaceIn(NativeFileCalls(), nullptr, {}, path, produce);
}

std::string ReplaceFileWith(const RootedTree& tree, const fs::path& path,
                            const ContentsProducer& produce, const NamesInTree& namesInTree,
                            ReplacementBatch* batch) {
  return ReplaceIn(tree.calls(), &tree, {&namesInTree, false}, path, produce, batch);
}

std::string ReplaceExpectedFile(const RootedTree& tree, const fs::path& path,
                                std::string_view contents, const ExpectedOriginal& expected,
                                const NamesInTree& namesInTree, ReplacementBatch* batch) {
  return ReplaceIn(
      tree.calls(), &tree, {&namesInTree, false}, path,
      [contents](ContentsSink& sink) { sink.Write(contents); }, batch, &expected);
}

std::string ReplaceFile(const RootedTree& tree, const fs::path& path, std::string_view contents,
                        const NamesInTree& namesInTree, ReplacementBatch* batch) {
  return ReplaceIn(
      tree.calls(), &tree, {&namesInTree, false}, path,
      [contents](ContentsSink& sink) { sink.Write(contents); }, batch);
}

std::string ReplaceOwnFile(const RootedTree& tree, const fs::path& path, std::string_view contents,
                           ReplacementBatch* batch) {
  return ReplaceIn(
      tree.calls(), &tree, {nullptr, true}, path,
      [contents](ContentsSink& sink) { sink.Write(contents); }, batch);
}

}  // namespace larkspan::core
