#include "core/backup/DefaultBackupFolder.h"

#include <cstdio>
#include <string>

#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"
#include "core/messages/MessageError.h"

namespace larkspan::core {
namespace fs = std::filesystem;

bool NameTaken(core::FileCalls& calls, const fs::path& path) {
  core::FileCalls::Folder parent;
  core::FileCalls::FileFacts facts;
  if (calls.OpenFolder(path.parent_path(), parent)) return false;
  return !calls.OwnFactsAt(parent, path.filename(), facts) &&
         facts.kind != platform::FileKind::Missing;
}

fs::path DefaultBackupFolder(const fs::path& envirDir, const std::tm& localTime,
                             core::FileCalls& calls) {
  // The folder's own name, also for "Envir/", "Envir/." or a relative path: beside it, never
  // in it. A root ("/", "D:\\") has no name and nothing beside it.
  fs::path envir = core::AbsolutePath(envirDir).lexically_normal();
  while (!envir.has_filename() && envir.has_relative_path()) envir = envir.parent_path();
  if (!envir.has_filename()) {
    throw MessageError(Message(MessageId::NoFolderBesideEnvir, {envirDir}));
  }
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", localTime.tm_year + 1900,
                localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                localTime.tm_sec);
  const fs::path::string_type baseName =
      envir.filename().native() +
      core::PathFromExactText(ExactPathText(std::string("-备份-") + stamp)).native();
  constexpr int kMostSuffixes = 1000;
  for (int suffix = 1; suffix < kMostSuffixes; ++suffix) {
    fs::path name = baseName;
    if (suffix > 1) name += fs::path("-" + std::to_string(suffix)).native();
    if (!NameTaken(calls, envir.parent_path() / name)) return envir.parent_path() / name;
  }
  // Every name taken: the backup then refuses the last one as a folder that holds a backup.
  return envir.parent_path() / baseName;
}

}  // namespace larkspan::core
