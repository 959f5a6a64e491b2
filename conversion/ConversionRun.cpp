#include "ConversionRun.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "ConvertLogTexts.h"
#include "DropEffects.h"
#include "EffectImageList.h"
#include "EnvirPaths.h"
#include "RunLog.h"
#include "ScriptItems.h"
#include "TriggerLabels.h"
#include "text/FileSystem.h"
#include "text/LineFile.h"
#include "text/PathText.h"

namespace larkspan::conversion {
namespace fs = std::filesystem;

fs::path MakeLogPath(const std::tm& localTime) {
  char name[64];
  std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d.log", localTime.tm_year + 1900,
                localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                localTime.tm_sec);
  return fs::absolute(kLogFolderName) / name;
}

namespace {

// Two for a UNC path ("\\server\share").
std::size_t LeadingSeparators(const fs::path& path) {
  const fs::path::string_type& native = path.native();
  std::size_t count = 0;
  while (count < native.size() && native[count] == fs::path::preferred_separator) ++count;
  return count;
}

}  // namespace

fs::path MakeEnvirDir(const fs::path& envirPath) {
  // Made absolute and normalised by its spelling, as the system's own path expansion does:
  // "../Envir" is logged as the folder it names, without "..", and however the folder was
  // typed (forward slashes on Windows, a trailing separator or none, relative, UNC) EnvirDir
  // is spelled one way. Where a link stands before a "..", the spelling names another folder
  // than the system finds; the path then stays as given, so that the folder checked is the
  // folder converted. A folder that does not exist is only shown, normalised. The system's
  // own expansion stands where the library's normal form would change the root (MinGW's turns
  // the "\\server" of a UNC path into "\server").
  fs::path given = text::AbsolutePath(envirPath).make_preferred();
  fs::path dir = given.lexically_normal();
  std::error_code error;
  if (LeadingSeparators(dir) != LeadingSeparators(given) ||
      (fs::exists(given, error) && !fs::equivalent(given, dir, error))) {
    dir = given;
  }
  if (!dir.native().empty() && dir.native().back() != fs::path::preferred_separator) {
    dir += fs::path::preferred_separator;
  }
  return dir;
}

namespace {

// Puts the files the run wrote on disk before it reports its end; the failure's message, or
// nothing.
std::string SyncWhatWasWritten(const fs::path& envirDir, const fs::path& logFolder,
                               MessageLanguage language) {
  try {
    text::SyncFileSystemOf(envirDir);
    text::SyncFileSystemOf(logFolder);
  } catch (const std::exception& failure) {
    return MessageOf(failure, language);
  }
  return {};
}

// A fixed file that exists but is no regular file (a pipe, a device, a folder, a link that
// leads nowhere) could block the run or be replaced by a file: the run refuses it before it
// changes anything.
void CheckFixedFiles(const RunInputs& inputs, const fs::path& envirDir) {
  const fs::path fixedFiles[] = {
      inputs.effectFile,
      inputs.bindingFile,
      ResolveEnvirPath(envirDir, {"EffectImageList.txt"}),
      ResolveEnvirPath(envirDir, {"Market_Def", "QFunction-0.txt"}),
      ResolveEnvirPath(envirDir, {"DropEffectList.txt"}),
      ResolveEnvirPath(envirDir, {"DropItemEffectList.txt"}),
  };
  for (const fs::path& file : fixedFiles) {
    // A link that leads nowhere, or round in a loop, is a name that exists but is no file.
    std::error_code linkError;
    if (fs::is_symlink(fs::symlink_status(file, linkError))) {
      std::error_code targetError;
      fs::file_status target = fs::status(file, targetError);
      if (targetError || !fs::exists(target)) {
        throw text::FileError("cannot convert file", fs::absolute(file),
                              targetError && !text::IsMissing(targetError)
                                  ? text::MessageOf(targetError)
                                  : std::string("the link leads to no file"));
      }
    }
    text::FileKind kind = text::FileKindOf(file);
    if (kind != text::FileKind::Missing && kind != text::FileKind::Regular) {
      throw text::FileError("cannot convert file", fs::absolute(file), text::kNotRegularFile);
    }
  }
}

// How far the steps came.
enum class StepsEnd { Finished, Stopped };

// Records a fixed file of a finished step as written, when the step found it.
void NoteWritten(RunResult& result, const fs::path& file) {
  if (text::IsExistingFile(file)) result.written.push_back(file);
}

StepsEnd RunSteps(const RunInputs& inputs, SharedState& state, HostOperations& host,
                  RunResult& result, const std::function<void()>& entriesAdded) {
  if (host.StopRequested()) return StepsEnd::Stopped;
  for (const fs::path& pluginFile : {inputs.effectFile, inputs.bindingFile}) {
    if (!text::IsExistingFile(pluginFile)) result.missingPluginFiles.push_back(pluginFile);
  }
  if (result.missingPluginFiles.empty()) {
    host.SetStatus(kStatusDropEffects);
    const fs::path effectList = ResolveEnvirPath(state.EnvirDir, {"DropEffectList.txt"});
    const fs::path bindingList = ResolveEnvirPath(state.EnvirDir, {"DropItemEffectList.txt"});
    try {
      ConvertDropEffects(state, fs::absolute(inputs.effectFile), fs::absolute(inputs.bindingFile),
                         inputs.pluginKind);
    } catch (const text::FileError& failure) {
      // The effect list is written first: a failure at the binding list comes after it.
      if (failure.path() == bindingList) NoteWritten(result, effectList);
      throw;
    }
    NoteWritten(result, effectList);
    NoteWritten(result, bindingList);
    if (host.StopRequested()) return StepsEnd::Stopped;
  }
  host.SetStatus(kStatusEffectImages);
  const fs::path imageList = ResolveEnvirPath(state.EnvirDir, {"EffectImageList.txt"});
  const bool imageListFound = text::IsExistingFile(imageList);
  ConvertEffectImageList(state);
  if (imageListFound) NoteWritten(result, imageList);
  if (host.StopRequested()) return StepsEnd::Stopped;
  host.SetStatus(kStatusTriggers);
  const fs::path triggers = ResolveEnvirPath(state.EnvirDir, {"Market_Def", "QFunction-0.txt"});
  const bool triggersFound = text::IsExistingFile(triggers);
  RenumberTriggerLabels(state, inputs.idOffset);
  if (triggersFound) NoteWritten(result, triggers);
  if (host.StopRequested()) return StepsEnd::Stopped;
  host.SetStatus(kStatusScripts);
  result.scriptStepBegun = true;
  return RenumberScriptItems(state, host, inputs.idOffset, entriesAdded) ? StepsEnd::Finished
                                                                         : StepsEnd::Stopped;
}

void AppendFailure(std::string& failures, const std::string& failure) {
  if (failure.empty()) return;
  failures += (failures.empty() ? "" : "\n") + failure;
}

}  // namespace

