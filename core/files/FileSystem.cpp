#include "core/files/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <new>
#include <random>
#include <system_error>

#include "core/encoding/PathText.h"
#include "core/messages/MessageWording.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

FaultHook& ActiveFaultHook() {
  static FaultHook hook;
  return hook;
}

constexpr std::string_view kTemporaryPrefix = ".larkspan-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::string_view kInPlaceCopySuffix = ".new";
constexpr std::string_view kInPlaceMarkerSuffix = ".target";
constexpr std::size_t kTemporaryDigits = 16;

// Short whatever the target's name, so that it fits where the target's name just fits.
fs::path TemporaryName(std::string_view suffix) {
  static std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(kTemporaryPrefix);
  std::uint64_t random = generator();
  for (std::size_t i = 0; i < kTemporaryDigits; ++i, random >>= 4) name += kHex[random & 15];
  name += suffix;
  return name;
}

// The name of the same leftover with another suffix: the copy and the marker share digits.
fs::path WithSuffix(const fs::path& name, std::string_view suffix) {
  std::string text = Utf8FromPath(name);
  return text.substr(0, kTemporaryPrefix.size() + kTemporaryDigits) + std::string(suffix);
}

// What a marker holds: the name of the file the copy goes over and, after a NUL (which no name
// holds), that file's identity: volume and file, and the upper half of a 128-bit file ID where
// there is one. Markers written without the identity hold the name alone.
std::string MarkerText(const fs::path& name, const FileIdentity& identity) {
  std::string text = ExactTextFromPath(name) + '\0' + std::to_string(identity.volume) + ' ' +
                     std::to_string(identity.file);
  if (identity.fileHigh != 0) text += ' ' + std::to_string(identity.fileHigh);
  return text;
}

std::optional<FileIdentity> IdentityInMarker(std::string_view text) {
  const std::size_t end = text.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  FileIdentity identity;
  const char* const last = text.data() + text.size();
  const char* next = text.data() + end + 1;
  for (std::uint64_t* number : {&identity.volume, &identity.file, &identity.fileHigh}) {
    auto [after, error] = std::from_chars(next, last, *number);
    if (error != std::errc()) return std::nullopt;
    if (after == last) return number == &identity.volume ? std::nullopt : std::optional(identity);
    if (*after != ' ') return std::nullopt;
    next = after + 1;
  }
  return std::nullopt;
}

fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

platform::Folder OpenFolderOf(FileCalls& calls, const fs::path& path, MessageId action) {
  platform::Folder folder;
  if (std::error_code error = calls.OpenFolder(FolderOf(path), folder)) {
    throw FileError(action, path, error);
  }
  return folder;
}

std::vector<DirectoryEntry> ListDirectoryWith(FileCalls& calls, const fs::path& path);

}  // namespace

void CheckFault(FileOperation operation, MessageId action, const fs::path& path) {
  const FaultHook& hook = ActiveFaultHook();
  if (!hook) return;
  std::string reason = hook(operation, path);
  if (!reason.empty()) throw FileError(action, path, Utf8Text{std::move(reason)});
}

FileError::FileError(MessageId action, const fs::path& path, MessageArgument reason)
    : MessageError(Message(MessageId::FileFailure, {action, path, reason}),
                   Worded(Message(MessageId::FileFailure, {action, path, reason}),
                          MessageLanguage::English, &platform::MessageOf)),
      action_(action),
      path_(path),
      reason_(std::move(reason)) {}

bool FileError::Because(MessageId reason) const {
  const auto* message = std::get_if<std::shared_ptr<const Message>>(&reason_.value());
  return message != nullptr && (*message)->id() == reason;
}

std::string FileError::reasonText() const {
  return WordedArgument(reason_, MessageLanguage::English, &platform::MessageOf);
}

std::string ReadWholeFile(const fs::path& path) {
  std::string contents;
  ReadWholeFile(path, contents);
  return contents;
}

void ReadWholeFile(const fs::path& path, std::string& contents) {
  WholeFileReader().Read(path, contents);
}

void ReadWholeFile(const RootedTree& tree, const fs::path& path, std::string& contents) {
  WholeFileReader(tree).Read(path, contents);
}

