#include "ConversionRun.h"

#include <cstdio>
#include <exception>
#include <new>
#include <vector>

#include "ConvertLogTexts.h"
#include "DropEffects.h"
#include "EffectImageList.h"
#include "EnvirPaths.h"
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
std::string SyncWhatWasWritten(const fs::path& envirDir, const fs::path& logFolder) {
  try {
    text::SyncFileSystemOf(envirDir);
    text::SyncFileSystemOf(logFolder);
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return {};
}

// A fixed file that exists but is no regular file (a pipe, a device, a folder) could block
// the run or be replaced by a file: the run refuses it before it changes anything.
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
    text::FileKind kind = text::FileKindOf(file);
    if (kind != text::FileKind::Missing && kind != text::FileKind::Regular) {
      throw text::FileError("cannot convert file", fs::absolute(file), text::kNotRegularFile);
    }
  }
}

// Creates the log's folder and the log, empty, so that a run that cannot keep its log fails
// before it changes anything.
void CreateLog(const fs::path& logPath) {
  if (!text::IsExistingDirectory(logPath.parent_path())) {
    text::CreateDirectories(logPath.parent_path());
  }
  text::ReplaceFile(logPath, {});
}

// How far the steps came.
enum class StepsEnd { Finished, Stopped };

StepsEnd RunSteps(const RunInputs& inputs, SharedState& state, HostOperations& host,
                  bool& scriptStepReached) {
  if (host.StopRequested()) return StepsEnd::Stopped;
  if (text::IsExistingFile(inputs.effectFile) && text::IsExistingFile(inputs.bindingFile)) {
    host.SetStatus(kStatusDropEffects);
    ConvertDropEffects(state, fs::absolute(inputs.effectFile), fs::absolute(inputs.bindingFile),
                       inputs.pluginKind);
    if (host.StopRequested()) return StepsEnd::Stopped;
  }
  host.SetStatus(kStatusEffectImages);
  ConvertEffectImageList(state);
  if (host.StopRequested()) return StepsEnd::Stopped;
  host.SetStatus(kStatusTriggers);
  RenumberTriggerLabels(state, inputs.idOffset);
  if (host.StopRequested()) return StepsEnd::Stopped;
  host.SetStatus(kStatusScripts);
  scriptStepReached = true;
  return RenumberScriptItems(state, host, inputs.idOffset) ? StepsEnd::Finished : StepsEnd::Stopped;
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
    host.ShowInformation(kMissingEnvirText, kMissingEnvirCaption);
    result.outcome = RunOutcome::Stopped;
    return result;
  }
  state.EnvirDir = MakeEnvirDir(inputs.envirPath);
  state.FileNotices.clear();

  try {
    CheckFixedFiles(inputs, state.EnvirDir);
    CreateLog(logPath);
  } catch (const std::exception& failure) {
    result.outcome = RunOutcome::Failed;
    result.error = failure.what();
    return result;
  }

  std::string failures;
  bool scriptStepReached = false;
  StepsEnd end = StepsEnd::Finished;
  try {
    end = RunSteps(inputs, state, host, scriptStepReached);
  } catch (const std::bad_alloc&) {
    failures = "out of memory";
  } catch (const std::exception& failure) {
    failures = failure.what();
  }
  // The log holds what this run did, also when it failed or was stopped.
  std::vector<std::string> log = state.FileNotices;
  if (scriptStepReached) log.insert(log.end(), state.ConvertLog.begin(), state.ConvertLog.end());
  if (end == StepsEnd::Stopped && !scriptStepReached) {
    log.push_back(LogLabels().stopped + "stopped before the script step");
  }
  try {
    text::WriteLineFile(logPath, log);
    result.logPath = logPath;
    host.OpenDocument(logPath);
  } catch (const std::exception& failure) {
    AppendFailure(failures, failure.what());
  }
  AppendFailure(failures, SyncWhatWasWritten(state.EnvirDir, logPath.parent_path()));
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
