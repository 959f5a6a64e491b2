#include "core/files/FileCopy.h"

#include <functional>
#include <string>

#include <system_error>

#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

// Makes `to`, a new file of `tree` in place of whatever had the name, with what `copy` writes
// to it, then gives it the times and permissions of `from`.
void MakeCopy(const fs::path& from, const RootedTree& tree, const fs::path& to,
              const std::function<std::error_code(platform::File&)>& copy) {
  platform::Folder folder = tree.OpenFolderOf(to, MessageId::CannotCopyFile);
  platform::FileFacts facts;
  if (std::error_code error = tree.calls().OwnFactsAt(folder, to.filename(), facts)) {
    throw FileError(MessageId::CannotCopyFile, to, error);
  }
  if (facts.kind != FileKind::Missing) {
    if (std::error_code error = tree.calls().RemoveAt(folder, to.filename())) {
      throw FileError(MessageId::CannotCopyFile, to, error);
    }
  }
  platform::File file;
  std::error_code error = tree.calls().CreateNewAt(folder, to.filename(), file, true);
  if (!error) {
    try {
      error = copy(file);
    } catch (...) {
      file.Close();
      tree.calls().RemoveAt(folder, to.filename());
      throw;
    }
  }
  file.Close();
  if (error) {
    tree.calls().RemoveAt(folder, to.filename());
    throw FileError(MessageId::CannotCopyFile, from, Message(MessageId::CopyingTo, {error, to}));
  }
  CopyTimesAndPermissions(tree, from, to);
}

}  // namespace

void CopyFileKeepingTimes(const RootedTree& source, const fs::path& from, const RootedTree& tree,
                          const fs::path& to) {
  // Copied a piece at a time: a large original is never held whole.
  platform::Folder sourceFolder = source.OpenFolderOf(from, MessageId::CannotOpenFile);
  platform::File original;
  platform::FileFacts facts;
  if (std::error_code error = source.calls().OpenForReadingAt(
          sourceFolder, from.filename(), original, facts, platform::LinkAtName::Follow)) {
    throw FileError(MessageId::CannotOpenFile, from, error);
  }
  if (facts.kind != FileKind::Regular) {
    throw FileError(MessageId::CannotReadFile, from, kNotRegularFile);
  }
  std::string piece(std::size_t{1} << 20, '\0');
  MakeCopy(from, tree, to, [&](platform::File& file) {
    for (;;) {
      std::size_t got = 0;
      if (std::error_code error =
              source.calls().ReadFully(original, piece.data(), piece.size(), got)) {
        throw FileError(MessageId::CannotReadFile, from, error);
      }
      if (got == 0) return std::error_code();
      if (std::error_code error =
              tree.calls().WriteFully(file, std::string_view(piece.data(), got))) {
        return error;
      }
    }
  });
}

void CopyTimesAndPermissions(const RootedTree& tree, const fs::path& from, const fs::path& to) {
  platform::Folder linkFolder = tree.OpenFolderOf(to, MessageId::CannotSetFileTimes);
  platform::Folder folder;
  fs::path name;
  std::error_code error = tree.calls().ResolveLinkAt(linkFolder, to.filename(), folder, name);
  // `folder` is meaningful only after a successful resolve, so an error skips both this check and
  // the copying and is raised at the end.
  if (!error && !tree.Holds(folder)) {
    throw FileError(MessageId::CannotSetFileTimes, to, kLeadsOutsideTree);
  }
  if (!error) error = tree.calls().CopyTimesAndModeAt(folder, name, from);
  if (error) throw FileError(MessageId::CannotSetFileTimes, to, error);
}

}  // namespace larkspan::core
