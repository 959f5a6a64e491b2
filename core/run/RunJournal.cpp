/*
 * Opens the run's record in one of three ways and takes the plug-in file digests that a new record
 * starts with. The resume checks call PluginFileDigest again to compare the files with those
 * digests.
 */
#include "core/run/RunJournal.h"

#include <cstdio>
#include <string>

#include "core/files/FileSystem.h"

namespace larkspan::core::conversion_run {
namespace fs = std::filesystem;

namespace {

std::string LocalTimeText(std::time_t time) {
  const std::tm& local = *std::localtime(&time);
  // Six ints of at most 11 characters, five separators and the terminator come to 72.
  char text[80];  // room for any int the fields could hold
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace

std::string PluginFileDigest(core::FileCalls& files, const fs::path& pluginFile) {
  // A missing file is no error here: missing at the first run and still missing at the resume, it
  // compares equal.
  if (!core::IsExistingFile(files, pluginFile)) return {};
  return ContentsDigest(core::ReadWholeFile(files, pluginFile));
}

RunRecordWriter OpenRunRecord(const core::RootedTree& tree, const fs::path& recordPath,
                              const RunInputs& inputs, const RunRecordContents* resumes,
                              const RunRecordContents* adds, std::time_t now,
                              const fs::path& originalsFolder) {
  // Tested first, so `resumes` wins should both pointers be set.
  if (resumes) return RunRecordWriter::Continue(tree, recordPath, *resumes, LocalTimeText(now));
  if (adds) {
    return RunRecordWriter::Add(tree, recordPath, *adds, LocalTimeText(now), originalsFolder);
  }
  // Plug-in paths are stored absolute because a resume compares them with the absolute form of its
  // own inputs. The values are matched to the header's fields by position, so their order matters.
  return RunRecordWriter::Start(
      tree, recordPath,
      {inputs.toolVersion, inputs.idOffset, inputs.pluginKind, fs::absolute(inputs.effectFile),
       fs::absolute(inputs.bindingFile), LocalTimeText(now), originalsFolder, tree.identity(),
       PluginFileDigest(tree.calls(), inputs.effectFile),
       PluginFileDigest(tree.calls(), inputs.bindingFile)});
}

}  // namespace larkspan::core::conversion_run
