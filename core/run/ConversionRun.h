// The conversion run: what the start button does.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/encoding/TextKinds.h"
#include "core/files/ReplacementBatch.h"
#include "core/messages/Message.h"
#include "core/messages/MessageTexts.h"
#include "core/outputs/EnvirWriter.h"
#include "core/outputs/FrontEnd.h"
#include "core/outputs/RunOutputs.h"
#include "core/outputs/RunResults.h"

namespace larkspan::core {

// Where a run keeps the originals of the files it changes (a preview keeps none).
// Folder: that very folder. BesideEnvir: a new `<Envir>-备份-<time>` beside the Envir
// directory; InFolder: one of that name in `folder`. A run that finishes an unfinished one goes
// on with that run's backup for either of the two.
struct BackupRequest {
  enum class Kind { None, BesideEnvir, Folder, InFolder };
  Kind kind = Kind::None;
  std::filesystem::path folder;  // for Folder and InFolder
};

struct RunInputs {
  std::filesystem::path envirPath;
  std::filesystem::path effectFile;
  std::filesystem::path bindingFile;
  PluginKind pluginKind = PluginKind::Other;
  std::int32_t idOffset = 10000;
  // The language in which the record keeps a failure (and RunResult::error gives it).
  MessageLanguage language = MessageLanguage::English;
  // Written into the run's record, and into the lock so that a refused run can name it.
  std::string toolVersion;
  std::string programName;
  BackupRequest backup;
  // Only a resume of the unfinished run is asked for: without one, nothing starts.
  bool resumeOnly = false;
  // How many scripts are put in place together (see ReplacementBatch).
  core::BatchLimits scriptBatch;
};

// Stopped: the Envir directory is missing. Refused: the Envir directory's record or lock
// keeps the run from starting (see RunRefusal), and nothing was changed. Interrupted: the host
// asked the run to stop, and it ended after the file in hand.
enum class RunOutcome { Declined, Stopped, Refused, Failed, Interrupted, Complete };

enum class RunRefusal {
  None,
  ConvertedAlready,  // converted completely before
  Unfinished,        // a run did not finish, and the host did not resume it
  OtherSettings,     // a resume with another offset or layout than the unfinished run's
  Locked,            // another run holds the Envir directory
  NotEnvir,          // the folder holds none of an Envir directory's files
  NotAsRecorded,     // a resume whose record the tree does not bear out, or another tree's
  NothingToResume,   // a resume asked for where no run is unfinished
};

struct RunResult {
  RunOutcome outcome = RunOutcome::Declined;
  std::optional<std::filesystem::path> logPath;  // set when the log was written
  // The plug-in files that were missing, so that the light-pillar step was skipped.
  std::vector<std::filesystem::path> missingPluginFiles;
  bool dropEffectsSkipped = false;
  // The tree was converted before without the light-pillar step, and this run did only that:
  // when that conversion started, as its record says, and its offset.
  bool dropEffectsOnly = false;
  Utf8String convertedBefore;
  std::int32_t convertedBeforeOffset = 0;
  // The Envir subfolder of the folder given, when the host chose to convert it instead.
  std::optional<std::filesystem::path> envirSubfolder;
  // Where the originals of the changed files were kept, when they were.
  std::optional<std::filesystem::path> backupFolder;
  // The fixed files of the steps that finished, in the order written: what a failure after
  // them leaves changed, beside the scripts converted once the script step began.
  std::vector<std::filesystem::path> written;
  bool scriptStepBegun = false;
  // How many of `written` are the light-pillar step's two list files.
  std::size_t dropEffectFiles = 0;
  // What failed, or the reason of a refusal, for the front end to word; more than one when
  // finishing the run failed too.
  std::vector<Message> failures;
  Utf8String error;  // the same in the run's language, as the record keeps it
  RunRefusal refusal = RunRefusal::None;
  bool resumed = false;  // the run finished an earlier one
};

// Texts the run shows.
inline constexpr Utf8View kConfirmText = "转换前请确认是否备份好脚本？"_utf8;
// Followed by the backup folder, quoted, and kBackupConfirmTextEnd: the confirmation of a run
// that keeps a backup.
inline constexpr Utf8View kBackupConfirmText = "转换前将把要改变的文件备份到 "_utf8;
inline constexpr Utf8View kBackupConfirmTextEnd = "\n开始转换吗？"_utf8;
inline constexpr Utf8View kConfirmCaption = "确认信息"_utf8;
// Followed by the path looked for, quoted, so that a stray space can be seen.
inline constexpr Utf8View kMissingEnvirText = "版本Envir目录不存在！"_utf8;
inline constexpr Utf8View kMissingEnvirCaption = "提示信息"_utf8;
inline constexpr Utf8View kStatusIdle = "空闲中"_utf8;
inline constexpr Utf8View kStatusDropEffects = "正在转换光柱特效"_utf8;
inline constexpr Utf8View kStatusEffectImages = "正在转换WIL资源列表"_utf8;
inline constexpr Utf8View kStatusTriggers = "正在转换QF触发"_utf8;
inline constexpr Utf8View kStatusScripts = "正在转换ITEMSHOW/SOCKETABLEITEM脚本命令"_utf8;
inline constexpr Utf8View kStatusDone = "完成"_utf8;
// Followed by the missing plug-in file's name, quoted, and "）".
inline constexpr Utf8View kStatusDropEffectsSkipped = "完成（未转换光柱特效：找不到 "_utf8;
inline constexpr Utf8View kStatusDropEffectsOnly = "完成（只转换了光柱特效）"_utf8;
// The first entry of a preview's log, after the notice label.
inline constexpr AnsiView kPreviewLogText =
    "preview: the steps ran as a real run would, and nothing in the Envir directory was "
    "created, replaced or removed"_ansi;
// The first entry of the log of a run that added a converted tree's left-out light-pillar step
// alone, after the notice label.
inline constexpr AnsiView kDropEffectsOnlyLogText =
    "light-pillar step only: the Envir directory was converted before without it, and no "
    "index or label was raised again"_ansi;

using Clock = std::function<std::time_t()>;

// Performs one run for the front end behind `host`: confirms it, checks the Envir
// directory and that every fixed file that exists is a regular file, takes the Envir
// directory's lock, reads its record of the latest run (and asks the host about a completed
// or unfinished one), creates the conversion log and the record, runs the conversion steps in
// order and writes the log. Nothing is changed when the log
// cannot be created. A failure ends the run and comes back in the result; files written before
// it stay written. Between files the run asks the host whether to stop.
// The steps' outputs go through `writer` (a preview asks no confirmation), and each file the
// run changes is reported to `changes` (which may be null) by the end of the run, also when it
// fails. Every file access is made through `files`, which tests replace to make any call fail
// or to change the tree between two calls.
RunResult PerformConversionRun(
    const RunInputs& inputs, RunResults& state, FrontEnd& host, EnvirWriter& writer,
    FileChangeObserver* changes, core::FileCalls& files,
    const Clock& clock = [] { return std::time(nullptr); });

}  // namespace larkspan::core
