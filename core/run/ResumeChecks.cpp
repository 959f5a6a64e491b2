#include "core/run/ResumeChecks.h"

#include <exception>
#include <string>

#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"
#include "core/run/RunJournal.h"

namespace larkspan::core::conversion_run {
namespace fs = std::filesystem;

namespace {

// The digest of what the file holds now; nothing when it is missing, no regular file of the
// tree, or cannot be read: none of which the record can stand for.
std::optional<std::string> DigestNow(const core::RootedTree& tree, const fs::path& file) {
  try {
    if (tree.LeadsOutside(file) || core::FileKindOf(tree, file) != core::FileKind::Regular) {
      return std::nullopt;
    }
    return ContentsDigest(core::ReadWholeFile(tree, file));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool SamePluginFile(const fs::path& recorded, const std::string& recordedDigest,
                    const fs::path& given, core::FileCalls& files) {
  return core::ExactTextFromPath(recorded) == core::ExactTextFromPath(fs::absolute(given)) &&
         PluginFileDigest(files, given) == recordedDigest;
}

// Told by the folder's own number on its volume: a copy of the tree is a new folder, while
// the same folder seen through another mount (a remount after a reboot, a bind or FUSE mount)
// keeps the number and may show another device.
bool SameFolder(const std::optional<platform::FileIdentity>& recorded,
                const platform::FileIdentity& folder) {
  return recorded && recorded->file == folder.file && recorded->fileHigh == folder.fileHigh;
}

// A rewrite in place (of a file with more than one name) that a kill cut short leaves the file
// neither as it was nor as written, and beside it a marker that names it: the run finishes
// that rewrite from its whole copy before it converts anything.
bool RewriteInPlaceCutShort(const core::RootedTree& tree, const fs::path& file) {
  try {
    const std::string name = core::ExactTextFromPath(file.filename()).bytes();
    for (const core::DirectoryEntry& entry : core::ListDirectory(tree, file.parent_path())) {
      if (entry.isDirectory || core::LeftoverKindOf(entry.name) != core::Leftover::InPlaceMarker) {
        continue;
      }
      const std::string marker = core::ReadWholeFile(tree, file.parent_path() / entry.name);
      if (marker.substr(0, marker.find('\0')) == name) return true;
    }
  } catch (const std::exception&) {
  }
  return false;
}

}  // namespace

std::vector<fs::path> FilesNotAsRecorded(const RunRecordContents& earlier,
                                         const core::RootedTree& tree,
                                         const fs::path& triggerFile) {
  std::vector<fs::path> changed;
  for (const auto& [text, script] : earlier.scripts) {
    const fs::path relative = core::PathFromExactText(text);
    const fs::path file = tree.path() / relative;
    const std::optional<std::string> now = DigestNow(tree, file);
    // Being written when the record ended: the rename may or may not have happened.
    const bool asRecorded = (now && ((script.digestLeft && *now == *script.digestLeft) ||
                                     (script.digestBefore && *now == *script.digestBefore))) ||
                            (script.digestBefore && RewriteInPlaceCutShort(tree, file));
    if (!asRecorded) changed.push_back(relative);
  }
  // A fixed file that the script step wrote after its own step is checked by its script line.
  for (const auto& [text, digest] : earlier.filesLeft) {
    if (earlier.scripts.contains(text)) continue;
    const fs::path relative = core::PathFromExactText(text);
    if (DigestNow(tree, tree.path() / relative) != digest) changed.push_back(relative);
  }
  // Being written when the record ended, as a script is.
  auto triggers = earlier.steps.find(RecordedStep::Triggers);
  const std::optional<fs::path> relative = tree.RelativeOf(triggerFile);
  if (triggers != earlier.steps.end() && relative) {
    const RecordedStepState& step = triggers->second;
    if (!step.done && step.digestBefore && step.digestAfter) {
      const std::optional<std::string> now = DigestNow(tree, triggerFile);
      if (now != step.digestBefore && now != step.digestAfter) changed.push_back(*relative);
    }
  }
  return changed;
}

std::optional<ResumeRefusal> WhyNotResumable(const RunRecordContents& earlier,
                                             const RunInputs& inputs, const core::RootedTree& tree,
                                             const fs::path& triggerFile) {
  if (!SameFolder(earlier.header.envirIdentity, tree.identity())) {
    return ResumeRefusal{RunRefusal::NotAsRecorded,
                         {Message(MessageId::RecordOfAnotherEnvir, {tree.path()})}};
  }
  const RunRecordHeader& header = earlier.header;
  if (!SamePluginFile(header.effectFile, header.effectDigest, inputs.effectFile, tree.calls()) ||
      !SamePluginFile(header.bindingFile, header.bindingDigest, inputs.bindingFile, tree.calls())) {
    return ResumeRefusal{
        RunRefusal::OtherSettings,
        {Message(MessageId::ResumeOtherPluginFiles, {header.effectFile, header.bindingFile})}};
  }
  const std::vector<fs::path> changed = FilesNotAsRecorded(earlier, tree, triggerFile);
  if (changed.empty()) return std::nullopt;
  ResumeRefusal refusal;
  refusal.reasons.push_back(Message(MessageId::ResumeTreeChanged, {changed.size()}));
  for (std::size_t i = 0; i < changed.size() && i < kChangedFilesNamed; ++i) {
    refusal.reasons.push_back(Message(MessageId::ResumeTreeChangedFile, {changed[i]}));
  }
  if (changed.size() > kChangedFilesNamed) {
    refusal.reasons.push_back(
        Message(MessageId::ResumeTreeChangedMore, {changed.size() - kChangedFilesNamed}));
  }
  refusal.reasons.push_back(Message(MessageId::ResumeTreeChangedHelp));
  return refusal;
}

}  // namespace larkspan::core::conversion_run