std::string ReadWholeFile(const RootedTree& tree, const fs::path& path) {
  std::string contents;
  ReadWholeFile(tree, path, contents);
  return contents;
}

WholeFileReader::WholeFileReader() : calls_(&NativeFileCalls()) {}

WholeFileReader::WholeFileReader(const RootedTree& tree) : calls_(&tree.calls()), tree_(&tree) {}

platform::Folder WholeFileReader::OpenReadFolder(const fs::path& path) {
  return tree_ ? tree_->OpenFolderOf(path, MessageId::CannotOpenFile)
               : OpenFolderOf(*calls_, path, MessageId::CannotOpenFile);
}

platform::FileIdentity WholeFileReader::Read(const fs::path& path, std::string& contents) {
  CheckFault(FileOperation::Open, MessageId::CannotOpenFile, path);
  // The folder and the name are cut from the path's text: taking a std::filesystem::path
  // apart builds each of its components.
  const fs::path::string_type& text = path.native();
#ifdef _WIN32
  const std::size_t separator = text.find_last_of(L"\\/");
#else
  const std::size_t separator = text.rfind('/');
#endif
  fs::path name = path;
  if (separator != fs::path::string_type::npos && separator + 1 < text.size()) {
    fs::path::string_type folderPath = text.substr(0, separator);
    if (!folder_.isOpen() || folderPath != folderPath_) {
      folder_ = OpenReadFolder(path);
      folderPath_ = std::move(folderPath);
    }
    name = text.substr(separator + 1);
  } else {
    folder_ = OpenReadFolder(path);
    folderPath_.clear();
    name = path.filename();
  }
  platform::File file;
  platform::FileFacts facts;
  if (std::error_code error = calls_->OpenForReadingAt(folder_, name, file, facts)) {
    throw FileError(MessageId::CannotOpenFile, path, error);
  }
  if (facts.kind != FileKind::Regular)
    throw FileError(MessageId::CannotReadFile, path, kNotRegularFile);
  CheckFault(FileOperation::Read, MessageId::CannotReadFile, path);
  contents.clear();
  try {
    contents.resize(static_cast<std::size_t>(facts.size));
  } catch (const std::bad_alloc&) {
    throw FileError(MessageId::CannotReadFile, path,
                    Message(MessageId::OutOfMemoryForBytes, {facts.size}));
  } catch (const std::length_error&) {
    throw FileError(MessageId::CannotReadFile, path,
                    Message(MessageId::OutOfMemoryForBytes, {facts.size}));
  }
  std::size_t got = 0;
  if (std::error_code error = calls_->ReadFully(file, contents.data(), contents.size(), got)) {
    throw FileError(MessageId::CannotReadFile, path, error);
  }
  contents.resize(got);
  return facts.identity;
}

FileSink::FileSink(FileCalls& calls, platform::File& file, const fs::path& target)
    : calls_(calls), file_(file), target_(target) {
  buffer_.reserve(std::size_t{1} << 16);
}

void FileSink::Write(std::string_view bytes) {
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
  return ReplaceFileWith(path, [contents](FileSink& sink) { sink.Write(contents); });
}

