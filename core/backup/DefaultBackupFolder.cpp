#include "core/backup/DefaultBackupFolder.h"

#include <cstdio>
#include <string>

#include "core/encoding/PathText.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

// Whether `name` exists in `folder`, a link counted as itself; a folder that cannot be opened
// holds nothing to avoid, and the backup then names what stops it.
bool NameTaken(core::FileCalls& calls, const core::FileCalls::Folder* folder,
               const fs::path& name) {
  if (!folder) return false;
  core::FileCalls::FileFacts facts;
  return !calls.OwnFactsAt(*folder, name, facts) && facts.kind != platform::FileKind::Missing;
}

}  // namespace

fs::path DefaultBackupFolder(const fs::path& envirDir, const std::tm& localTime,
                             core::FileCalls& calls) {
  // A trailing separator leaves the last name empty.
  fs::path envir = envirDir;
  if (!envir.has_filename()) envir = envir.parent_path();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", localTime.tm_year + 1900,
                localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                localTime.tm_sec);
  const fs::path::string_type baseName =
      envir.filename().native() +
      core::PathFromExactText(ExactPathText(std::string("-备份-") + stamp)).native();
  core::FileCalls::Folder parent;
  const core::FileCalls::Folder* opened =
      calls.OpenFolder(envir.parent_path(), parent) ? nullptr : &parent;
  constexpr int kMostSuffixes = 1000;
  for (int suffix = 1; suffix < kMostSuffixes; ++suffix) {
    fs::path name = baseName;
    if (suffix > 1) name += fs::path("-" + std::to_string(suffix)).native();
    if (!NameTaken(calls, opened, name)) return envir.parent_path() / name;
  }
  // Every name taken: the backup then refuses the last one as a folder that holds a backup.
  return envir.parent_path() / baseName;
}

}  // namespace larkspan::core
