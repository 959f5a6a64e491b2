// The record of a run that an Envir directory keeps in its .larkspan folder: what the run was
// asked to do, which steps and files it finished with the log entries of those files, and how
// it ended. Lines are appended as the run goes, each written whole before the change it
// describes goes on, so that a killed run leaves it readable up to its last whole line.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/AppendingFile.h"
#include "core/files/RootedTree.h"
#include "core/outputs/RunResults.h"

namespace larkspan::core {

// The folder of the record and of the lock, in the Envir directory.
inline constexpr const char* kRecordFolderName = ".larkspan";
inline constexpr const char* kRecordFileName = "run-record";
inline constexpr const char* kLockFileName = "lock";

// The record's folder in the Envir directory of `tree`, created when missing. It must be a
// real folder, and its record and lock files of their own (no link, no second name), so that
// neither is written through to another file: otherwise raises FileError.
std::filesystem::path PrepareRecordFolder(const core::RootedTree& tree,
                                          const std::filesystem::path& envirDir);

enum class RecordedStep { DropEffects, EffectImages, Triggers, Scripts };

// What a run was asked to do, written once when it starts.
struct RunRecordHeader {
  std::string toolVersion;
  std::int32_t idOffset = 0;
  PluginKind pluginKind = PluginKind::Other;
  std::filesystem::path effectFile;
  std::filesystem::path bindingFile;
  std::string started;                 // local time, "yyyy-MM-dd HH:mm:ss"
  std::filesystem::path backupFolder;  // where the originals are kept, when they are
  // The Envir directory the record was written in: a record copied into another tree tells so.
  std::optional<platform::FileIdentity> envirIdentity;
  // The digests of the plug-in files' contents, empty for one that was missing.
  std::string effectDigest;
  std::string bindingDigest;
};

// How far a step came. A step begun and not done may have written its file: `digestBefore`,
// when set, is the digest of that file's contents before the step wrote it, and `digestAfter`,
// when set, the digest of what the step was about to write in it.
struct RecordedStepState {
  bool done = false;
  std::optional<std::string> digestBefore;
  std::optional<std::string> digestAfter;
  std::vector<AnsiString> notices;  // its log entries
};

// A script of the script step. One whose `digestBefore` is set was being written when the
// record ended: it was written if its contents no longer have that digest, and `entries` are
// then its log entries as they were before the write. `digestLeft` is the digest of what the
// run left in it: its new contents, or, for one it did not write, what it read.
struct RecordedScript {
  bool manualFix = false;
  std::vector<AnsiString> entries;
  std::optional<std::string> digestBefore;
  std::optional<std::string> digestLeft;
};

enum class RecordedOutcome { Unfinished, Complete, Interrupted, Failed };

struct RunRecordContents {
  RunRecordHeader header;
  RecordedOutcome outcome = RecordedOutcome::Unfinished;
  Utf8String failure;  // when it failed
  std::map<RecordedStep, RecordedStepState> steps;
  // The entries the script step's walk made, once the walk was done.
  std::optional<std::vector<AnsiString>> walkEntries;
  // By the exact text of the script's path; the latest line of a script stands.
  std::map<ExactPathText, RecordedScript> scripts;
  // The bytes of the record's whole lines: a line that a kill cut short follows them.
  std::uint64_t wholeBytes = 0;
  // Written by a version that kept hashes, not digests: a file it was writing when it ended
  // cannot be told written or not.
  bool olderFormat = false;
  // Written by a version whose record kept no digest of what the run wrote: nothing in it can
  // prove that a file it calls finished still is.
  bool withoutWrittenDigests = false;
  // The steps the run left out (the light-pillar step without its plug-in files), less those
  // a later run added.
  std::set<RecordedStep> skipped;
  // Where the latest run that added a left-out step began: the record as it was before that
  // run is its first `recordBeforeAdded` bytes.
  std::optional<std::uint64_t> recordBeforeAdded;
  // Where that run kept its originals, when it did.
  std::filesystem::path addedBackupFolder;
  // The digests of what the steps before the script step left in their files, by the exact
  // text of each file's path below the Envir directory; the latest line of a file stands.
  std::map<ExactPathText, std::string> filesLeft;
  // The digest of the trigger file's contents as the run that converted it left them, when its
  // record says.
  std::optional<std::string> triggerFileLeft;
};

// The digest that the record keeps of a file's contents (SHA-256, as the backup's manifest).
std::string ContentsDigest(std::string_view contents);

// The record at `path`. Nothing when there is none, or when a kill cut even its first lines
// short (the run changed nothing then). Raises FileError when it cannot be read or is
// no run record. The record is one of the Envir directory `tree`, read only where its folder
// lies in the tree.
std::optional<RunRecordContents> ReadRunRecord(const core::RootedTree& tree,
                                               const std::filesystem::path& path);

// The largest record read. A run writes a few lines of well under a kilobyte for each script,
// and an Envir directory holds some ten thousand scripts at most: a record near this size is no
// record of a run, and is not read into memory.
inline constexpr std::uint64_t kMaxRecordBytes = 256 * 1024 * 1024;

// The bytes of the record at `path`, a file of `tree`. Raises FileError, also for one larger
// than kMaxRecordBytes, which is refused as no run record before it is read.
std::string ReadRecordBytes(const core::RootedTree& tree, const std::filesystem::path& path);

// Appends the lines of one run to its record. Each call raises FileError when the line
// cannot be written; after that the record takes no more lines.
class RunRecordWriter {
 public:
  // Replaces whatever record was at `path` with one that holds `header`, in one step.
  // The record is one of the Envir directory `tree`, which must outlive the writer.
  static RunRecordWriter Start(const core::RootedTree& tree, const std::filesystem::path& path,
                               const RunRecordHeader& header);
  // Writes on after the whole lines of `earlier`, for a run that finishes it.
  static RunRecordWriter Continue(const core::RootedTree& tree, const std::filesystem::path& path,
                                  const RunRecordContents& earlier, std::string_view resumed);
  // Writes on after the record of a complete run, for a run that adds the steps that run left
  // out; `backupFolder`, when not empty, is where this run keeps its originals.
  static RunRecordWriter Add(const core::RootedTree& tree, const std::filesystem::path& path,
                             const RunRecordContents& earlier, std::string_view started,
                             const std::filesystem::path& backupFolder);

