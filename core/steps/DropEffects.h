// Converting a light-pillar plug-in's effect definitions and item bindings into the
// engine's DropEffectList.txt and DropItemEffectList.txt.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/outputs/RunOutputs.h"
#include "core/outputs/RunResults.h"

namespace larkspan::core {

// One accepted line of the plug-in's effect file.
struct TPluginEffect {
  AnsiString Name;                     // the name's first 20 bytes, cut at a character boundary
  std::array<std::int32_t, 7> Values;  // fields 2 to 8, -1 where missing or not a number
};

// The first effect ID; IDs do not depend on the ID offset.
inline constexpr std::int32_t kFirstDropEffectId = 10000;

// The fields of a plug-in line: name first, then the seven numbers (field 1 of a binding
// line is the item name and field 2 the effect name). Empty when the line is skipped.
struct PluginLine {
  AnsiString first;
  AnsiString second;  // the second field's text
  std::array<std::int32_t, 7> values;
};
bool ParsePluginLine(AnsiView line, PluginLine& parsed);

TDropEffect MakeDropEffect(const TPluginEffect& plugin, std::int32_t id, PluginKind kind);

// Reads both plug-in files completely, rebuilds state.DropEffects and
// state.DropItemBindings, then writes both output files. Raises FileError when a file
// cannot be read or written; nothing is written when an input cannot be read.
void ConvertDropEffects(RunResults& state, const std::filesystem::path& effectFile,
                        const std::filesystem::path& bindingFile, PluginKind kind,
                        RunOutputs& outputs);

void SaveDropEffectList(RunResults& state, RunOutputs& outputs);
void SaveDropItemEffectList(RunResults& state, RunOutputs& outputs);

}  // namespace larkspan::core
