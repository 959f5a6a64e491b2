// write-floor: the least a run that replaces the scripts it changes must do, in four modes,
// as floors the benchmark measures against. Like read-floor it walks the folders given, depth
// first, and reads every "*.txt" (any letter case); a script holding "<ItemShow:" or
// "SOCKETABLEITEM" is renumbered (the tag's leading number and the socket command's ninth
// argument raised by the offset) and, when that changed it, replaced:
//   b  a new file beside it (one create, one write, one close), renamed over it at once;
//   c  as b, then one syncfs at the end;
//   d  as b, with an fsync of each new file before its rename;
//   e  group commit: every new file written first, one syncfs, every rename, one syncfs.
// Nothing else: no stat, no permissions carried over, no log, no record.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "floor_read.h"

namespace {

using floor_read::Buffer;
using floor_read::IsScriptName;
using floor_read::ReadToEnd;

enum class Mode { Replace, ReplaceThenSync, SyncEach, GroupCommit };

constexpr long kOffset = 10000;
constexpr std::string_view kTag = "<ItemShow:";
constexpr std::string_view kSocket = "SOCKETABLEITEM";
// Not a "*.txt" name, so that the walk passes over a new file it lists.
constexpr std::string_view kNewSuffix = ".new";

struct Totals {
  long files = 0;
  long long bytes = 0;
  long written = 0;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsSeparator(char c) {
  return c == ' ' || c == '\t';
}

// Copies the number that starts at `at` raised by the offset, or the text as it is when no
// positive number starts there; returns where the number ended.
std::size_t CopyRaised(std::string_view text, std::size_t at, std::string& out, bool& changed) {
  std::size_t end = at;
  long value = 0;
  while (end < text.size() && IsDigit(text[end]) && end - at < 9)
    value = value * 10 + (text[end++] - '0');
  if (value <= 0) return at;
  out += std::to_string(value + kOffset);
  changed = true;
  return end;
}

// The socket command's ninth argument, when the line at `start` is that command.
std::size_t SocketArgument(std::string_view text, std::size_t start) {
  std::size_t at = start;
  while (at < text.size() && IsSeparator(text[at])) ++at;
  if (text.substr(at, kSocket.size()) != kSocket) return std::string_view::npos;
  at += kSocket.size();
  for (int word = 0; word < 9; ++word) {
    if (at >= text.size() || !IsSeparator(text[at])) return std::string_view::npos;
    while (at < text.size() && IsSeparator(text[at])) ++at;
    if (word == 8) return at;
    while (at < text.size() && !IsSeparator(text[at]) && text[at] != '\r' && text[at] != '\n') ++at;
  }
  return std::string_view::npos;
}

bool Renumber(std::string_view text, std::string& out) {
  out.clear();
  bool changed = false;
  std::size_t copied = 0;
  bool socket = text.find(kSocket) != std::string_view::npos;
  // A UTF-8 script's byte-order mark is not part of its first line.
  std::size_t line = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (line < text.size()) {
    std::size_t next = text.find('\n', line);
    next = next == std::string_view::npos ? text.size() : next + 1;
    std::size_t argument =
        socket ? SocketArgument(text.substr(0, next), line) : std::string_view::npos;
    if (argument != std::string_view::npos) {
      out.append(text.substr(copied, argument - copied));
      copied = CopyRaised(text, argument, out, changed);
    } else {
      for (std::size_t tag = text.find(kTag, line); tag < next; tag = text.find(kTag, tag + 1)) {
        std::size_t number = tag + kTag.size();
        out.append(text.substr(copied, number - copied));
        copied = CopyRaised(text, number, out, changed);
      }
    }
    line = next;
  }
  out.append(text.substr(copied));
  return changed;
}

struct Pending {
  int folder;
  std::string name;
};

struct Walker {
  Mode mode;
  Buffer buffer;
  Totals totals;
  std::string renumbered;
  std::string newName;
  std::vector<Pending> pending;  // group commit: new files written, not yet renamed
  std::vector<int> keptFolders;

  // Writes the new file; false when it could not be.
  bool WriteNew(int folder, const char* name) {
    newName.assign(name).append(kNewSuffix);
    int file = openat(folder, newName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0) return false;
    bool whole = write(file, renumbered.data(), renumbered.size()) ==
                 static_cast<ssize_t>(renumbered.size());
    if (whole && mode == Mode::SyncEach) whole = fsync(file) == 0;
    close(file);
    if (!whole) unlinkat(folder, newName.c_str(), 0);
    return whole;
  }

  // `kept` is the folder's own handle for the renames to come, opened at its first.
  void Script(int folder, const char* name, int& kept) {
    int file = openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (file < 0) return;
    std::string_view text = ReadToEnd(file, buffer);
    close(file);
    ++totals.files;
    totals.bytes += static_cast<long long>(text.size());
    bool marked =
        text.find(kTag) != std::string_view::npos || text.find(kSocket) != std::string_view::npos;
    if (!marked || !Renumber(text, renumbered) || !WriteNew(folder, name)) return;
    ++totals.written;
    if (mode != Mode::GroupCommit) {
      renameat(folder, newName.c_str(), folder, name);
      return;
    }
    if (kept < 0) keptFolders.push_back(kept = dup(folder));
    pending.push_back({kept, name});
  }

  void Walk(int folder) {
    DIR* listing = fdopendir(folder);
    if (listing == nullptr) {
      close(folder);
      return;
    }
    int kept = -1;
    while (const dirent* entry = readdir(listing)) {
      const char* name = entry->d_name;
      if (entry->d_type == DT_DIR) {
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        int child = openat(dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (child >= 0) Walk(child);
      } else if (entry->d_type == DT_REG && IsScriptName(name)) {
        Script(dirfd(listing), name, kept);
      }
    }
    closedir(listing);
  }

  void Commit(int anyFolder) {
    if (mode == Mode::ReplaceThenSync) syncfs(anyFolder);
    if (mode != Mode::GroupCommit) return;
    syncfs(anyFolder);
    std::string from;
    for (const Pending& p : pending) {
      from.assign(p.name).append(kNewSuffix);
      renameat(p.folder, from.c_str(), p.folder, p.name.c_str());
    }
    syncfs(anyFolder);
    for (int folder : keptFolders) close(folder);
  }
};

bool ParseMode(const char* text, Mode& mode) {
  static constexpr struct {
    const char* name;
    Mode mode;
  } kModes[] = {{"b", Mode::Replace},
                {"c", Mode::ReplaceThenSync},
                {"d", Mode::SyncEach},
                {"e", Mode::GroupCommit}};
  for (const auto& known : kModes) {
    if (std::strcmp(text, known.name) == 0) {
      mode = known.mode;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Mode mode{};
  if (argc < 4 || std::strcmp(argv[1], "--mode") != 0 || !ParseMode(argv[2], mode)) {
    std::fprintf(stderr, "usage: write-floor --mode b|c|d|e FOLDER...\n");
    return 2;
  }
  Walker walker;
  walker.mode = mode;
  int anyFolder = -1;
  for (int i = 3; i < argc; ++i) {
    int folder = open(argv[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) continue;
    if (anyFolder < 0) anyFolder = dup(folder);
    walker.Walk(folder);
  }
  if (anyFolder >= 0) walker.Commit(anyFolder);
  std::printf("%ld files, %lld bytes, %ld replaced\n", walker.totals.files, walker.totals.bytes,
              walker.totals.written);
  return 0;
}