RunResult PerformConversionRun(const RunInputs& inputs, SharedState& state, HostOperations& host,
                               const Clock& clock) {
  RunResult result;
  if (!host.AskYesNo(kConfirmText, kConfirmCaption)) return result;

  std::time_t now = clock();
  fs::path logPath = MakeLogPath(*std::localtime(&now));

  if (inputs.envirPath.empty() || !text::IsExistingDirectory(inputs.envirPath)) {
    host.ShowInformation(
        std::string(kMissingEnvirText) + "\n'" + text::DisplayFromPath(inputs.envirPath) + "'",
        kMissingEnvirCaption);
    result.outcome = RunOutcome::Stopped;
    return result;
  }
  state.EnvirDir = MakeEnvirDir(inputs.envirPath);
  state.FileNotices.clear();

  // The log exists before the first change: a run that cannot keep its log changes nothing.
  std::optional<RunLog> log;
  try {
    CheckFixedFiles(inputs, state.EnvirDir);
    log.emplace(logPath);
    if (FinishLeftoversBesideFixedFiles(state)) {
      std::size_t none = 0;
      log->WriteNew(state.FileNotices, none);
      throw std::runtime_error(
          "an interrupted run had left a file half rewritten; it is whole again (see the log " +
          text::DisplayFromPath(logPath) +
          "), but that run had already changed this Envir directory: nothing was converted");
    }
  } catch (const std::exception& failure) {
    result.outcome = RunOutcome::Failed;
    result.error = MessageOf(failure, inputs.language);
    return result;
  }

  // The log holds what this run did, also when it failed or was stopped: the notices of the
  // fixed files, then the script step's entries, written as they come.
  std::size_t noticesWritten = 0;
  std::size_t entriesWritten = 0;
  bool logFailed = false;
  auto writeNewEntries = [&] {
    try {
      log->WriteNew(state.FileNotices, noticesWritten);
      log->WriteNew(state.ConvertLog, entriesWritten);
    } catch (...) {
      logFailed = true;
      throw;
    }
  };
  std::string failures;
  StepsEnd end = StepsEnd::Finished;
  try {
    end = RunSteps(inputs, state, host, result, writeNewEntries);
  } catch (const std::bad_alloc&) {
    failures = Translated("out of memory", inputs.language);
  } catch (const std::exception& failure) {
    failures = MessageOf(failure, inputs.language);
  }
  const bool scriptStepReached = result.scriptStepBegun;
  if (!logFailed) {
    try {
      log->WriteNew(state.FileNotices, noticesWritten);
      if (scriptStepReached) log->WriteNew(state.ConvertLog, entriesWritten);
      if (end == StepsEnd::Stopped && !scriptStepReached) {
        std::size_t none = 0;
        log->WriteNew({LogLabels().stopped + "stopped before the script step"}, none);
      }
      result.logPath = logPath;
      host.OpenDocument(logPath);
    } catch (const std::exception& failure) {
      AppendFailure(failures, MessageOf(failure, inputs.language));
    }
  }
  AppendFailure(failures,
                SyncWhatWasWritten(state.EnvirDir, logPath.parent_path(), inputs.language));
  if (!failures.empty()) {
    result.outcome = RunOutcome::Failed;
    result.error = failures;
    return result;
  }
  if (end == StepsEnd::Stopped) {
    result.outcome = RunOutcome::Interrupted;
    return result;
  }

  host.SetProgress(0, 100);
  host.SetStatus(kStatusDone);
  result.outcome = RunOutcome::Complete;
  return result;
}

}  // namespace larkspan::conversion
