#include "core/files/FileLayerParts.h"

#include <charconv>
#include <random>
#include <system_error>

#include "core/encoding/PathText.h"

namespace larkspan::core::file_layer {
namespace fs = std::filesystem;

fs::path TemporaryName(std::string_view suffix) {
  static std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(kTemporaryPrefix);
  std::uint64_t random = generator();
  // Each round uses the low four bits, so 16 digits use up the 64-bit number. The lowest digit
  // comes first: a number ending in 0x2f starts with `f2`.
  for (std::size_t i = 0; i < kTemporaryDigits; ++i, random >>= 4) name += kHex[random & 15];
  name += suffix;
  return name;
}

fs::path WithSuffix(const fs::path& name, std::string_view suffix) {
  std::string text = ExactTextFromPath(name).bytes();
  return text.substr(0, kTemporaryPrefix.size() + kTemporaryDigits) + std::string(suffix);
}

std::string MarkerText(const fs::path& name, const FileIdentity& identity) {
  std::string text = ExactTextFromPath(name).bytes() + '\0' + std::to_string(identity.volume) +
                     ' ' + std::to_string(identity.file);
  if (identity.fileHigh != 0) text += ' ' + std::to_string(identity.fileHigh);
  return text;
}

std::optional<FileIdentity> IdentityInMarker(std::string_view text) {
  const std::size_t end = text.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  FileIdentity identity;
  const char* const last = text.data() + text.size();
  const char* next = text.data() + end + 1;
  // `5 77` ends at the second number and is accepted, with `fileHigh` left at its default. `5`
  // alone ends too early, and a bad number, another separator or anything after the third number
  // also gives nothing.
  for (std::uint64_t* number : {&identity.volume, &identity.file, &identity.fileHigh}) {
    auto [after, error] = std::from_chars(next, last, *number);
    if (error != std::errc()) return std::nullopt;
    if (after == last) return number == &identity.volume ? std::nullopt : std::optional(identity);
    if (*after != ' ') return std::nullopt;
    next = after + 1;
  }
  return std::nullopt;
}

fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

platform::Folder OpenFolderOf(FileCalls& calls, const fs::path& path, MessageId action) {
  platform::Folder folder;
  if (std::error_code error = calls.OpenFolder(FolderOf(path), folder)) {
    throw FileError(action, path, error);
  }
  return folder;
}

std::vector<DirectoryEntry> ListDirectoryWith(FileCalls& calls, const fs::path& path) {
  std::vector<DirectoryEntry> entries;
  platform::Folder folder;
  if (std::error_code error = calls.OpenFolder(path, folder)) {
    if (platform::IsMissing(error)) {
      return entries;
    }
    throw FileError(MessageId::CannotListFolder, path, error);
  }
  std::vector<platform::FolderEntry> listed;
  if (std::error_code error = calls.ListFolder(folder, listed, nullptr, nullptr)) {
    throw FileError(MessageId::CannotListFolder, path, error);
  }
  for (platform::FolderEntry& entry : listed) {
    bool isDirectory = entry.kind == FileKind::Directory;
    if (entry.isLink) {
      platform::FileFacts facts;
      isDirectory = !calls.FactsAt(folder, entry.name, facts) && facts.kind == FileKind::Directory;
    }
    entries.push_back({std::move(entry.name), isDirectory});
  }
  std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    return a.name.native() < b.name.native();
  });
  return entries;
}

bool IsStill(FileCalls& calls, platform::File& file, const platform::FileFacts& named) {
  platform::FileFacts facts;
  // Going from two names to one still passes, from one to two does not; facts that cannot be read
  // count as a change.
  return !calls.FactsOfFile(file, facts) && facts.identity == named.identity &&
         facts.links <= named.links;
}

}  // namespace larkspan::core::file_layer
