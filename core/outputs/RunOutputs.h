// What the steps of one run write, passed through its writer, and the report of each file
// that the run changes.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/TextKinds.h"
#include "core/files/FileSystem.h"
#include "core/files/ReplacementBatch.h"
#include "core/lines/LineFile.h"
#include "core/outputs/EnvirLayout.h"
#include "core/outputs/EnvirWriter.h"

namespace larkspan::core {

enum class FileChangeKind { Created, Replaced };

// A file whose bytes the run changes. The views hold only during the report.
struct FileChange {
  const std::filesystem::path& path;
  const std::filesystem::path& relative;  // below the Envir directory
  FileChangeKind kind;
  std::string_view before;  // empty for a created file
  std::string_view after;
};

// Receives the files that a run changes, each once with its first and its last contents.
class FileChangeObserver {
 public:
  virtual ~FileChangeObserver() = default;
  virtual void OnFileChanged(const FileChange& change) = 0;
  // Whether a report must carry the file's contents (for a diff, or counts of lines); when
  // not, its `before` and `after` are empty, and a large file's new contents need never be
  // held whole.
  virtual bool WantsContents() const { return true; }
};

class RunOutputs {
 public:
  // `observer` may be null.
  RunOutputs(EnvirWriter& writer, FileChangeObserver* observer);

  // Writes to the disk in `envirDir`, through `calls`, and reports nothing: for a step called
  // on its own.
  static RunOutputs Direct(const std::filesystem::path& envirDir, core::FileCalls& calls);

  bool ChangesTree() const { return writer_.ChangesTree(); }

  // Names the Envir directory and its fixed files, resolved through `calls` (see EnvirLayout). The
  // files that more than one step writes (small ones) have their contents held until Finish, so
  // that a later step reads what an earlier one wrote, also in a preview, and each is reported
  // once. Raises FileError. Every file is written only inside the Envir directory (see RootedTree).
  void Begin(const std::filesystem::path& envirDir, core::FileCalls& calls);

  // The Envir directory's fixed names, as Begin found them.
  const EnvirLayout& Layout() const { return layout_; }

  // The Envir directory named by Begin. Raises FileError before Begin.
  const core::RootedTree& Tree() const;

  // The file's contents as the run has left it so far. Raises FileError.
  void Read(const std::filesystem::path& path, std::string& contents);
  // When the file at `path` just read into `contents` is one the run holds, puts in what the
  // run has left in it so far. `identity` is the one the reader told, or zero when it told
  // none (the Windows reader).
  // `read`, when given, is what the file was when read: a later write of it checks that it still
  // is.
  void TakeHeldContents(const std::filesystem::path& path, const core::FileIdentity& identity,
                        std::string& contents, const core::AsRead* read = nullptr);
  // Whether TakeHeldContents may put anything in for a file of `identity` (zero: not known).
  bool HoldsContentsOf(const core::FileIdentity& identity) const;

  // Writes the lines as the file's new contents through the writer, in the ANSI code page.
  // `before` is what the file held when the step read it, if the step read it. Returns what
  // the new file could not keep, one item a line. Raises FileError.
  Utf8String Write(const std::filesystem::path& path, const std::vector<AnsiString>& lines,
                   const std::string* before = nullptr);
  // `namesInTree`: the file's names (hard links) known to lie in the tree (see OutputFile).
  // With a `batch` (one of NewBatch), the file is put in place when the batch is committed
  // (see Commit), and what its rename could not keep is told then.
  Utf8String Write(const std::filesystem::path& path, const std::string& contents,
                   const std::string* before = nullptr,
                   const core::NamesInTree* namesInTree = nullptr,
                   core::ReplacementBatch* batch = nullptr,
                   const core::WalkedRead* walked = nullptr);
  // The same with the contents that `produce` writes, piece by piece: unless the run reports
  // its changes or holds the file, they are never held whole. `walked`, how a walk found the
  // file and it was read, tells a held file without asking the system, when the reader told its
  // identity, and is what the file must still be when it is replaced.
  Utf8String WriteWith(const std::filesystem::path& path, const core::ContentsProducer& produce,
                       const std::string* before, const core::NamesInTree* namesInTree,
                       core::ReplacementBatch* batch, const core::WalkedRead* walked = nullptr);
  Utf8String Write(const std::filesystem::path& path, const core::LineList& list,
                   const std::string* before = nullptr) {
    return Write(path, core::JoinLines(list), before);
  }

  // What must be on disk before any file of the tree changes, besides what the writer keeps:
  // the run's record.
  void PutOnDiskBeforeChanges(std::function<void()> putOnDisk) {
    putOnDisk_ = std::move(putOnDisk);
  }
  // A batch of replacements that puts on disk first what must be there before a file changes.
  std::unique_ptr<core::ReplacementBatch> NewBatch();
  // Commits a batch of NewBatch (see ReplacementBatch::Commit): a file written into it is
  // reported as changed once it is in place.
  void Commit(core::ReplacementBatch& batch,
              const std::function<void(std::size_t index, std::string notKept)>& placed);
  void SetBatchLimits(core::BatchLimits limits) { batchLimits_ = limits; }

  void Remove(const std::filesystem::path& path) { writer_.Remove(Tree(), path); }
  core::InterruptedRewrite FinishInterruptedRewrite(const std::filesystem::path& copy,
                                                    const core::NamesInTree& namesInTree = {}) {
    return writer_.FinishInterruptedRewrite(Tree(), copy, namesInTree);
  }

  // Reports the changes of the files held since Begin; called once the steps are over, also
  // after a failure.
  void Finish();

 private:
  struct HeldFile {
    core::FileIdentity identity;
    std::filesystem::path path;
    std::optional<std::string> original;  // nothing when the run created it
    std::string current;
    // What the file on disk must still be when the run writes it again: as read, or as the run
    // last wrote it.
    std::optional<core::ExpectedOriginal> onDisk;
  };

  void Open(const EnvirLayout& layout, core::FileCalls& calls,
            const std::vector<std::filesystem::path>& sharedFiles);
  HeldFile* HeldAt(const std::filesystem::path& path);
  std::filesystem::path RelativeOf(const std::filesystem::path& path) const;
  void Report(const std::filesystem::path& path, std::optional<std::string_view> before,
              std::string_view after);
  // Reports a change without its contents, which the observer does not want.
  void ReportChange(const std::filesystem::path& path, bool created);
  void BeforeChanges();

  EnvirWriter& writer_;
  FileChangeObserver* observer_;
  EnvirLayout layout_;
  std::optional<core::RootedTree> tree_;
  std::vector<HeldFile> held_;  // in the order Begin named them
  std::function<void()> putOnDisk_;
  // The reports of the files waiting in a batch, by their place in it.
  struct WaitingReport {
    std::filesystem::path path;
    bool created = false;
    bool withContents = false;  // as the observer wants them
    std::optional<std::string> before;
    std::string after;
  };
  std::vector<std::optional<WaitingReport>> waitingReports_;
  core::BatchLimits batchLimits_;
};

}  // namespace larkspan::core
