#include "DeepTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace larkspan::testing {
namespace fs = std::filesystem;

namespace {

// The folder at the bottom, opened; the caller closes it.
int OpenBottom(const DeepTree& tree, bool create) {
  int folder = open(tree.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; folder >= 0 && level < tree.depth; ++level) {
    if (create) mkdirat(folder, tree.folderName.c_str(), 0755);
    int next = openat(folder, tree.folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    folder = next;
  }
  if (folder < 0) throw std::runtime_error("cannot reach the bottom of the deep tree");
  return folder;
}

}  // namespace

fs::path DeepTree::FilePath() const {
  fs::path path = root;
  for (int level = 0; level < depth; ++level) path /= folderName;
  return path / fileName;
}

void DeepTree::Create(std::string_view bytes) const {
  int folder = OpenBottom(*this, true);
  int file = openat(folder, fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  close(folder);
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
    int parent = openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    if (parent < 0) return;
    unlinkat(parent, folderName.c_str(), AT_REMOVEDIR);
    folder = parent;
  }
  close(folder);
}

}  // namespace larkspan::testing
