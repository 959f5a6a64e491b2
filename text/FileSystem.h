// Every file and folder access of the tool goes through here: one place that reads,
// replaces, tests and lists, and one seam through which tests make those operations fail.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace larkspan::text {

// A file or folder that could not be opened, read, written, renamed or listed. The message,
// in UTF-8, names the action, the path and the system's reason.
class FileError : public std::runtime_error {
 public:
  FileError(std::string_view action, const std::filesystem::path& path, std::string_view reason);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The file's whole contents. Raises FileError when it is missing or cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);
// The same into `contents`, reusing its storage.
void ReadWholeFile(const std::filesystem::path& path, std::string& contents);

// Replaces the file's contents as a whole, or creates it. The bytes go to a temporary file
// in the same folder, which is flushed, closed and renamed over the target, keeping the
// target's permissions: readers see the old or the new file, never half of one, also when
// the process is killed. On failure the target is untouched, no temporary file remains, and
// FileError is raised.
void ReplaceFile(const std::filesystem::path& path, std::string_view contents);

// Where ReplaceFileWith's producer writes the new contents, piece by piece.
class FileSink {
 public:
  FileSink(std::FILE* file, const std::filesystem::path& path) : file_(file), path_(path) {}
  // Raises FileError when the bytes cannot be written.
  void Write(std::string_view bytes);

 private:
  std::FILE* file_;
  const std::filesystem::path& path_;
};

// ReplaceFile with contents that `produce` writes, so that they need not be joined first.
void ReplaceFileWith(const std::filesystem::path& path,
                     const std::function<void(FileSink&)>& produce);

// Puts everything written to the file system that holds `folder` on disk: once at the end of
// a run costs far less than a sync for each of thousands of files. Raises FileError.
void SyncFileSystemOf(const std::filesystem::path& folder);

// The path made absolute as the system would resolve it (on Windows: backslashes, no "."
// or ".." and no doubled separators).
std::filesystem::path AbsolutePath(const std::filesystem::path& path);

bool IsExistingFile(const std::filesystem::path& path);
bool IsExistingDirectory(const std::filesystem::path& path);

// Creates the folder and any missing parents. Raises FileError when that fails.
void CreateDirectories(const std::filesystem::path& path);

struct DirectoryEntry {
  std::filesystem::path name;  // the entry's own name, without its folder
  bool isDirectory;            // a folder, or a link to one
};

// The entries of a folder other than "." and "..", sorted by the bytes of their names.
// A folder that does not exist has no entries; one that cannot be listed raises FileError.
std::vector<DirectoryEntry> ListDirectory(const std::filesystem::path& path);

// The operations that tests can make fail.
enum class FileOperation { Open, Read, Write, Flush, Rename, List, Sync };

// Called before each operation with its path; when it returns a reason, the operation fails
// with that reason instead of running. Used only by tests.
using FaultHook = std::function<std::string(FileOperation, const std::filesystem::path&)>;
void SetFaultHook(FaultHook hook);

}  // namespace larkspan::text
