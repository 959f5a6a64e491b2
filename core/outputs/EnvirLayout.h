// Names inside an Envir directory. Data sets come from Windows, where names ignore letter
// case, so a fixed name matches an existing entry whatever its case.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "core/files/FileCalls.h"

namespace larkspan::core {

// `envirDir` followed by the relative path `names`. At each level an entry spelled exactly
// so wins; otherwise the first entry, in byte order, whose name differs only in the case of
// ASCII letters; otherwise the name as given (for files that are yet to be created).
// Raises FileError when a folder that has to be searched cannot be listed through `calls`.
std::filesystem::path ResolveEnvirPath(const std::filesystem::path& envirDir,
                                       std::initializer_list<std::string_view> names,
                                       core::FileCalls& calls);

// The folders whose scripts the run converts, below the Envir directory.
inline constexpr std::string_view kScriptFolders[] = {"Market_Def", "Npc_def", "QuestDiary"};

// The fixed names of an Envir directory, each resolved once (see ResolveEnvirPath) when a run
// begins, so that every step names the same files.
struct EnvirLayout {
  std::filesystem::path envirDir;
  std::filesystem::path dropEffectList;              // DropEffectList.txt
  std::filesystem::path dropItemEffectList;          // DropItemEffectList.txt
  std::filesystem::path effectImageList;             // EffectImageList.txt
  std::filesystem::path marketDef;                   // Market_Def
  std::filesystem::path triggerFile;                 // Market_Def/QFunction-0.txt
  std::vector<std::filesystem::path> scriptFolders;  // as kScriptFolders names them

  // Raises FileError when a folder that has to be searched cannot be listed.
  static EnvirLayout Of(const std::filesystem::path& envirDir, core::FileCalls& calls);

  // Whether the directory holds any of Market_Def, Npc_def, QuestDiary (folders) and
  // EffectImageList.txt (a file): a folder with none of them is no Envir directory (the
  // server's folder, say), and a run must not write its lists and its record there.
  // Looks through `calls`.
  bool HoldsEnvirFiles(core::FileCalls& calls) const;

  // The files that more than one step writes or reads: the lists and the trigger file.
  std::vector<std::filesystem::path> SharedFiles() const {
    return {dropEffectList, dropItemEffectList, effectImageList, triggerFile};
  }
};

// The subfolder named Envir (in any letter case) of `folder`, when it is a folder itself (no
// link or junction) and holds an Envir directory's files. Raises FileError when `folder` cannot be
// listed through `calls`.
std::optional<std::filesystem::path> EnvirSubfolderOf(const std::filesystem::path& folder,
                                                      core::FileCalls& calls);

}  // namespace larkspan::core