namespace {

// How a replacement treats a file with several names (hard links).
struct OtherNames {
  // With more names than these, some may lie outside the tree: the file is not written.
  const NamesInTree* inTree = nullptr;
  // The tool's own file: its name is replaced, never the file behind it written in place.
  bool replaceName = false;
};

// Whether the open file is still the one whose facts were taken by its name, with no more names:
// another put in its place since (a second name of a file anywhere) is not written.
bool IsStill(FileCalls& calls, platform::File& file, const platform::FileFacts& named) {
  platform::FileFacts facts;
  return !calls.FactsOfFile(file, facts) && facts.identity == named.identity &&
         facts.links <= named.links;
}

// Replaces the file; with a tree, only when it, and what a link at its name leads to, lie in
// the tree.
std::string ReplaceIn(FileCalls& calls, const RootedTree* tree, OtherNames names,
                      const fs::path& path, const std::function<void(FileSink&)>& produce) {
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
  CheckFault(FileOperation::Open, MessageId::CannotCreateFile, path);
  platform::File file;
  if (std::error_code error = calls.CreateNewAt(folder, temporary, file, exists)) {
    throw FileError(MessageId::CannotWriteFile, path, error);
  }
  bool keepTemporary = false;
  try {
    CheckFault(FileOperation::Write, MessageId::CannotWriteFile, path);
    FileSink sink(calls, file, path);
    produce(sink);
    sink.Finish();
    CheckFault(FileOperation::Flush, MessageId::CannotWriteFile, path);
    std::string notKept;
    if (inPlace) {
      // Every name of the file must keep showing it (and a name with a file mounted on it
      // cannot be renamed over), so it is written over in place, and only once the new
      // contents are whole on disk elsewhere.
      if (std::error_code error = calls.FlushToDisk(file)) {
        throw FileError(MessageId::CannotWriteFile, path, error);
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
      // The marker says that the copy is whole and names the file it goes over, so that a
      // run after a kill in the middle of the rewrite finishes it from the copy.
      const fs::path marker = WithSuffix(temporary, kInPlaceMarkerSuffix);
      {
        platform::File markerFile;
        std::error_code error = calls.CreateNewAt(folder, marker, markerFile, true);
        if (!error) error = calls.WriteFully(markerFile, MarkerText(name, target.identity));
        if (!error) error = calls.FlushToDisk(markerFile);
        if (error) {
          markerFile.Close();
          calls.RemoveAt(folder, marker);
          throw FileError(MessageId::CannotWriteFile, path, error);
        }
      }
      CheckFault(FileOperation::Rename, MessageId::CannotReplaceFile, path);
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
      file.Close();
      CheckFault(FileOperation::Rename, MessageId::CannotReplaceFile, path);
      if (std::error_code error = calls.ReplaceAt(folder, temporary, name, notKept)) {
        keepTemporary = platform::KeepsReplacement(error);
        throw FileError(MessageId::CannotReplaceFile, path, error);
      }
    }
    return notKept;
  } catch (...) {
    file.Close();
    if (!keepTemporary) calls.RemoveAt(folder, temporary);
    throw;
  }
}

}  // namespace

std::string ReplaceFileWith(const fs::path& path, const std::function<void(FileSink&)>& produce) {
  return ReplaceIn(NativeFileCalls(), nullptr, {}, path, produce);
}

std::string ReplaceFile(const RootedTree& tree, const fs::path& path, std::string_view contents,
                        const NamesInTree& namesInTree) {
  return ReplaceIn(tree.calls(), &tree, {&namesInTree, false}, path,
                   [contents](FileSink& sink) { sink.Write(contents); });
}

std::string ReplaceOwnFile(const RootedTree& tree, const fs::path& path,
                           std::string_view contents) {
  return ReplaceIn(tree.calls(), &tree, {nullptr, true}, path,
                   [contents](FileSink& sink) { sink.Write(contents); });
}

Leftover LeftoverKindOf(const fs::path& name) {
  const std::string text = Utf8FromPath(name);  // never fails, as string() can on Windows
  std::string_view view = text;
  constexpr std::size_t kDigitsEnd = kTemporaryPrefix.size() + kTemporaryDigits;
  if (view.size() <= kDigitsEnd || !view.starts_with(kTemporaryPrefix)) return Leftover::None;
  std::string_view digits = view.substr(kTemporaryPrefix.size(), kTemporaryDigits);
  if (!std::all_of(digits.begin(), digits.end(),
                   [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); })) {
    return Leftover::None;
  }
  std::string_view suffix = view.substr(kDigitsEnd);
  if (suffix == kTemporarySuffix) return Leftover::Temporary;
  if (suffix == kInPlaceCopySuffix) return Leftover::InPlaceCopy;
  if (suffix == kInPlaceMarkerSuffix) return Leftover::InPlaceMarker;
  return Leftover::None;
}

fs::path InPlaceCopyOf(const fs::path& marker) {
  return FolderOf(marker) / WithSuffix(marker.filename(), kInPlaceCopySuffix);
}

