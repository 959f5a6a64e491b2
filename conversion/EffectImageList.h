// Rewriting EffectImageList.txt for the engine's image library formats: .WIL becomes .Wzl
// and .PAK becomes .Jpk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "RunOutputs.h"
#include "SharedState.h"

namespace larkspan::conversion {

// The entry with its library extension rewritten, or nothing when it keeps its extension.
std::optional<std::string> RewriteImageLibraryName(std::string_view entry);

// Rewrites EffectImageList.txt of state.EnvirDir in place, dropping comments and blank
// lines and trimming entries; does nothing when the file does not exist. Raises
// text::FileError when it cannot be read or written.
void ConvertEffectImageList(SharedState& state, RunOutputs& outputs);
void ConvertEffectImageList(SharedState& state);

}  // namespace larkspan::conversion
