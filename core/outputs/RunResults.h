// The state that the conversion steps share, owned by the front end for its whole life and
// carried over from one run to the next.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/encoding/TextKinds.h"

namespace larkspan::core {

// Which plug-in wrote the effect definition file: the order of its numbers differs.
enum class PluginKind { Other, Esp };

struct TDropEffect {
  std::int32_t Id = 0;
  std::int32_t WilIndex = 0;
  std::int32_t ImageIndex = 0;
  std::int32_t ImageCount = 0;
  std::int32_t PlaySpeed = 0;
  std::int32_t OffsetX = 0;
  std::int32_t OffsetY = 0;
  std::int32_t RepairMode = 0;
  std::int32_t NormalDraw = 0;
  std::int32_t TopLayer = 0;
  AnsiString Note;  // at most 200 bytes
};

struct DropEffectEntry {
  AnsiString name;  // the full effect name
  TDropEffect effect;
};

struct DropItemBinding {
  AnsiString itemName;
  std::int32_t effectId = 0;
};

struct RunResults {
  // The Envir directory of the latest run, absolute, ending with a separator; empty before
  // the first run.
  std::filesystem::path EnvirDir;
  std::vector<DropEffectEntry> DropEffects;
  std::vector<DropItemBinding> DropItemBindings;
  std::vector<AnsiString> EffectImages;
  // Native path strings: a std::filesystem::path also holds each of its components, which
  // would make this list the largest thing in memory on tens of thousands of scripts.
  std::vector<std::filesystem::path::string_type> ScriptFiles;
  std::vector<AnsiString> ConvertLog;
  // What the latest script step did: the scripts it wrote (or, in a preview, would write), and
  // those it listed for a manual fix.
  std::size_t ConvertedScripts = 0;
  std::size_t ManualFixScripts = 0;
  // Entries of the latest run's log about the files of the steps before the script step:
  // what a rewritten file could not keep.
  std::vector<AnsiString> FileNotices;
};

}  // namespace larkspan::core
