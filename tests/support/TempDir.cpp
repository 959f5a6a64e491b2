/*
 * Makes and removes the folders that tests work in, switches the working directory there and back,
 * and reads and writes whole files as raw bytes. FilesBelow turns a tree into a map sorted by
 * relative path, and DescribeTree prints that map, so two trees give the same text when their
 * files and bytes match. Set-up helpers throw when they fail, while the destructors let a failed
 * clean-up pass without a word.
 */
#include "TempDir.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/encoding/AnsiCodePage.h"

namespace larkspan::testing {
namespace fs = std::filesystem;

#ifdef _WIN32
namespace {

// Removes a folder given in the \\?\ form with everything in it. The library's remove_all
// stops at MAX_PATH, which a test's deep folders pass; a folder link goes, not its target.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      const DWORD attributes = entry.dwFileAttributes;
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(path);
      } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveDirectoryW(path.c_str());
      } else {
        // DeleteFileW refuses a read-only file, so the attribute goes first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
#endif

TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("larkspan-test-" + std::to_string(random()));
    // create_directory returns false for a folder that is already there, so a name in use is not
    // shared: the loop draws another number.
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
#ifdef _WIN32
  RemoveTree(L"\\\\?\\" + path_.lexically_normal().make_preferred().native());
#else
  std::error_code ignored;
  fs::remove_all(path_, ignored);
#endif
}

WorkingDirectory::WorkingDirectory(const fs::path& folder) : previous_(fs::current_path()) {
  fs::current_path(folder);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  // Binary mode keeps line ends as given; text mode on Windows would turn LF into CR LF.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write fixture " + path.string());
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

FileTree FilesBelow(const fs::path& root) {
  FileTree files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    // Depth 0 limits this to the root's own folder; a .larkspan further down counts as content.
    if (it.depth() == 0 && it->path().filename() == ".larkspan" && it->is_directory()) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files[fs::relative(it->path(), root)] = ReadBytes(it->path());
  }
  return files;
}

std::string DescribeTree(const fs::path& root) {
  std::string description;
  for (const auto& [relative, bytes] : FilesBelow(root))
    description += relative.string() + " => " + bytes + "\n";
  return description;
}

std::string Gbk(std::string_view utf8) {
  return core::AnsiFromUtf8(core::Utf8View(utf8)).bytes();
}

}  // namespace larkspan::testing
