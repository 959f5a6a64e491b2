// The file system calls that differ between Windows and POSIX systems. Names inside a folder
// are reached through the open folder, so that no path grows past the system's limit, and every
// file is told apart by its identity on the volume, not by the spelling of its path. Reasons
// for a failure are error codes; MessageOf gives the system's own message for one, in UTF-8.
// Each job is defined in a file of its own on each system, named alike: NativeReadingPosix.cpp
// and NativeReadingWin32.cpp, and so on.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/encoding/TextKinds.h"

namespace larkspan::core::platform {

// Which file an entry is: the volume (device, or volume serial) and the file on it (inode,
// or file ID). `fileHigh` is the upper half of a 128-bit file ID (ReFS), zero elsewhere.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  std::uint64_t fileHigh = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

enum class FileKind { Missing, Regular, Directory, Other };

struct FileFacts {
  FileKind kind = FileKind::Missing;
  FileIdentity identity;
  std::uint64_t size = 0;
  std::uint64_t links = 1;  // names of the file (hard links)
  // Marked read-only, which on Windows forbids replacing it. POSIX systems have no such mark
  // (the folder's permissions decide).
  bool readOnly = false;
  // The last change of its contents, in nanoseconds since 1970; zero where it is not known.
  std::int64_t modified = 0;
  // The last change of its contents or of its attributes (names, permissions, owner), in
  // nanoseconds since 1970, which no program can set back; zero where it is not known (Windows).
  std::int64_t changed = 0;
  // On POSIX systems its permission, set-ID and sticky bits, owner and group; zero on Windows.
  std::uint32_t mode = 0;
  std::uint64_t owner = 0;
  std::uint64_t group = 0;
};

// An open folder. On POSIX a descriptor; on Windows its path in the long form.
class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  bool isOpen() const;

 private:
  friend struct FolderAccess;
#ifdef _WIN32
  std::wstring path_;
#else
  int descriptor_ = -1;
  // Whether the descriptor has been read by a listing, which leaves it at the end.
  mutable bool listed_ = false;
#endif
};

// An open file, read or written through the calls below.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool isOpen() const;
  void Close();

 private:
  friend struct FileAccess;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int descriptor_ = -1;
#endif
};

// The folder at `path`, following links, however long the path.
std::error_code OpenFolder(const std::filesystem::path& path, Folder& folder);
// The folder `relative` (one or more names) inside `parent`, following links.
std::error_code OpenFolderAt(const Folder& parent, const std::filesystem::path& relative,
                             Folder& folder);
// The folder that holds `folder` on disk ("..").
std::error_code OpenParentFolder(const Folder& folder, Folder& parent);
std::error_code FolderFactsOf(const Folder& folder, FileFacts& facts);

struct FolderEntry {
  std::filesystem::path name;
  // Taken from the listing; Other also for a link, whose target FactsAt tells.
  FileKind kind = FileKind::Other;
  bool isLink = false;
  // A regular file's or a folder's identity, where the listing tells it as surely as the
  // file itself would (on file systems that give every entry its inode number); otherwise
  // FactsAt tells it.
  bool knowsIdentity = false;
  FileIdentity identity;
  // The entry lies on a local file system that gives a read of a regular file whole: a read
  // that gives less than it asked for has reached the file's end.
  bool readsWhole = false;
};

// What the system's mount table tells of the folders below one folder, read once for a walk
// of many folders so that each listing need not ask for it again. What it does not tell, a
// listing asks of the folder itself.
struct MountFacts {
  // Devices whose file systems give every entry of a listing its file's own identity, and
  // devices whose file systems may not.
  std::set<std::uint64_t> listingIdentities;
  std::set<std::uint64_t> otherDevices;
  // Whether nothing is mounted below the folder, so that no name in it or in a folder below
  // it has another file mounted on it.
  bool nothingMountedBelow = false;
};

// The mount facts below `folder`; none where the system does not tell them (on Windows,
// where listings do not need them).
MountFacts MountFactsBelow(const Folder& folder);

// The entries other than "." and "..", in the order the system lists them. `mounts`, when
// given, are the facts of a folder that holds this one, read since the walk began; `identity`,
// when given, is the folder's own, as FolderFactsOf told it.
std::error_code ListFolder(const Folder& folder, std::vector<FolderEntry>& entries,
                           const MountFacts* mounts, const FileIdentity* identity);

// What `name` inside `folder` is; a link is followed. A missing name gives kind Missing and
// no error.
std::error_code FactsAt(const Folder& folder, const std::filesystem::path& name, FileFacts& facts);

