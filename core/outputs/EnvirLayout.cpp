/*
 * Matches fixed names against the entries actually on disk, one folder level at a time, and
 * gathers the resulting paths in an EnvirLayout. HoldsEnvirFiles tests those paths, and
 * EnvirSubfolderOf builds a layout for a candidate subfolder to decide whether it can be offered.
 * The disk is reached through the caller's FileCalls.
 */
#include "core/outputs/EnvirLayout.h"

#include "core/encoding/AsciiCase.h"
#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

fs::path ResolveName(core::FileCalls& calls, const fs::path& folder, std::string_view name) {
  fs::path exact = folder / fs::path(name);
  // The folder is listed only when the exact spelling is missing, so a name found as spelled does
  // not depend on the folder being listable.
  if (core::OwnFileKindOf(calls, exact) != core::FileKind::Missing) return exact;
  for (const core::DirectoryEntry& entry : core::ListDirectory(calls, folder)) {
    if (core::EqualsIgnoringAsciiCase(core::ExactTextFromPath(entry.name).bytes(), name))
      return folder / entry.name;
  }
  return exact;
}

}  // namespace

fs::path ResolveEnvirPath(const fs::path& envirDir, std::initializer_list<std::string_view> names,
                          core::FileCalls& calls) {
  fs::path resolved = envirDir;
  for (std::string_view name : names) resolved = ResolveName(calls, resolved, name);
  return resolved;
}

EnvirLayout EnvirLayout::Of(const fs::path& envirDir, core::FileCalls& calls) {
  EnvirLayout layout;
  layout.envirDir = envirDir;
  // With no directory the paths stay empty and nothing is looked up; joined to an empty path, the
  // names would be sought in the current directory.
  if (envirDir.empty()) return layout;
  layout.dropEffectList = ResolveEnvirPath(envirDir, {"DropEffectList.txt"}, calls);
  layout.dropItemEffectList = ResolveEnvirPath(envirDir, {"DropItemEffectList.txt"}, calls);
  layout.effectImageList = ResolveEnvirPath(envirDir, {"EffectImageList.txt"}, calls);
  layout.marketDef = ResolveEnvirPath(envirDir, {"Market_Def"}, calls);
  // Starting from the resolved folder keeps its spelling on disk, say "market_def", in the trigger
  // file's path.
  layout.triggerFile = ResolveEnvirPath(layout.marketDef, {"QFunction-0.txt"}, calls);
  for (std::string_view folder : kScriptFolders) {
    layout.scriptFolders.push_back(
        folder == "Market_Def" ? layout.marketDef : ResolveEnvirPath(envirDir, {folder}, calls));
  }
  return layout;
}

bool EnvirLayout::HoldsEnvirFiles(core::FileCalls& calls) const {
  for (const fs::path& folder : scriptFolders) {
    if (core::IsExistingDirectory(calls, folder)) return true;
  }
  return core::IsExistingFile(calls, effectImageList);
}

std::optional<fs::path> EnvirSubfolderOf(const fs::path& folder, core::FileCalls& calls) {
  const fs::path subfolder = ResolveEnvirPath(folder, {"Envir"}, calls);
  // Only a folder of its own: a link would have the run convert, under this name, a folder
  // it leads to anywhere.
  if (core::OwnFileKindOf(calls, subfolder) != core::FileKind::Directory ||
      !EnvirLayout::Of(subfolder, calls).HoldsEnvirFiles(calls)) {
    return std::nullopt;
  }
  return subfolder;
}

}  // namespace larkspan::core
