#include "core/run/FixedFiles.h"

#include <filesystem>
#include <span>
#include <system_error>

#include "core/files/FileSystem.h"

namespace larkspan::core::conversion_run {
namespace fs = std::filesystem;

void CheckFixedFiles(const RunInputs& inputs, const EnvirLayout& layout,
                     const core::RootedTree& tree) {
  const fs::path fixedFiles[] = {
      inputs.effectFile,  inputs.bindingFile,    layout.effectImageList,
      layout.triggerFile, layout.dropEffectList, layout.dropItemEffectList,
  };
  core::FileCalls& calls = tree.calls();
  for (const fs::path& file : fixedFiles) {
    // A link that leads nowhere, or round in a loop, is a name that exists but is no file.
    core::platform::Folder folder;
    core::platform::FileFacts own;
    const fs::path parent = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    if (!file.empty() && !calls.OpenFolder(parent, folder) &&
        !calls.OwnFactsAt(folder, file.filename(), own) && own.kind == core::FileKind::Other) {
      core::platform::FileFacts target;
      std::error_code targetError = calls.FactsAt(folder, file.filename(), target);
      if (targetError || target.kind == core::FileKind::Missing) {
        throw core::FileError(MessageId::CannotConvertFile, fs::absolute(file),
                              targetError && !core::IsMissing(targetError)
                                  ? MessageArgument(targetError)
                                  : MessageArgument(MessageId::LinkLeadsNowhere));
      }
    }
    core::FileKind kind = core::FileKindOf(calls, file);
    if (kind != core::FileKind::Missing && kind != core::FileKind::Regular) {
      throw core::FileError(MessageId::CannotConvertFile, fs::absolute(file),
                            core::kNotRegularFile);
    }
  }
  // The tree's own files (not the plug-in's, which are only read) are written in the tree
  // only: one that leads out of it, or has a second name (a hard link) that may lie outside,
  // stops the run before anything changed.
  for (const fs::path& file : std::span(fixedFiles).subspan(2)) {
    tree.RequireInside(file, MessageId::CannotConvertFile);
    if (core::NameCountOf(tree, file) > 1) {
      throw core::FileError(MessageId::CannotConvertFile, fs::absolute(file),
                            core::kNamesOutsideTree);
    }
  }
}

void CheckTriggerFile(const EnvirLayout& layout, const core::RootedTree& tree) {
  if (core::FileKindOf(tree, layout.triggerFile) == core::FileKind::Missing) {
    std::string none;
    core::ReadWholeFile(tree, layout.triggerFile, none);
  }
}

}  // namespace larkspan::core::conversion_run