// Gives the regular file `name` inside `folder` (a link there is not followed) the access and
// modification times of the file `from`, and its permission bits without the set-ID and sticky
// bits (on Windows, its read-only mark).
std::error_code CopyTimesAndModeAt(const Folder& folder, const std::filesystem::path& name,
                                   const std::filesystem::path& from);

// What the open file is.
std::error_code FactsOfFile(File& file, FileFacts& facts);

// Removes the empty folder `name` inside `folder`.
std::error_code RemoveFolderAt(const Folder& folder, const std::filesystem::path& name);

// Creates the folder `name` inside `folder`, as the process's file mode mask lets.
std::error_code CreateFolderAt(const Folder& folder, const std::filesystem::path& name);

// What the name itself is inside `folder`: a link is not followed and is of kind Other (on
// Windows, any reparse point). A missing name gives kind Missing and no error.
std::error_code OwnFactsAt(const Folder& folder, const std::filesystem::path& name,
                           FileFacts& facts);

// The same folder reached by its final place on the volume: on Windows its path with every
// link and junction on the way resolved, so that its parents are its parents on disk; on POSIX
// systems, where an open folder is that place already, the same folder opened again.
std::error_code FinalFolderOf(const Folder& folder, Folder& final);

// Where a name inside `folder` leads when it is a link: the target's folder and name (a chain
// of links is followed to its end). A name that is no link leads to itself.
std::error_code ResolveLinkAt(const Folder& folder, const std::filesystem::path& name,
                              Folder& targetFolder, std::filesystem::path& targetName);

// Whether opening a name follows a link there, or fails with an error that IsLinkRefused
// tells (on Windows, where a walk checks each folder it enters, the name is followed).
enum class LinkAtName { Follow, Refuse };

// Opens an existing file for reading without ever blocking (a pipe or device is opened
// without waiting) and gives the kind, size and identity of what the open handle is; the caller
// reads only regular files.
std::error_code OpenForReadingAt(const Folder& folder, const std::filesystem::path& name,
                                 File& file, FileFacts& facts, LinkAtName links);
// The same without asking what the open handle is, for a name that a listing told to be a
// regular file: FactsOfFile tells it afterwards, where it is needed.
std::error_code OpenToReadAt(const Folder& folder, const std::filesystem::path& name, File& file,
                             LinkAtName links);
// Whether an open with LinkAtName::Refuse failed because the name is a link.
bool IsLinkRefused(const std::error_code& error);
// Reads up to `size` bytes; `got` is how many came. A regular file gives fewer only at its end,
// which is where the reading stops: a whole file is read in one call.
std::error_code ReadFully(File& file, char* into, std::size_t size, std::size_t& got);

// Creates a new file that must not exist yet: readable and writable by its owner only, or,
// unless `ownerOnly`, by whom the process's file mode mask lets.
std::error_code CreateNewAt(const Folder& folder, const std::filesystem::path& name, File& file,
                            bool ownerOnly);
std::error_code WriteFully(File& file, std::string_view bytes);
// Puts the file's contents on disk.
std::error_code FlushToDisk(File& file);

// Gives `replacement` the owner, group, permissions and extended attributes of `original`
// (an existing regular file, named `name` in `folder`). What cannot be carried over is
// described in `notKept` ("owner and group: Operation not permitted"), one item a line.
void CarryOverOwnership(const Folder& folder, const std::filesystem::path& name, File& replacement,
                        std::string& notKept);

// What a file created in a folder starts with: its owner and group, and which of the permission
// bits 0777 asked for it keeps (the process's file mode mask). `modeKnown` is false where that
// cannot be told without asking the new file: a default ACL of the folder decides, or the mask
// could not be read.
struct NewFileStart {
  static constexpr std::uint64_t kUnknownGroup = ~std::uint64_t{0};
  std::uint64_t owner = 0;
  std::uint64_t group = 0;  // kUnknownGroup where the folder could give it another
  std::uint32_t keptMode = 0;
  bool modeKnown = false;
  bool inheritsAcl = false;  // the folder's default ACL gives it an ACL of its own
};
std::error_code NewFileStartIn(const Folder& folder, NewFileStart& start);

// Creates a new file that must not exist yet, with the permission bits `mode` (as the process's
// file mode mask lets).
std::error_code CreateNewWithModeAt(const Folder& folder, const std::filesystem::path& name,
                                    File& file, std::uint32_t mode);

