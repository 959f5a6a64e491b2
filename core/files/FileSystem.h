// Every file and folder access of the tool goes through here: one place that reads,
// replaces, tests and lists, each through the FileCalls it is given (a tree's, or the system's).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/FileCalls.h"
#include "core/files/RootedTree.h"
#include "core/files/platform/NativeFile.h"
#include "core/messages/MessageError.h"

namespace larkspan::core {

// A file or folder that could not be opened, read, written, renamed or listed: what was being
// done (an action id), the path, and why (a reason id, a message, or the system's error code).
// what() gives it in English with the system's own message, as the log spells it.
class FileError : public MessageError {
 public:
  FileError(MessageId action, const std::filesystem::path& path, MessageArgument reason);
  FileError(Message message, MessageId action, const std::filesystem::path& path,
            MessageArgument reason);
  MessageId action() const { return action_; }
  const std::filesystem::path& path() const { return path_; }
  const MessageArgument& reason() const { return reason_; }
  // Whether the reason is the tool's own `reason`.
  bool Because(MessageId reason) const;
  // The reason as the log spells it.
  std::string reasonText() const;

  // The file at `path` changed after it was read, while its new contents were being made: they
  // are not put in its place.
  static FileError ChangedWhileConverting(const std::filesystem::path& path);

 private:
  MessageId action_;
  std::filesystem::path path_;
  MessageArgument reason_;
};

// The reason a FileError gives for a path that exists but is no regular file (a pipe, a
// device, a socket or a folder): such a file is never read and never replaced.
inline constexpr MessageId kNotRegularFile = MessageId::NotRegularFile;
// The reasons for a name that the tool keeps for itself and finds taken by something else.
inline constexpr MessageId kNotOwnFile = MessageId::NotOwnFile;
// The reason for a file with more names (hard links) than are known to lie in the tree.
inline constexpr MessageId kNamesOutsideTree = MessageId::NamesOutsideTree;
inline constexpr MessageId kNotOwnFolder = MessageId::NotOwnFolder;
// The reason for a file marked read-only (Windows), which is never replaced.
inline constexpr MessageId kReadOnlyFile = MessageId::ReadOnlyFile;
// The reason a rewrite in place that a killed run left is not finished: the file's name shows
// another file than the one that was being written (a file mounted on the name came or went).
inline constexpr MessageId kAnotherFileUnderTheName = MessageId::AnotherFileUnderTheName;

// The file's whole contents. Only a regular file is read, and reading never waits on a pipe
// or a device. Raises FileError when it is missing, not a regular file, or cannot be read,
// also when its contents do not fit in memory.
std::string ReadWholeFile(const std::filesystem::path& path);
// The same into `contents`, reusing its storage.
void ReadWholeFile(const std::filesystem::path& path, std::string& contents);
// The same for a file of `tree`, whose folder must lie in the tree.
std::string ReadWholeFile(const RootedTree& tree, const std::filesystem::path& path);
// The same for a file anywhere, through `calls`.
std::string ReadWholeFile(FileCalls& calls, const std::filesystem::path& path);
void ReadWholeFile(const RootedTree& tree, const std::filesystem::path& path,
                   std::string& contents);

// What a file was when it was read: its facts, and when the reading began (nanoseconds since
// 1970), so that a change since can be told.
struct AsRead {
  platform::FileFacts facts;
  std::int64_t readAt = 0;
  // The facts were asked once the contents were read, not before.
  bool factsAfterReading = false;
};

// What a file must still be when it is replaced: the file read, of the same size and
// modification time, and, where those could miss a change, of contents with this digest
// (Sha256Hex; empty when the facts tell).
struct ExpectedOriginal {
  platform::FileFacts facts;
  std::string digest;
};
// What the file read as `read`, holding `contents`, must be. Where it was modified within the
// file system's timestamp granularity of the read's start, a write after the read could leave
// its modification time as it was: then its contents are checked too.
ExpectedOriginal ExpectedAsRead(const AsRead& read, std::string_view contents);

// Reads whole files one after another, as ReadWholeFile does. The folder of the last file
// stays open, so that the next file of the same folder is opened by its name alone: a run
// reads the files of one folder in a row, and the system then looks up one name, not a path.
class WholeFileReader {
 public:
  WholeFileReader();
  explicit WholeFileReader(FileCalls& calls);
  // Reads only files whose folder lies in `tree`, through its calls.
  explicit WholeFileReader(const RootedTree& tree);