namespace {

// Whether a marker's name is one this tool writes: a plain name of the marker's own folder.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
#ifdef _WIN32
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
#else
  return name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
#endif
}

// Markers hold a name and an identity: anything longer is none of this tool's.
constexpr std::uint64_t kLongestMarker = 4096;

}  // namespace

InterruptedRewrite FinishInterruptedRewrite(const RootedTree& tree, const fs::path& copy,
                                            const NamesInTree& namesInTree) {
  FileCalls& calls = tree.calls();
  platform::Folder folder = tree.OpenFolderOf(copy, MessageId::CannotFinishRewriting);
  const fs::path copyName = copy.filename();
  const fs::path marker = WithSuffix(copyName, kInPlaceMarkerSuffix);
  InterruptedRewrite result;
  auto removeCopy = [&] {
    if (std::error_code error = calls.RemoveAt(folder, copyName)) {
      if (!platform::IsMissing(error)) {
        throw FileError(MessageId::CannotRemoveFile, copy, error);
      }
    }
  };
  // A pair this tool did not make is taken away unread: a copy that is a link could carry
  // another file's contents into the tree, and a marker could name a file anywhere.
  auto stray = [&](std::string why) {
    platform::FileFacts markerFacts;
    calls.OwnFactsAt(folder, marker, markerFacts);
    if (markerFacts.kind != FileKind::Missing) {
      if (std::error_code error = calls.RemoveAt(folder, marker)) {
        throw FileError(MessageId::CannotRemoveFile, FolderOf(copy) / marker, error);
      }
    }
    removeCopy();
    result.outcome = InterruptedRewrite::Outcome::Stray;
    result.why = std::move(why);
    return result;
  };
  platform::FileFacts markerFacts;
  platform::FileFacts copyFacts;
  if (std::error_code error = calls.OwnFactsAt(folder, marker, markerFacts)) {
    throw FileError(MessageId::CannotFinishRewriting, copy, error);
  }
  if (std::error_code error = calls.OwnFactsAt(folder, copyName, copyFacts)) {
    throw FileError(MessageId::CannotFinishRewriting, copy, error);
  }
  if (markerFacts.kind == FileKind::Missing) {
    // Killed while the copy was written: the file itself was never touched.
    removeCopy();
    result.outcome = InterruptedRewrite::Outcome::NeverWhole;
    return result;
  }
  if (copyFacts.kind != FileKind::Regular || copyFacts.links != 1) {
    return stray("the copy is no regular file with a single name");
  }
  if (markerFacts.kind != FileKind::Regular || markerFacts.links != 1 ||
      markerFacts.size > kLongestMarker) {
    return stray("the marker is no regular file with a single name");
  }
  const std::string markerText = ReadWholeFile(tree, FolderOf(copy) / marker);
  const std::string_view nameText = std::string_view(markerText).substr(0, markerText.find('\0'));
  if (!IsPlainName(nameText)) return stray("the marker names no file of its own folder");
  // Markers of earlier versions name the file alone; its own folder is all they can reach.
  const std::optional<FileIdentity> rewritten = IdentityInMarker(markerText);
  const fs::path name = PathFromExactText(nameText);
  const fs::path target = FolderOf(copy) / name;
  auto copyIsWhole = [&copy](MessageArgument reason) {
    return Message(MessageId::NewContentsWholeIn, {std::move(reason), copy});
  };
  // The name may show another file by now (a file mounted on it came or went, or a link took
  // its place): that one is not written over, and the half written one is left to be seen to.
  platform::FileFacts facts;
  std::error_code error = calls.OwnFactsAt(folder, name, facts);
  if (!error && facts.kind == FileKind::Regular && calls.IsMountPointAt(folder, name)) {
    error = calls.FactsAt(folder, name, facts);
  }
  if (error || facts.kind != FileKind::Regular || (rewritten && facts.identity != *rewritten)) {
    throw FileError(MessageId::CannotFinishRewritingFile, target,
                    copyIsWhole(kAnotherFileUnderTheName));
  }
  if (facts.links > 1 && facts.links > (namesInTree ? namesInTree(facts.identity) : 1)) {
    throw FileError(MessageId::CannotFinishRewritingFile, target, copyIsWhole(kNamesOutsideTree));
  }
  platform::File source;
  platform::FileFacts sourceFacts;
  if (std::error_code openError = calls.OpenForReadingAt(folder, copyName, source, sourceFacts)) {
    throw FileError(MessageId::CannotFinishRewritingFile, target, copyIsWhole(openError));
  }
  if (sourceFacts.identity != copyFacts.identity) {
    throw FileError(MessageId::CannotFinishRewritingFile, target,
                    copyIsWhole(MessageId::ReplacedDuringRun));
  }
  platform::File targetFile;
  error = calls.OpenToOverwriteAt(folder, name, targetFile);
  if (!error && !IsStill(calls, targetFile, facts)) {
    throw FileError(MessageId::CannotFinishRewritingFile, target,
                    copyIsWhole(kAnotherFileUnderTheName));
  }
  if (!error) error = calls.OverwriteWith(targetFile, source);
  if (error) {
    throw FileError(MessageId::CannotFinishRewritingFile, target, copyIsWhole(error));
  }
  targetFile.Close();
  source.Close();
  result.outcome = InterruptedRewrite::Outcome::Finished;
  result.finished.target = target;
  platform::FileFacts targetFacts;
  calls.FactsAt(folder, name, targetFacts);
  result.finished.identity = targetFacts.identity;
  calls.RemoveAt(folder, marker);
  calls.RemoveAt(folder, copyName);
  return result;
}