// The same as CarryOverOwnership for an original whose facts are known already, given to
// `replacement`, created with the permission bits `mode` asked in a folder where files start as
// `start` tells: only what differs is changed, and the original is not opened.
void CarryOverKnownOwnership(const Folder& folder, const std::filesystem::path& name,
                             const FileFacts& original, const NewFileStart& start,
                             std::uint32_t mode, File& replacement, std::string& notKept);

// Puts `from` in the place of `to`, both in `folder`, in one step. Where the system keeps
// the replaced file's attributes only when it replaces the file itself (Windows) and could
// not, what was lost is added to `notKept`.
std::error_code ReplaceAt(const Folder& folder, const std::filesystem::path& from,
                          const std::filesystem::path& to, std::string& notKept);
// Whether, after ReplaceAt failed with `error`, `from` is the one copy of the contents that
// were to be put in place, so that the caller must keep it.
bool KeepsReplacement(std::error_code error);
// Opens the existing regular file `name` to be written over in place, so that the file keeps
// its identity and every name it has.
std::error_code OpenToOverwriteAt(const Folder& folder, const std::filesystem::path& name,
                                  File& target);
// Writes the whole contents of `source` over `target` and puts it on disk.
std::error_code OverwriteWith(File& target, File& source);
// Writes what follows the current place of `source` to `target`, at its current place;
// `copied` counts the bytes.
std::error_code CopyRest(File& source, File& target, std::uint64_t& copied);
// Whether a file is mounted on the name (a bind mount of a single file): the name cannot be
// renamed over, only the file behind it written. False where the system cannot tell.
bool IsMountPointAt(const Folder& folder, const std::filesystem::path& name);
std::error_code RemoveAt(const Folder& folder, const std::filesystem::path& name);

// Gives the file `to` the access and modification times of the file `from` (links followed),
// as precisely as the system keeps them.
std::error_code CopyFileTimes(const std::filesystem::path& from, const std::filesystem::path& to);

// Opens the existing file `name` for writing on after its first `keep` bytes: whatever
// followed them is cut off.
std::error_code OpenToContinueAt(const Folder& folder, const std::filesystem::path& name,
                                 std::uint64_t keep, File& file);

// Opens `name` for reading and writing, creating it when missing, so that other processes
// can open it at the same time.
std::error_code OpenSharedAt(const Folder& folder, const std::filesystem::path& name, File& file);
// Takes the exclusive lock on an open file without waiting: `taken` is false when another
// open file holds it. The lock goes with the file's handle, also when the process dies.
std::error_code TryLockExclusive(File& file, bool& taken);
// Reads up to `size` bytes from `offset` on, whatever the file's position.
std::error_code ReadAt(File& file, std::uint64_t offset, char* into, std::size_t size,
                       std::size_t& got);
// Makes `bytes` the file's whole contents.
std::error_code SetContents(File& file, std::string_view bytes);

// The process's own id.
std::uint64_t CurrentProcessId();

// How many files and folders the process may hold open at once; where an open folder holds no
// descriptor (Windows), as many as it likes.
std::size_t DescriptorLimit();

// Asks the system to put everything written to the file system that holds `folder` on disk.
std::error_code SyncFileSystem(const std::filesystem::path& folder);

// How new files on the file system that holds a folder are put on disk before they are renamed
// into place, so that a power cut leaves each file either as it was or whole in its new form.
enum class Durability {
  // One sync of the whole file system puts every file written to it on disk.
  WholeFileSystem,
  // Each file is put on disk itself: file systems whose whole-system sync may return without
  // reaching the disk (those served by a process in user space) and systems that have none.
  EachFile,
  // The system is not asked: it writes closed files back by itself (Windows, where flushing
  // files one by one costs as much as the run and a whole volume needs administrator rights).
  NotAsked,
};
Durability DurabilityOf(const Folder& folder);
// Puts everything written to the file system that holds the open folder on disk.
std::error_code SyncFileSystemOf(const Folder& folder);
// Puts the folder's entries (names created, renamed or removed in it) on disk.
std::error_code FlushFolder(const Folder& folder);
// How many bytes the file system that holds the folder has free for the process.
std::error_code FreeBytesOf(const Folder& folder, std::uint64_t& bytes);

// Whether an error of the calls above means that the path, or a folder on the way, does not
// exist (or is no folder where one was expected).
bool IsMissing(const std::error_code& error);

// The path made absolute as the system itself would: on Windows with backslashes, without
// "." and ".." or doubled separators, and UNC paths kept as they are.
std::filesystem::path AbsolutePath(const std::filesystem::path& path);

// The message of an error of the calls above or of a std::filesystem call, in UTF-8 whatever
// the system's code page.
Utf8String MessageOf(const std::error_code& error);

}  // namespace larkspan::core::platform
