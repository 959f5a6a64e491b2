// What a killed run leaves beside a file it was replacing, and finishing or removing it.
#include "core/files/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/encoding/PathText.h"
#include "core/files/FileLayerParts.h"

namespace larkspan::core {
namespace fs = std::filesystem;
using namespace file_layer;

Leftover LeftoverKindOf(const fs::path& name) {
  const std::string text =
      ExactTextFromPath(name).bytes();  // never fails, as string() can on Windows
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
  const fs::path name = PathFromExactText(ExactPathText(std::string(nameText)));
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
  if (std::error_code openError = calls.OpenForReadingAt(folder, copyName, source, sourceFacts,
                                                         platform::LinkAtName::Follow)) {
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

}  // namespace larkspan::core