  // The step was left out of the run.
  void StepSkipped(RecordedStep step);
  // `digestAfter` is written only with `digestBefore`.
  void StepBegun(RecordedStep step, std::optional<std::string> digestBefore = std::nullopt,
                 std::optional<std::string> digestAfter = std::nullopt);
  void StepDone(RecordedStep step, const std::vector<AnsiString>& notices);
  void Walked(const std::vector<AnsiString>& entries);
  // A script's lines are written by PutOnDisk at the latest, which is called before the batch
  // of replacements they belong to changes anything.
  void ScriptWriting(const std::filesystem::path& script, const std::string& digestBefore,
                     const std::string& digestAfter, bool manualFix,
                     const std::vector<AnsiString>& entries);
  void ScriptDone(const std::filesystem::path& script, bool manualFix,
                  const std::string& digestLeft, const std::vector<AnsiString>& entries);
  // What a fixed file holds once its step has written it, by its path below the Envir
  // directory.
  void FileLeft(const std::filesystem::path& relative, const std::string& digest);
  // What the trigger file holds once the run has written it, before its outcome.
  void TriggerFileLeft(const std::string& digest);
  void Ended(RecordedOutcome outcome, Utf8View failure = {});
  // Puts the lines written so far on disk, before the changes they describe. Raises FileError.
  void PutOnDisk();

  bool broken() const { return broken_; }

 private:
  explicit RunRecordWriter(core::AppendingFile file) : file_(std::move(file)) {}
  // A script's lines, many a batch, wait to be written together before the batch changes
  // anything (PutOnDisk); every other line is written at once, after them.
  enum class When { Now, BeforeChanges };
  void Write(const std::vector<std::string>& fields, When when = When::Now);
  void WriteWaiting();

  core::AppendingFile file_;
  std::string waiting_;
  bool broken_ = false;
  // Why the record broke: raised again before any later change.
  std::exception_ptr brokenBy_;
};

// The name the record gives a step ("drop-effects", "effect-images", "triggers", "scripts").
std::string_view RecordedStepName(RecordedStep step);

// The exact text under which the record knows a script.
ExactPathText RecordedPathText(const std::filesystem::path& script);

}  // namespace larkspan::core
