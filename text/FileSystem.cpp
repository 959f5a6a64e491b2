/*
 * Reads files whole, replaces them through a temporary file and a rename, and lists, tests and
 * creates folders, turning system errors into FileError. Reading and replacing share Open, which
 * hands back a handle that closes itself, and both forms of replacing end in ReplaceFileWith.
 * CheckFault stands before the operations that tests can make fail and asks the one hook that
 * SetFaultHook stores. The two IsExisting tests raise nothing: a path whose status cannot be read
 * counts as absent.
 */
#include "FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <system_error>

#include "PathText.h"
#include "platform/NativeFile.h"

namespace larkspan::text {
namespace fs = std::filesystem;

namespace {

// A static inside the function exists from its first use on, whichever source file asks first.
FaultHook& ActiveFaultHook() {
  static FaultHook hook;
  return hook;
}

// An empty hook, or an empty reason from it, lets the operation go ahead.
void CheckFault(FileOperation operation, std::string_view action, const fs::path& path) {
  const FaultHook& hook = ActiveFaultHook();
  if (!hook) return;
  std::string reason = hook(operation, path);
  if (!reason.empty()) throw FileError(action, path, reason);
}

std::string SystemReason(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// Ignores what fclose reports, which is enough after reading; ReplaceFileWith closes by hand
// because a failed close there means lost data.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// errno is cleared first so that an old value is not reported; if the call sets none, EIO stands
// in for it.
FileHandle Open(const fs::path& path, const char* mode, std::string_view action) {
  CheckFault(FileOperation::Open, action, path);
  errno = 0;
  FileHandle file(platform::OpenFile(path, mode));
  if (!file) throw FileError(action, path, SystemReason(errno != 0 ? errno : EIO));
  return file;
}

// Stays in the target's folder because a rename replaces a file in one step only within one file
// system. "a.txt" becomes, for example, "a.txt.larkspan-4711.tmp".
fs::path TemporaryNameBeside(const fs::path& target) {
  static std::mt19937_64 generator{std::random_device{}()};
  fs::path name = target.filename();
  name += ".larkspan-" + std::to_string(generator() % 1000000000) + ".tmp";
  return target.parent_path() / name;
}

void Flush(std::FILE* file, const fs::path& path) {
  CheckFault(FileOperation::Flush, "cannot write file", path);
  errno = 0;
  if (std::fflush(file) != 0) {
    throw FileError("cannot write file", path, SystemReason(errno != 0 ? errno : EIO));
  }
}

}  // namespace

FileError::FileError(std::string_view action, const fs::path& path, std::string_view reason)
    : std::runtime_error(std::string(action) + " '" + DisplayFromPath(path) +
                         "': " + std::string(reason)),
      path_(path) {}

std::string ReadWholeFile(const fs::path& path) {
  std::string contents;
  ReadWholeFile(path, contents);
  return contents;
}

void ReadWholeFile(const fs::path& path, std::string& contents) {
  FileHandle file = Open(path, "rb", "cannot open file");
  CheckFault(FileOperation::Read, "cannot read file", path);
  // Cleared only after the file is open, so a failed open leaves the caller's contents as they
  // were.
  contents.clear();
  // Read straight into the string: its expected size first, then whatever more there is.
  std::error_code sizeError;
  auto expected = fs::file_size(path, sizeError);
  // One byte more than expected lets the first read come up short and end the loop: for 100 bytes
  // it asks for 101 and gets 100. A file that grew meanwhile fills the chunk, and reading goes on
  // in pieces of at least 64 KiB.
  std::size_t chunk = sizeError ? std::size_t{1} << 16 : static_cast<std::size_t>(expected) + 1;
  errno = 0;
  for (;;) {
    std::size_t filled = contents.size();
    contents.resize(filled + chunk);
    std::size_t got = std::fread(contents.data() + filled, 1, chunk, file.get());
    contents.resize(filled + got);
    if (got < chunk) break;
    chunk = std::max<std::size_t>(chunk, std::size_t{1} << 16);
  }
  // A short read means either the end of the file or an error; only ferror tells them apart.
  if (std::ferror(file.get())) {
    throw FileError("cannot read file", path, SystemReason(errno != 0 ? errno : EIO));
  }
}

void FileSink::Write(std::string_view bytes) {
  errno = 0;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    throw FileError("cannot write file", path_, SystemReason(errno != 0 ? errno : EIO));
  }
}

void ReplaceFile(const fs::path& path, std::string_view contents) {
  ReplaceFileWith(path, [contents](FileSink& sink) { sink.Write(contents); });
}

void ReplaceFileWith(const fs::path& path, const std::function<void(FileSink&)>& produce) {
  fs::path temporary = TemporaryNameBeside(path);
  // The x asks for a file that does not exist yet. This stands before the try block, so a file of
  // that name that belongs to someone else is not removed on failure.
  FileHandle file = Open(temporary, "wbx", "cannot create file");
  try {
    CheckFault(FileOperation::Write, "cannot write file", temporary);
    FileSink sink(file.get(), temporary);
    produce(sink);
    Flush(file.get(), temporary);
    // release() gives up the handle before fclose, so the handler below cannot close it a second
    // time.
    if (std::fclose(file.release()) != 0) {
      throw FileError("cannot write file", temporary, SystemReason(errno != 0 ? errno : EIO));
    }
    std::error_code ignored;
    auto targetStatus = fs::status(path, ignored);
    // A target that does not exist yet leaves the temporary file with its default permissions, and
    // failing to set them does not stop the replacement.
    if (fs::exists(targetStatus)) fs::permissions(temporary, targetStatus.permissions(), ignored);
    CheckFault(FileOperation::Rename, "cannot replace file", path);
    std::error_code renameError;
    fs::rename(temporary, path, renameError);
    if (renameError) throw FileError("cannot replace file", path, renameError.message());
  } catch (...) {
    // Closed before it is removed, since Windows may refuse to delete an open file. Exceptions
    // from `produce` come through here too.
    file.reset();
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw;
  }
}

bool IsExistingFile(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

bool IsExistingDirectory(const fs::path& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

void CreateDirectories(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) throw FileError("cannot create folder", path, error.message());
}

std::vector<DirectoryEntry> ListDirectory(const fs::path& path) {
  std::vector<DirectoryEntry> entries;
  if (!IsExistingDirectory(path)) return entries;
  CheckFault(FileOperation::List, "cannot list folder", path);
  std::error_code error;
  fs::directory_iterator iterator(path, error);
  // A failing step sets `error` and ends the loop, and the check after it raises instead of
  // returning a partial list.
  for (; !error && iterator != fs::directory_iterator(); iterator.increment(error)) {
    std::error_code ignored;
    entries.push_back({iterator->path().filename(), iterator->is_directory(ignored)});
  }
  if (error) throw FileError("cannot list folder", path, error.message());
  std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    return a.name.native() < b.name.native();
  });
  return entries;
}

void SyncFileSystemOf(const fs::path& folder) {
  CheckFault(FileOperation::Sync, "cannot sync", folder);
  errno = 0;
  if (!platform::SyncFileSystem(folder)) {
    throw FileError("cannot sync", folder, SystemReason(errno != 0 ? errno : EIO));
  }
}

void SetFaultHook(FaultHook hook) {
  ActiveFaultHook() = std::move(hook);
}

}  // namespace larkspan::text
