// Rewriting EffectImageList.txt for the engine's image library formats: .WIL becomes .Wzl
// and .PAK becomes .Jpk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/outputs/RunOutputs.h"
#include "core/outputs/RunResults.h"

namespace larkspan::core {

// The entry with its library extension rewritten, or nothing when it keeps its extension.
std::optional<AnsiString> RewriteImageLibraryName(AnsiView entry);

// Rewrites EffectImageList.txt of state.EnvirDir in place, dropping comments and blank
// lines and trimming entries; does nothing when the file does not exist. Raises
// FileError when it cannot be read or written.
void ConvertEffectImageList(RunResults& state, RunOutputs& outputs);

}  // namespace larkspan::core
