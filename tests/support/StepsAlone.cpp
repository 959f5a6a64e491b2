/*
 * Lets a test run one conversion step on its own: each function builds a direct RunOutputs on the
 * state's EnvirDir with the native file calls and hands it to the step's overload, so that two
 * calls share nothing but the state.
 */
#include "support/StepsAlone.h"

namespace larkspan::core {
namespace fs = std::filesystem;

void ConvertDropEffects(RunResults& state, const fs::path& effectFile, const fs::path& bindingFile,
                        PluginKind kind) {
  RunOutputs outputs = RunOutputs::Direct(state.EnvirDir, NativeFileCalls());
  // The extra argument picks the step's own overload; without it this function would call itself.
  ConvertDropEffects(state, effectFile, bindingFile, kind, outputs);
}

void ConvertEffectImageList(RunResults& state) {
  RunOutputs outputs = RunOutputs::Direct(state.EnvirDir, NativeFileCalls());
  ConvertEffectImageList(state, outputs);
}

void RenumberTriggerLabels(RunResults& state, std::int32_t idOffset) {
  RunOutputs outputs = RunOutputs::Direct(state.EnvirDir, NativeFileCalls());
  RenumberTriggerLabels(state, idOffset, outputs);
}

bool RenumberScriptItems(RunResults& state, FrontEnd& host, std::int32_t idOffset,
                         const std::function<void()>& entriesAdded, ScriptProgress* progress) {
  RunOutputs outputs = RunOutputs::Direct(state.EnvirDir, NativeFileCalls());
  return RenumberScriptItems(state, host, idOffset, outputs, entriesAdded, progress);
}

}  // namespace larkspan::core
