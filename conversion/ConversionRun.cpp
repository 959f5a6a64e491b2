#include "ConversionRun.h"

#include <cstdio>
#include <exception>

#include "DropEffects.h"
#include "EffectImageList.h"
#include "ScriptItems.h"
#include "TriggerLabels.h"
#include "text/FileSystem.h"
#include "text/LineFile.h"

namespace larkspan::conversion {
namespace fs = std::filesystem;

fs::path MakeLogPath(const std::tm& localTime) {
  char name[64];
  std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d.log", localTime.tm_year + 1900,
                localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                localTime.tm_sec);
  return fs::absolute(kLogFolderName) / name;
}

fs::path MakeEnvirDir(const fs::path& envirPath) {
  // Made absolute and normalised by its spelling, as the system's own path expansion does:
  // "../Envir" is logged as the folder it names, without "..". Where a link stands before a
  // "..", the spelling names another folder than the system finds; the path then stays as
  // given, so that the folder checked is the folder converted.
  fs::path given = fs::absolute(envirPath);
  fs::path dir = given.lexically_normal();
  std::error_code differs;
  if (!fs::equivalent(given, dir, differs)) dir = given;
  if (!dir.native().empty() && dir.native().back() != fs::path::preferred_separator) {
    dir += fs::path::preferred_separator;
  }
  return dir;
}

namespace {

// Puts the files the run wrote on disk before it reports its end; the failure's message, or
// nothing.
std::string SyncWhatWasWritten(const fs::path& envirDir, const fs::path& logFolder) {
  try {
    text::SyncFileSystemOf(envirDir);
    text::SyncFileSystemOf(logFolder);
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return {};
}

}  // namespace

RunResult PerformConversionRun(const RunInputs& inputs, SharedState& state, HostOperations& host,
                               const Clock& clock) {
  RunResult result;
  if (!host.AskYesNo(kConfirmText, kConfirmCaption)) return result;

  std::time_t now = clock();
  fs::path logPath = MakeLogPath(*std::localtime(&now));

  if (inputs.envirPath.empty() || !text::IsExistingDirectory(inputs.envirPath)) {
    host.ShowInformation(kMissingEnvirText, kMissingEnvirCaption);
    result.outcome = RunOutcome::Stopped;
    return result;
  }
  state.EnvirDir = MakeEnvirDir(inputs.envirPath);

  try {
    if (text::IsExistingFile(inputs.effectFile) && text::IsExistingFile(inputs.bindingFile)) {
      host.SetStatus(kStatusDropEffects);
      ConvertDropEffects(state, fs::absolute(inputs.effectFile), fs::absolute(inputs.bindingFile),
                         inputs.pluginKind);
    }
    host.SetStatus(kStatusEffectImages);
    ConvertEffectImageList(state);
    host.SetStatus(kStatusTriggers);
    RenumberTriggerLabels(state, inputs.idOffset);
  } catch (const std::exception& failure) {
    result.outcome = RunOutcome::Failed;
    result.error = failure.what();
    SyncWhatWasWritten(state.EnvirDir, logPath.parent_path());
    return result;
  }

  host.SetStatus(kStatusScripts);
  std::string scriptFailure;
  try {
    RenumberScriptItems(state, host, inputs.idOffset);
  } catch (const std::exception& failure) {
    scriptFailure = failure.what();
  }
  // The log is written whenever the script step was reached, also when it failed.
  try {
    text::WriteLineFile(logPath, state.ConvertLog);
    result.logPath = logPath;
    host.OpenDocument(logPath);
  } catch (const std::exception& failure) {
    scriptFailure += (scriptFailure.empty() ? "" : "\n") + std::string(failure.what());
  }
  if (std::string syncFailure = SyncWhatWasWritten(state.EnvirDir, logPath.parent_path());
      !syncFailure.empty()) {
    scriptFailure += (scriptFailure.empty() ? "" : "\n") + syncFailure;
  }
  if (!scriptFailure.empty()) {
    result.outcome = RunOutcome::Failed;
    result.error = scriptFailure;
    return result;
  }

  host.SetProgress(0, 100);
  host.SetStatus(kStatusDone);
  result.outcome = RunOutcome::Complete;
  return result;
}

}  // namespace larkspan::conversion
