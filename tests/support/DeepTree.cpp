/*
 * Builds, reads and removes a chain of equally named folders with one file at the bottom. On
 * Windows each call takes a whole path in its long form; elsewhere the code walks from folder to
 * folder through descriptors, so no call gets more than the root's path or a single name. Create
 * comes first: ReadFile throws when the file cannot be opened.
 */
#include "DeepTree.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <stdexcept>

namespace larkspan::testing {
namespace fs = std::filesystem;

// With depth 2 this is root/folder/folder/file. Only the Windows code below opens it as one path.
fs::path DeepTree::FilePath() const {
  fs::path path = root;
  for (int level = 0; level < depth; ++level) path /= folderName;
  return path / fileName;
}

#ifdef _WIN32
namespace {

// The \\?\ form, which Windows takes past MAX_PATH.
std::wstring LongForm(const fs::path& path) {
  // Windows does not tidy a path with this prefix, so it must already be absolute, free of dot
  // parts and written with backslashes.
  return L"\\\\?\\" + fs::absolute(path).lexically_normal().make_preferred().native();
}

// Level 0 is the root itself and level `depth` the folder that holds the file.
std::wstring Level(const DeepTree& tree, int level) {
  fs::path path = tree.root;
  for (int i = 0; i < level; ++i) path /= tree.folderName;
  return LongForm(path);
}

}  // namespace

void DeepTree::Create(std::string_view bytes) const {
  // Top down, because CreateDirectoryW makes only the last folder of a path. Its result is not
  // looked at: a folder may exist already, and a missing one shows when the file cannot be
  // created.
  for (int level = 1; level <= depth; ++level)
    CreateDirectoryW(Level(*this, level).c_str(), nullptr);
  HANDLE file = CreateFileW(LongForm(FilePath()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  bool whole = file != INVALID_HANDLE_VALUE &&
               WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!whole) throw std::runtime_error("cannot write the deep tree's file");
}

std::string DeepTree::ReadFile() const {
  HANDLE file = CreateFileW(LongForm(FilePath()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the deep tree's file");
  std::string contents;
  char buffer[4096];
  DWORD got = 0;
  // The leading colons pick the Windows function over the member of the same name. Success with
  // zero bytes means the end of the file.
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    contents.append(buffer, got);
  CloseHandle(file);
  return contents;
}

void DeepTree::Remove() const {
  DeleteFileW(LongForm(FilePath()).c_str());
  // Deepest first, since only an empty folder can be removed.
  for (int level = depth; level >= 1; --level) RemoveDirectoryW(Level(*this, level).c_str());
}
#else
namespace {

// The folder at the bottom, opened; the caller closes it.
int OpenBottom(const DeepTree& tree, bool create) {
  int folder = open(tree.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; folder >= 0 && level < tree.depth; ++level) {
    // An existing folder is fine; any other failure shows in the openat that follows.
    if (create) mkdirat(folder, tree.folderName.c_str(), 0755);
    int next = openat(folder, tree.folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // At most two folders are open at once, however deep the tree. A failed openat leaves -1 in
    // `folder`, which ends the loop and leads to the throw.
    close(folder);
    folder = next;
  }
  if (folder < 0) throw std::runtime_error("cannot reach the bottom of the deep tree");
  return folder;
}

}  // namespace

void DeepTree::Create(std::string_view bytes) const {
  int folder = OpenBottom(*this, true);
  int file = openat(folder, fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  close(folder);
  // A write that stores fewer bytes than asked counts as a failure.
  bool written =
      file >= 0 && write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (file >= 0) close(file);
  if (!written) throw std::runtime_error("cannot write the deep tree's file");
}

std::string DeepTree::ReadFile() const {
  int folder = OpenBottom(*this, false);
  int file = openat(folder, fileName.c_str(), O_RDONLY | O_CLOEXEC);
  close(folder);
  if (file < 0) throw std::runtime_error("cannot open the deep tree's file");
  std::string contents;
  char buffer[4096];
  for (ssize_t got; (got = read(file, buffer, sizeof buffer)) > 0;) {
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  close(file);
  return contents;
}

void DeepTree::Remove() const {
  int folder = OpenBottom(*this, false);
  unlinkat(folder, fileName.c_str(), 0);
  for (int level = 0; level < depth; ++level) {
    // A folder is removed by name from its parent, so the walk climbs through "..". After `depth`
    // steps it stands at the root, which is kept.
    int parent = openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    if (parent < 0) return;
    unlinkat(parent, folderName.c_str(), AT_REMOVEDIR);
    folder = parent;
  }
  close(folder);
}
#endif

}  // namespace larkspan::testing