void RemoveFile(const fs::path& path) {
  CheckFault(FileOperation::Remove, MessageId::CannotRemoveFile, path);
  platform::Folder folder = OpenFolderOf(NativeFileCalls(), path, MessageId::CannotRemoveFile);
  if (std::error_code error = platform::RemoveAt(folder, path.filename())) {
    throw FileError(MessageId::CannotRemoveFile, path, error);
  }
}

void RemoveFile(const RootedTree& tree, const fs::path& path) {
  CheckFault(FileOperation::Remove, MessageId::CannotRemoveFile, path);
  platform::Folder folder = tree.OpenFolderOf(path, MessageId::CannotRemoveFile);
  if (std::error_code error = tree.calls().RemoveAt(folder, path.filename())) {
    throw FileError(MessageId::CannotRemoveFile, path, error);
  }
}

void RequireOwnFile(const RootedTree& tree, const fs::path& path, MessageId action) {
  platform::Folder folder = tree.OpenFolderOf(path, action);
  platform::FileFacts facts;
  if (std::error_code error = tree.calls().OwnFactsAt(folder, path.filename(), facts)) {
    throw FileError(action, path, error);
  }
  if (facts.kind == FileKind::Missing) return;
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
  if (facts.kind != FileKind::Missing && facts.kind != FileKind::Directory) {
    throw FileError(action, path, kNotOwnFolder);
  }
}

void CreateDirectories(const RootedTree& tree, const fs::path& path) {
  const std::optional<fs::path> relative = tree.RelativeOf(path);
  if (!relative) throw FileError(MessageId::CannotCreateFolder, path, kLeadsOutsideTree);
  // One name at a time from the open folder above it, each folder checked to lie in the tree.
  platform::Folder folder = tree.OpenRoot();
  fs::path at = tree.path();
  for (const fs::path& name : *relative) {
    if (name.empty() || name == ".") continue;
    at /= name;
    platform::FileFacts facts;
    std::error_code error = tree.calls().OwnFactsAt(folder, name, facts);
    if (!error && facts.kind == FileKind::Missing) {
      error = tree.calls().CreateFolderAt(folder, name);
      if (error == std::errc::file_exists) error.clear();
    }
    platform::Folder next;
    if (!error) error = tree.calls().OpenFolderAt(folder, name, next);
    if (error) throw FileError(MessageId::CannotCreateFolder, at, error);
    if (!tree.Holds(next)) throw FileError(MessageId::CannotCreateFolder, at, kLeadsOutsideTree);
    folder = std::move(next);
  }
}

