#include "core/files/AppendingFile.h"

#include <string>

#include "core/files/FileSystem.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

// What the folder must take before the file is used: a full disk is found before the run
// changes anything, not after.
constexpr std::size_t kProbeBytes = 16384;

}  // namespace

platform::Folder AppendingFile::OpenCheckedFolder() {
  fs::path parent = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
  platform::Folder folder;
  if (tree_) {
    folder = tree_->OpenFolderOf(path_, MessageId::CannotCreateFile);
  } else if (std::error_code error = calls_->OpenFolder(parent, folder)) {
    throw FileError(MessageId::CannotCreateFile, path_, error);
  }
  const fs::path probeName = path_.filename().native() + fs::path(".probe").native();
  calls_->RemoveAt(folder, probeName);  // one a killed run may have left
  platform::File probe;
  std::error_code probeError = calls_->CreateNewAt(folder, probeName, probe, false);
  if (!probeError) probeError = calls_->WriteFully(probe, std::string(kProbeBytes, ' '));
  if (probe.isOpen()) {
    probe.Close();
    calls_->RemoveAt(folder, probeName);
  }
  if (probeError) throw FileError(MessageId::CannotWriteFile, path_, probeError);
  return folder;
}

AppendingFile::AppendingFile(FileCalls& calls, const fs::path& path) : path_(path), calls_(&calls) {
  platform::Folder folder = OpenCheckedFolder();
  platform::FileFacts facts;
  if (std::error_code error = calls_->FactsAt(folder, path.filename(), facts)) {
    throw FileError(MessageId::CannotCreateFile, path, error);
  }
  if (facts.kind == FileKind::Regular) {
    if (std::error_code error = calls_->RemoveAt(folder, path.filename())) {
      throw FileError(MessageId::CannotReplaceFile, path, error);
    }
  } else if (facts.kind != FileKind::Missing) {
    throw FileError(MessageId::CannotCreateFile, path, kNotRegularFile);
  }
  if (std::error_code error = calls_->CreateNewAt(folder, path.filename(), file_, false)) {
    throw FileError(MessageId::CannotCreateFile, path, error);
  }
}

std::optional<AppendingFile> AppendingFile::CreateUnlessExists(FileCalls& calls,
                                                               const fs::path& path) {
  AppendingFile created;
  created.path_ = path;
  created.calls_ = &calls;
  platform::Folder folder = created.OpenCheckedFolder();
  if (std::error_code error =
          created.calls_->CreateNewAt(folder, path.filename(), created.file_, false)) {
    platform::FileFacts facts;
    // The name is taken (by any kind of file, or a link): another name is tried.
    if (error == std::errc::file_exists ||
        (!created.calls_->FactsAt(folder, path.filename(), facts) &&
         facts.kind != FileKind::Missing)) {
      return std::nullopt;
    }
    throw FileError(MessageId::CannotCreateFile, path, error);
  }
  return created;
}

AppendingFile AppendingFile::Continue(const RootedTree& tree, const fs::path& path,
                                      std::uint64_t keep) {
  AppendingFile continued;
  continued.path_ = path;
  // Both fields have to be set before the shared Continue runs, because OpenCheckedFolder already
  // uses them.
  continued.calls_ = &tree.calls();
  continued.tree_ = &tree;
  return Continue(std::move(continued), keep);
}

AppendingFile AppendingFile::Continue(AppendingFile continued, std::uint64_t keep) {
  // This refers into `continued`, so it holds only until the return moves the object out.
  const fs::path& path = continued.path_;
  platform::Folder folder = continued.OpenCheckedFolder();
  platform::FileFacts facts;
  if (std::error_code error = continued.calls_->FactsAt(folder, path.filename(), facts)) {
    throw FileError(MessageId::CannotOpenFile, path, error);
  }
  // A missing file arrives here as a kind, not as an error code, and gets its own message.
  if (facts.kind != FileKind::Regular) {
    throw FileError(MessageId::CannotOpenFile, path,
                    facts.kind == FileKind::Missing ? MessageId::FileMissing : kNotRegularFile);
  }
  if (std::error_code error =
          continued.calls_->OpenToContinueAt(folder, path.filename(), keep, continued.file_)) {
    throw FileError(MessageId::CannotOpenFile, path, error);
  }
  return continued;
}

void AppendingFile::Append(std::string_view bytes) {
  if (std::error_code error = calls_->WriteFully(file_, bytes)) {
    throw FileError(MessageId::CannotWriteFile, path_, error);
  }
}

void AppendingFile::PutOnDisk() {
  if (std::error_code error = calls_->FlushToDisk(file_)) {
    throw FileError(MessageId::CannotWriteFile, path_, error);
  }
}

}  // namespace larkspan::core
