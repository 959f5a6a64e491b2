// Reading a whole file, by its name or below an open folder.
#include "core/files/FileSystem.h"

#include <cerrno>
#include <chrono>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "core/files/FileLayerParts.h"
#include "core/files/Sha256.h"

namespace larkspan::core {
namespace fs = std::filesystem;
using namespace file_layer;

namespace {

// How close to the start of a read a file's modification time must lie for a write after the
// read to be able to leave it as it was. File times come from a coarse clock that lags the
// one read here by up to a tick (a few milliseconds); file systems that keep whole seconds (or
// two, as FAT does) show that by times without nanoseconds, and lag by that tick as well.
std::int64_t TimestampWindowOf(std::int64_t modified) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  constexpr std::int64_t kTick = kSecond / 10;
  return modified % kSecond == 0 ? 2 * kSecond + kTick : kTick;
}

// How much a script is read at once before anything is asked of it: most scripts are read
// whole by one call, and only a larger one has its size asked.
constexpr std::size_t kFirstRead = std::size_t{256} << 10;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ExpectedOriginal ExpectedAsRead(const AsRead& read, std::string_view contents) {
  ExpectedOriginal expected{read.facts, {}};
  const auto sinceRead = [&read](std::int64_t time) {
    return time >= read.readAt - TimestampWindowOf(time);
  };
  // Facts asked after the reading tell a change made meanwhile by the time of the last change,
  // which no program sets back: then the contents tell whether the change is in those read.
  if (read.facts.modified == 0 || sinceRead(read.facts.modified) ||
      (read.factsAfterReading && read.facts.changed != 0 && sinceRead(read.facts.changed))) {
    expected.digest = Sha256Hex(contents);
  }
  return expected;
}

std::string ReadWholeFile(const fs::path& path) {
  std::string contents;
  ReadWholeFile(path, contents);
  return contents;
}

void ReadWholeFile(const fs::path& path, std::string& contents) {
  // This reader lives for one call and opens the folder anew. A caller with many files in one
  // folder saves that by keeping a WholeFileReader.
  WholeFileReader().Read(path, contents);
}

void ReadWholeFile(const RootedTree& tree, const fs::path& path, std::string& contents) {
  WholeFileReader(tree).Read(path, contents);
}

std::string ReadWholeFile(const RootedTree& tree, const fs::path& path) {
  std::string contents;
  ReadWholeFile(tree, path, contents);
  return contents;
}

std::string ReadWholeFile(FileCalls& calls, const fs::path& path) {
  std::string contents;
  WholeFileReader(calls).Read(path, contents);
  return contents;
}

WholeFileReader::WholeFileReader() : calls_(&NativeFileCalls()) {}

WholeFileReader::WholeFileReader(FileCalls& calls) : calls_(&calls) {}

WholeFileReader::WholeFileReader(const RootedTree& tree) : calls_(&tree.calls()), tree_(&tree) {}

platform::Folder WholeFileReader::OpenReadFolder(const fs::path& path) {
  return tree_ ? tree_->OpenFolderOf(path, MessageId::CannotOpenFile)
               : OpenFolderOf(*calls_, path, MessageId::CannotOpenFile);
}

platform::FileIdentity WholeFileReader::Read(const fs::path& path, std::string& contents) {
  const fs::path name = OpenFolderOfPath(path);
  return *ReadIn(folder_, name, path, contents, platform::LinkAtName::Follow);
}

platform::FileIdentity WholeFileReader::Digest(const fs::path& path, std::string& digest) {
  const fs::path name = OpenFolderOfPath(path);
  return *DigestIn(folder_, name, path, digest, platform::LinkAtName::Follow);
}

std::optional<platform::FileIdentity> WholeFileReader::DigestIn(const platform::Folder& folder,
                                                                const fs::path& name,
                                                                const fs::path& path,
                                                                std::string& digest,
                                                                platform::LinkAtName links) {
  platform::File file;
  platform::FileFacts facts;
  if (!OpenReadable(folder, name, path, links, file, facts)) return std::nullopt;
  if (!firstRead_) firstRead_ = std::make_unique_for_overwrite<char[]>(kFirstRead);
  Sha256Stream stream;
  std::uint64_t total = 0;
  for (;;) {
    std::size_t got = 0;
    if (std::error_code error = calls_->ReadFully(file, firstRead_.get(), kFirstRead, got)) {
      throw FileError(MessageId::CannotReadFile, path, error);
    }
    if (got == 0) break;
    total += got;
    if (total > maxBytes_) throw FileError(MessageId::CannotReadFile, path, tooLarge_);
    stream.Add(std::string_view(firstRead_.get(), got));
  }
  digest = stream.Hex();
  lastRead_.facts = facts;
  return facts.identity;
}

bool WholeFileReader::OpenReadable(const platform::Folder& folder, const fs::path& name,
                                   const fs::path& path, platform::LinkAtName links,
                                   platform::File& file, platform::FileFacts& facts) {
  unasked_.Close();
  lastRead_ = AsRead{{}, Now()};
  if (std::error_code error = calls_->OpenForReadingAt(folder, name, file, facts, links)) {
    if (links == platform::LinkAtName::Refuse && platform::IsLinkRefused(error)) return false;
    throw FileError(MessageId::CannotOpenFile, path, error);
  }
  RefuseUnreadable(facts, path);
  return true;
}

fs::path WholeFileReader::OpenFolderOfPath(const fs::path& path) {
  // The folder and the name are cut from the path's text: taking a std::filesystem::path
  // apart builds each of its components.
  const fs::path::string_type& text = path.native();
#ifdef _WIN32
  const std::size_t separator = text.find_last_of(L"\\/");
#else
  const std::size_t separator = text.rfind('/');
#endif
  fs::path name = path;
  if (separator != fs::path::string_type::npos && separator + 1 < text.size()) {
    fs::path::string_type folderPath = text.substr(0, separator);
    if (!folder_.isOpen() || folderPath != folderPath_) {
      folder_ = OpenReadFolder(path);
      folderPath_ = std::move(folderPath);
    }
    name = text.substr(separator + 1);
  } else {
    folder_ = OpenReadFolder(path);
    folderPath_.clear();
    name = path.filename();
  }
  return name;
}

std::optional<platform::FileIdentity> WholeFileReader::ReadIn(const platform::Folder& folder,
                                                              const fs::path& name,
                                                              const fs::path& path,
                                                              std::string& contents,
                                                              platform::LinkAtName links) {
  platform::File file;
  platform::FileFacts facts;
  if (!OpenReadable(folder, name, path, links, file, facts)) return std::nullopt;
  contents.clear();
  ReadOn(file, facts, path, contents);
  lastRead_.facts = facts;
  return facts.identity;
}

bool WholeFileReader::ReadListedIn(const platform::Folder& folder, const fs::path& name,
                                   const fs::path& path, std::string& contents,
                                   platform::LinkAtName links, bool readsWhole) {
#ifdef _WIN32
  // The open handle tells its facts at once there.
  constexpr bool kFactsCostACall = false;
#else
  constexpr bool kFactsCostACall = true;
#endif
  if (!kFactsCostACall || !readsWhole) {
    return ReadIn(folder, name, path, contents, links).has_value();
  }
  unasked_.Close();
  platform::File file;
  lastRead_ = AsRead{{}, Now()};
  if (std::error_code error = calls_->OpenToReadAt(folder, name, file, links)) {
    if (links == platform::LinkAtName::Refuse && platform::IsLinkRefused(error)) return false;
    throw FileError(MessageId::CannotOpenFile, path, error);
  }
  if (!firstRead_) firstRead_ = std::make_unique_for_overwrite<char[]>(kFirstRead);
  std::size_t got = 0;
  if (std::error_code error = calls_->ReadFully(file, firstRead_.get(), kFirstRead, got)) {
    // Put under the name since the walk, what is no file says so, not how its reading failed.
    platform::FileFacts facts;
    if (!calls_->FactsOfFile(file, facts)) RefuseUnreadable(facts, path);
    throw FileError(MessageId::CannotReadFile, path, error);
  }
  if (got > maxBytes_) throw FileError(MessageId::CannotReadFile, path, tooLarge_);
  contents.assign(firstRead_.get(), got);
  if (got < kFirstRead) {
    // The whole file: what it is is asked only if it is to be replaced.
    lastRead_.facts.size = got;
    lastRead_.factsAfterReading = true;
    unasked_ = std::move(file);
    return true;
  }
  platform::FileFacts facts;
  if (std::error_code error = calls_->FactsOfFile(file, facts)) {
    throw FileError(MessageId::CannotReadFile, path, error);
  }
  RefuseUnreadable(facts, path);
  ReadOn(file, facts, path, contents);
  lastRead_.facts = facts;
  lastRead_.factsAfterReading = true;
  lastRead_.facts.size = contents.size();
  return true;
}

const AsRead& WholeFileReader::FactsOfLastRead(const fs::path& path) {
  if (!unasked_.isOpen()) return lastRead_;
  platform::File file = std::move(unasked_);
  platform::FileFacts facts;
  if (std::error_code error = calls_->FactsOfFile(file, facts)) {
    throw FileError(MessageId::CannotReadFile, path, error);
  }
  if (facts.kind != FileKind::Regular) {
    throw FileError(MessageId::CannotReadFile, path, kNotRegularFile);
  }
  const std::uint64_t read = lastRead_.facts.size;
  lastRead_.facts = facts;
  lastRead_.facts.size = read;
  return lastRead_;
}

void WholeFileReader::RefuseUnreadable(const platform::FileFacts& facts,
                                       const fs::path& path) const {
  if (facts.kind != FileKind::Regular)
    throw FileError(MessageId::CannotReadFile, path, kNotRegularFile);
  if (facts.size > maxBytes_) throw FileError(MessageId::CannotReadFile, path, tooLarge_);
}

void WholeFileReader::ReadOn(platform::File& file, const platform::FileFacts& facts,
                             const fs::path& path, std::string& contents) const {
  // One byte more than the file holds, so that one read gives the whole file and tells that it
  // ends there; a file that grew since is read on to its new end.
  std::size_t got = contents.size();
  std::uint64_t room = std::max<std::uint64_t>(facts.size, got) + 1;
  for (;;) {
    try {
      contents.resize(static_cast<std::size_t>(room));
    } catch (const std::bad_alloc&) {
      throw FileError(MessageId::CannotReadFile, path,
                      Message(MessageId::OutOfMemoryForBytes, {room - 1}));
    } catch (const std::length_error&) {
      throw FileError(MessageId::CannotReadFile, path,
                      Message(MessageId::OutOfMemoryForBytes, {room - 1}));
    }
    std::size_t more = 0;
    if (std::error_code error =
            calls_->ReadFully(file, contents.data() + got, contents.size() - got, more)) {
      throw FileError(MessageId::CannotReadFile, path, error);
    }
    got += more;
    if (got < contents.size()) {
      // Fewer bytes than the file held ends it only when nothing more comes: some file
      // systems, and a read cut short by a signal, give less before the end.
      if (got >= facts.size || more == 0) break;
      continue;
    }
    if (got > maxBytes_) throw FileError(MessageId::CannotReadFile, path, tooLarge_);
    room = room > maxBytes_ / 2 ? maxBytes_ + 1 : room * 2;
  }
  contents.resize(got);
}

}  // namespace larkspan::core
