#include "core/files/FileCopy.h"

#include <system_error>

#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"

namespace larkspan::core {
namespace fs = std::filesystem;

void CopyFileKeepingTimes(const RootedTree& source, const fs::path& from, const RootedTree& tree,
                          const fs::path& to) {
  WriteCopyKeepingTimes(from, ReadWholeFile(source, from), tree, to);
}

void WriteCopyKeepingTimes(const fs::path& from, std::string_view contents, const RootedTree& tree,
                           const fs::path& to) {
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
  if (!error) error = tree.calls().WriteFully(file, contents);
  file.Close();
  if (error) {
    tree.calls().RemoveAt(folder, to.filename());
    throw FileError(MessageId::CannotCopyFile, from, Message(MessageId::CopyingTo, {error, to}));
  }
  CopyTimesAndPermissions(tree, from, to);
}

void CopyTimesAndPermissions(const RootedTree& tree, const fs::path& from, const fs::path& to) {
  platform::Folder linkFolder = tree.OpenFolderOf(to, MessageId::CannotSetFileTimes);
  platform::Folder folder;
  fs::path name;
  std::error_code error = tree.calls().ResolveLinkAt(linkFolder, to.filename(), folder, name);
  if (!error && !tree.Holds(folder)) {
    throw FileError(MessageId::CannotSetFileTimes, to, kLeadsOutsideTree);
  }
  if (!error) error = tree.calls().CopyTimesAndModeAt(folder, name, from);
  if (error) throw FileError(MessageId::CannotSetFileTimes, to, error);
}

}  // namespace larkspan::core