  // Returns the identity of the file read.
  platform::FileIdentity Read(const std::filesystem::path& path, std::string& contents);
  // Reads `name` in `folder`, a folder of the tree that a walk confined to it holds open;
  // `path` names the file in messages. With LinkAtName::Refuse, for a name that the walk found
  // to be no link, nothing is returned when the name is a link now.
  std::optional<platform::FileIdentity> ReadIn(const platform::Folder& folder,
                                               const std::filesystem::path& name,
                                               const std::filesystem::path& path,
                                               std::string& contents, platform::LinkAtName links);
  // The same for a name that the walk's listing found to be a regular file, whose reads stop
  // short only at its end where `readsWhole` (see WalkedEntry): on POSIX systems nothing is
  // asked of the file before it is read, and it stays open, so that FactsOfLastRead asks only
  // of the files that need to know. False where ReadIn returns nothing.
  bool ReadListedIn(const platform::Folder& folder, const std::filesystem::path& name,
                    const std::filesystem::path& path, std::string& contents,
                    platform::LinkAtName links, bool readsWhole);
  // The digest (Sha256Hex) of the file's contents, read a piece at a time, so that a large
  // file is never held whole; as Read and ReadIn otherwise.
  platform::FileIdentity Digest(const std::filesystem::path& path, std::string& digest);
  std::optional<platform::FileIdentity> DigestIn(const platform::Folder& folder,
                                                 const std::filesystem::path& name,
                                                 const std::filesystem::path& path,
                                                 std::string& digest, platform::LinkAtName links);
  // What the file last read was; after ReadListedIn, only when its reading began, until
  // FactsOfLastRead.
  const AsRead& lastRead() const { return lastRead_; }
  // What the file last read was, asked once of the file, still open, that ReadListedIn read:
  // its size is that of the contents read, so that a file that grew or shrank since does not
  // pass for the one read. Raises FileError for `path` when it cannot be told, or when it is no
  // regular file.
  const AsRead& FactsOfLastRead(const std::filesystem::path& path);
  // Refuses a file of more than `bytes` with FileError(CannotReadFile, its path, `reason`),
  // before it is read, and stops reading one that grows past them.
  void LimitTo(std::uint64_t bytes, MessageId reason) {
    maxBytes_ = bytes;
    tooLarge_ = reason;
  }

 private:
  platform::Folder OpenReadFolder(const std::filesystem::path& path);
  // Keeps the folder of `path` open in `folder_`; returns the file's name in it.
  std::filesystem::path OpenFolderOfPath(const std::filesystem::path& path);
  // Opens `name` in `folder` and asks what it is, refusing what cannot be read whole; false
  // when it is a link that `links` refuses.
  bool OpenRegularFile(const platform::Folder& folder, const std::filesystem::path& name,
                       const std::filesystem::path& path, platform::LinkAtName links,
                       platform::File& file, platform::FileFacts& facts);
  void RefuseUnreadable(const platform::FileFacts& facts, const std::filesystem::path& path) const;
  void ReadOn(platform::File& file, const platform::FileFacts& facts,
              const std::filesystem::path& path, std::string& contents) const;
  AsRead lastRead_;
  // The file ReadListedIn read, while its facts are not asked yet.
  platform::File unasked_;
  std::unique_ptr<char[]> firstRead_;