FileKind FileKindOf(const RootedTree& tree, const fs::path& path) {
  platform::Folder folder;
  platform::FileFacts facts;
  if (tree.calls().OpenFolder(FolderOf(path), folder) ||
      tree.calls().FactsAt(folder, path.filename(), facts)) {
    return FileKind::Missing;
  }
  return facts.kind;
}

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
  platform::Folder folder;
  platform::FileFacts facts;
  if (tree.calls().OpenFolder(FolderOf(path), folder) ||
      tree.calls().FactsAt(folder, path.filename(), facts) || facts.kind == FileKind::Missing) {
    return std::nullopt;
  }
  return facts.identity;
}

FileKind FileKindOf(const fs::path& path) {
  platform::Folder folder;
  platform::FileFacts facts;
  if (platform::OpenFolder(FolderOf(path), folder) ||
      platform::FactsAt(folder, path.filename(), facts)) {
    return FileKind::Missing;
  }
  return facts.kind;
}

fs::path AbsolutePath(const fs::path& path) {
  return platform::AbsolutePath(path);
}

std::optional<FileIdentity> IdentityOf(const fs::path& path) {
  if (!path.has_filename() && path.has_relative_path()) return IdentityOf(path.parent_path());
  platform::Folder folder;
  platform::FileFacts facts;
  if (platform::OpenFolder(FolderOf(path), folder) ||
      platform::FactsAt(folder, path.filename(), facts) || facts.kind == FileKind::Missing) {
    return std::nullopt;
  }
  return facts.identity;
}

bool IsExistingFile(const fs::path& path) {
  return FileKindOf(path) == FileKind::Regular;
}

bool IsExistingDirectory(const fs::path& path) {
  platform::Folder folder;
  return !path.empty() && !platform::OpenFolder(path, folder);
}

void CreateDirectories(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) throw FileError(MessageId::CannotCreateFolder, path, error);
}

std::vector<DirectoryEntry> ListDirectory(const fs::path& path) {
  return ListDirectoryWith(NativeFileCalls(), path);
}

std::vector<DirectoryEntry> ListDirectory(const RootedTree& tree, const fs::path& path) {
  return ListDirectoryWith(tree.calls(), path);
}

namespace {

std::vector<DirectoryEntry> ListDirectoryWith(FileCalls& calls, const fs::path& path) {
  std::vector<DirectoryEntry> entries;
  platform::Folder folder;
  if (std::error_code error = calls.OpenFolder(path, folder)) {
    if (platform::IsMissing(error)) {
      return entries;
    }
    throw FileError(MessageId::CannotListFolder, path, error);
  }
  CheckFault(FileOperation::List, MessageId::CannotListFolder, path);
  std::vector<platform::FolderEntry> listed;
  if (std::error_code error = calls.ListFolder(folder, listed)) {
    throw FileError(MessageId::CannotListFolder, path, error);
  }
  for (platform::FolderEntry& entry : listed) {
    bool isDirectory = entry.kind == FileKind::Directory;
    if (entry.isLink) {
      platform::FileFacts facts;
      isDirectory = !calls.FactsAt(folder, entry.name, facts) && facts.kind == FileKind::Directory;
    }
    entries.push_back({std::move(entry.name), isDirectory});
  }
  std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    return a.name.native() < b.name.native();
  });
  return entries;
}

}  // namespace

void SyncFileSystemOf(const RootedTree& tree) {
  CheckFault(FileOperation::Sync, MessageId::CannotSync, tree.path());
  if (std::error_code error = tree.calls().SyncFileSystem(tree.path())) {
    throw FileError(MessageId::CannotSync, tree.path(), error);
  }
}

void SyncFileSystemOf(const fs::path& folder) {
  CheckFault(FileOperation::Sync, MessageId::CannotSync, folder);
  if (std::error_code error = platform::SyncFileSystem(folder)) {
    throw FileError(MessageId::CannotSync, folder, error);
  }
}

bool HasFaultHook() {
  return static_cast<bool>(ActiveFaultHook());
}

void SetFaultHook(FaultHook hook) {
  ActiveFaultHook() = std::move(hook);
}

}  // namespace larkspan::core
