/*
 * Settles two questions before the steps run: which folder is converted, and whether the drop
 * effects can be. ChooseEnvirDirectory may replace the path in `inputs`, so later code has to read
 * it from there afterwards. StepsThePluginFilesAllow turns missing plug-in files into the choice
 * of steps that RunSteps takes.
 */
#include "core/run/StartChecks.h"

#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"
#include "core/outputs/EnvirLayout.h"
#include "core/run/EnvirDir.h"
#include "core/run/RunFailure.h"

namespace larkspan::core::conversion_run {
namespace fs = std::filesystem;

Utf8String QuotedPath(const fs::path& path) {
  return "'"_utf8 + core::DisplayFromPath(path) + "'"_utf8;
}

bool ChooseEnvirDirectory(RunInputs& inputs, RunResult& result, RunResults& state, FrontEnd& host,
                          core::FileCalls& files) {
  const fs::path given = MakeEnvirDir(files, inputs.envirPath);
  // A folder that holds the files itself is taken at once, so a subfolder is neither searched for
  // nor offered.
  if (EnvirLayout::Of(given, files).HoldsEnvirFiles(files)) return true;
  const std::optional<fs::path> subfolder = EnvirSubfolderOf(given, files);
  // The host is asked only when there is a subfolder; declining leads to the same refusal as
  // having none.
  if (subfolder &&
      host.AnswerRunQuestion(RunQuestion::UseEnvirSubfolder,
                             Message(MessageId::UseEnvirSubfolderQuestion, {given, *subfolder}))) {
    inputs.envirPath = *subfolder;
    result.envirSubfolder = *subfolder;
    return true;
  }
  state.EnvirDir = given;
  result.outcome = RunOutcome::Refused;
  result.refusal = RunRefusal::NotEnvir;
  // The wording depends on whether a subfolder was found, so a host that declined it still sees it
  // named in the refusal.
  result.failures = {subfolder
                         ? Message(MessageId::NotAnEnvirDirectorySubfolder, {given, *subfolder})
                         : Message(MessageId::NotAnEnvirDirectory, {given})};
  result.error = RecordedText(result.failures, inputs.language);
  return false;
}

std::optional<StepsToRun> StepsThePluginFilesAllow(const RunInputs& inputs, bool changesTree,
                                                   FrontEnd& host, core::FileCalls& files,
                                                   RunResult& result) {
  // Both files are checked before anything is decided, so that the result lists each missing one,
  // effect file first.
  for (const fs::path& pluginFile : {inputs.effectFile, inputs.bindingFile}) {
    if (!core::IsExistingFile(files, pluginFile)) result.missingPluginFiles.push_back(pluginFile);
  }
  if (result.missingPluginFiles.empty()) return StepsToRun::All;
  // A preview shows the run without the step. The question names the file where it was
  // looked for, the working folder for a name alone.
  if (changesTree &&
      !host.AnswerRunQuestion(RunQuestion::SkipDropEffects,
                              Message(MessageId::SkipDropEffectsQuestion,
                                      {core::AbsolutePath(result.missingPluginFiles.front())}))) {
    // The missing files stay noted in `result` although no steps are chosen.
    return std::nullopt;
  }
  return StepsToRun::AllButDropEffects;
}

}  // namespace larkspan::core::conversion_run
