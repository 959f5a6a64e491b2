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
  for (const fs::path& file : fixedFiles) {
    // A link that leads nowhere, or round in a loop, is a name that exists but is no file.
    std::error_code linkError;
    if (fs::is_symlink(fs::symlink_status(file, linkError))) {
      std::error_code targetError;
      fs::file_status target = fs::status(file, targetError);
      if (targetError || !fs::exists(target)) {
        throw core::FileError(MessageId::CannotConvertFile, fs::absolute(file),
                              targetError && !core::IsMissing(targetError)
                                  ? MessageArgument(targetError)
                                  : MessageArgument(MessageId::LinkLeadsNowhere));
      }
    }
    core::FileKind kind = core::FileKindOf(file);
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