  FileCalls* calls_;
  const RootedTree* tree_ = nullptr;
  std::filesystem::path::string_type folderPath_;
  platform::Folder folder_;
  std::uint64_t maxBytes_ = UINT64_MAX;
  MessageId tooLarge_ = MessageId::CannotReadFile;
};

// Where new contents are written piece by piece, so that large contents are never held whole.
class ContentsSink {
 public:
  virtual ~ContentsSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};
using ContentsProducer = std::function<void(ContentsSink&)>;

// Holds what is written to it.
class StringSink : public ContentsSink {
 public:
  explicit StringSink(std::string& contents) : contents_(contents) {}
  void Write(std::string_view bytes) override { contents_ += bytes; }

 private:
  std::string& contents_;
};

// Where ReplaceFileWith's producer writes the new contents, piece by piece.
class FileSink : public ContentsSink {
 public:
  FileSink(FileCalls& calls, platform::File& file, const std::filesystem::path& target);
  // Raises FileError, naming the target, when the bytes cannot be written.
  void Write(std::string_view bytes) override;
  // Writes what is still buffered.
  void Finish();
  // The bytes taken so far.
  std::uint64_t taken() const { return taken_; }

 private:
  FileCalls& calls_;
  platform::File& file_;
  const std::filesystem::path& target_;
  std::string buffer_;
  std::uint64_t taken_ = 0;
};

class ReplacementBatch;

// Replaces the file's contents as a whole, or creates it. When `path` is a link, the file it
// leads to is replaced and the link stays. The bytes go to a temporary file with a short name
// in the target's folder. A file with one name is replaced by renaming that file over it, which
// gets the target's owner, group, permissions and extended attributes first: readers see the old
// or the new file, never half of one, also when the process is killed. A file with more names
// (hard links) is rewritten in place, so that every name still shows it, and only once its new
// contents are whole on disk in the temporary file. On failure the target is untouched, no
// temporary file remains, and FileError names the target. The new contents are on disk before
// they take the target's place, and the folder once they have. Returns what could not be
// carried over to the new file (UTF-8, one item a line), or nothing.
std::string ReplaceFile(const std::filesystem::path& path, std::string_view contents);
std::string ReplaceFileWith(const std::filesystem::path& path, const ContentsProducer& produce);
// The same for a file of `tree`: a name, or a link, that leads out of the tree raises
// FileError (kLeadsOutsideTree) and nothing is written. A file with more names than the
// `namesInTree` known to lie in the tree (hard links, one of which may lie outside it) is not
// written either (kNamesOutsideTree).
using platform::FileIdentity;

// How many names (hard links) of the file with this identity are known to lie in the tree;
// when not given, one.
using NamesInTree = std::function<std::uint64_t(const FileIdentity&)>;
//
// With a `batch`, a file replaced by renaming is put in place when the batch is committed, and
// what its rename could not keep is told then; a file rewritten in place is written at once,
// after what the batch must have on disk before any file changes.
std::string ReplaceFile(const RootedTree& tree, const std::filesystem::path& path,
                        std::string_view contents, const NamesInTree& namesInTree = {},
                        ReplacementBatch* batch = nullptr);
std::string ReplaceFileWith(const RootedTree& tree, const std::filesystem::path& path,
                            const ContentsProducer& produce, const NamesInTree& namesInTree,
                            ReplacementBatch* batch);
// A file that a walk confined to `tree` found, and the run read through the folder the walk
// holds, the name not followed: what its replacement knows of it without asking again.
struct WalkedRead {
  std::shared_ptr<const platform::Folder> folder;  // none: the folder is opened by its path
  std::filesystem::path name;
  bool isLink = false;  // the name is a link, which was followed
  AsRead read;
  std::string_view contents;
  // Whether the walk found nothing mounted below the tree: then no name of the file has another
  // file mounted on it.
  bool nothingMounted = false;
};
// The same as ReplaceFileWith for such a file, which must still be the file read, as it was
// read (see ExpectedAsRead): one that changed is left as it is now and raises the FileError of
// FileError::ChangedWhileConverting, when the batch is committed.
// The same as ReplaceFile for a file that must still be as `expected` tells when it is
// replaced: one that changed is left as it is now and raises the FileError of
// FileError::ChangedWhileConverting, when the batch is committed.
std::string ReplaceExpectedFile(const RootedTree& tree, const std::filesystem::path& path,
                                std::string_view contents, const ExpectedOriginal& expected,
                                const NamesInTree& namesInTree, ReplacementBatch* batch);
std::string ReplaceWalkedFile(const RootedTree& tree, const std::filesystem::path& path,
                              const WalkedRead& walked, const ContentsProducer& produce,
                              const NamesInTree& namesInTree, ReplacementBatch* batch);
// Whether `name` in `folder` (a file of `tree` at `path`) is still the file `expected` tells.
// Raises FileError when it cannot be told.
bool IsStillAsExpected(FileCalls& calls, const platform::Folder& folder,
                       const std::filesystem::path& name, const std::filesystem::path& path,
                       const ExpectedOriginal& expected);
bool IsStillAsExpected(const RootedTree& tree, const std::filesystem::path& path,
                       const ExpectedOriginal& expected);

// The same for a file the tool keeps for itself in `tree` (the run record) or puts back (a
// restore): the name is always replaced, so that a second name, wherever it is, keeps the file
// it showed, which is never written.
std::string ReplaceOwnFile(const RootedTree& tree, const std::filesystem::path& path,
                           std::string_view contents, ReplacementBatch* batch = nullptr);

// What a file that ReplaceFile leaves behind when the process is killed is, by its name.
enum class Leftover {
  None,
  // ".larkspan-<16 hex>.tmp": new contents not yet put in place; of no further use.
  Temporary,
  // ".larkspan-<16 hex>.new": the new contents of a file with several names (hard links) or
  // with a file mounted on its name, made before that file was rewritten in place; whole once
  // its marker exists.
  InPlaceCopy,
  // ".larkspan-<16 hex>.target": the marker, beside its copy, that the copy is whole and is
  // being written over the file it names (and, when it holds one, of that identity).
  InPlaceMarker,
};
Leftover LeftoverKindOf(const std::filesystem::path& name);

struct FinishedRewrite {
  std::filesystem::path target;
  platform::FileIdentity identity;
};

// What became of the copy of a rewrite in place that a killed process left.
struct InterruptedRewrite {
  enum class Outcome {
    Finished,    // written over the file its marker names, which `finished` tells
    NeverWhole,  // no marker: the file was never touched, and the copy is removed
    Stray,       // not a leftover this tool could have made; copy and marker are removed
  };
  Outcome outcome = Outcome::NeverWhole;
  FinishedRewrite finished;
  std::string why;  // for a stray leftover, what was wrong with it (UTF-8)
};

// For the copy of a rewrite in place that a killed process left in a folder of `tree`: when
// its marker says it is whole, writes it over the file it names (which may be half written)
// and removes copy and marker. The pair counts only when the marker, a regular file with one
// name, names a plain name in its own folder (with the identity of the file there, where it
// holds one), and the copy is a regular file with one name: anything else is removed as a
// stray and never causes a read or a write. Raises FileError naming the file and the copy, and
// leaves both alone, when the name shows another file than the marker's (a link is never
// written through), or one with more names (hard links) than the `namesInTree` known to lie in
// the tree.
InterruptedRewrite FinishInterruptedRewrite(const RootedTree& tree,
                                            const std::filesystem::path& copy,
                                            const NamesInTree& namesInTree = {});

// The copy that belongs to a marker left by a killed process.
std::filesystem::path InPlaceCopyOf(const std::filesystem::path& marker);

// Removes the name `path` in a folder of `tree`; a link is removed, not what it leads to.
void RemoveFile(const RootedTree& tree, const std::filesystem::path& path);

// Checks that `path`, a file of `tree` that the tool keeps for itself, is missing or a regular
// file with one name and no link, in a folder of the tree: a hard link or a link planted there
// would carry what the tool writes to another file. Raises FileError with `action`.
void RequireOwnFile(const RootedTree& tree, const std::filesystem::path& path, MessageId action);
// Checks that `path` is missing or a folder of `tree` that is no link. Raises FileError.
void RequireOwnFolder(const RootedTree& tree, const std::filesystem::path& path, MessageId action);
// Creates the folder `path` of `tree` and its missing parents, each checked to lie in the
// tree. Raises FileError.
void CreateDirectories(const RootedTree& tree, const std::filesystem::path& path);

using platform::FileIdentity;
using platform::FileKind;
// The system's message for an error, in UTF-8, and whether it means a missing path.
using platform::IsMissing;
using platform::MessageOf;

// What is at `path`, a link followed: Missing, Regular, Directory or Other.
FileKind FileKindOf(FileCalls& calls, const std::filesystem::path& path);
// What the entry at `path` is itself, a link not followed: a link or a junction is Other.
FileKind OwnFileKindOf(FileCalls& calls, const std::filesystem::path& path);
// The same as FileKindOf for a path of `tree`, through its calls.
FileKind FileKindOf(const RootedTree& tree, const std::filesystem::path& path);
bool IsExistingFile(const RootedTree& tree, const std::filesystem::path& path);
// How many names (hard links) the file at `path` of `tree` has, a link followed; 0 when missing.
std::uint64_t NameCountOf(const RootedTree& tree, const std::filesystem::path& path);
std::optional<FileIdentity> IdentityOf(const RootedTree& tree, const std::filesystem::path& path);
// What the file at `path` of `tree` is, a link followed; nothing when it does not exist.
std::optional<platform::FileFacts> FactsOf(const RootedTree& tree,
                                           const std::filesystem::path& path);

// Puts everything written to the file system that holds `folder` on disk: once at the end of
// a run costs far less than a sync for each of thousands of files. Raises FileError.
void SyncFileSystemOf(const RootedTree& tree);
void SyncFileSystemOf(FileCalls& calls, const std::filesystem::path& folder);

// The path made absolute as the system would resolve it (on Windows: backslashes, no "."
// or ".." and no doubled separators, UNC paths kept).
std::filesystem::path AbsolutePath(const std::filesystem::path& path);

// Which file or folder `path` is, a link followed; nothing when it does not exist.
std::optional<FileIdentity> IdentityOf(FileCalls& calls, const std::filesystem::path& path);

bool IsExistingFile(FileCalls& calls, const std::filesystem::path& path);
bool IsExistingDirectory(FileCalls& calls, const std::filesystem::path& path);

// Whether `path`, which need not exist, is `folder` or lies below it: told by identity, so
// that another spelling is no way round; by the folders above `path` as spelled and with its
// links followed, so that a link into `folder` counts too; and by the place on disk of the
// nearest of them that exists. False when `folder` does not exist.
bool LiesWithin(FileCalls& calls, const std::filesystem::path& path,
                const std::filesystem::path& folder);

// Creates the folder and any missing parents, from the nearest folder that exists down, each
// through `calls`. Raises FileError naming `path` when that fails.
void CreateDirectories(FileCalls& calls, const std::filesystem::path& path);

struct DirectoryEntry {
  std::filesystem::path name;  // the entry's own name, without its folder
  bool isDirectory;            // a folder, or a link to one
};

// The entries of a folder other than "." and "..", sorted by the bytes of their names.
// A folder that does not exist has no entries; one that cannot be listed raises FileError.
std::vector<DirectoryEntry> ListDirectory(const std::filesystem::path& path);
std::vector<DirectoryEntry> ListDirectory(const RootedTree& tree,
                                          const std::filesystem::path& path);
std::vector<DirectoryEntry> ListDirectory(FileCalls& calls, const std::filesystem::path& path);

}  // namespace larkspan::core
