// The list that a backup folder keeps of what the run did to each file: which originals it
// copied there, which files it created, and a digest of what it wrote last to each.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/files/FileCalls.h"

namespace larkspan::core {

// The manifest's name inside the backup folder. Only the fixed files and the script folders
// are copied to the folder, so no file of the Envir directory takes this name.
inline constexpr const char* kBackupManifestName = "larkspan-backup.txt";

// One line of the manifest, without its line break. Paths are written without loss, with
// "\", tab, CR and LF escaped so that any name stays on its line.
std::string ManifestHeaderLine();
std::string ManifestEnvirLine(const std::filesystem::path& envirDir);
std::string ManifestOriginalLine(const std::filesystem::path& relative);
std::string ManifestCreatedLine(const std::filesystem::path& relative);
std::string ManifestWroteLine(const std::filesystem::path& relative, const std::string& digest);
std::string ManifestRecordLine(const std::filesystem::path& name);

// Where a backup keeps the Envir directory's run record as it was before the run, for a
// restore to put back: beside the manifest, a name no file of the Envir directory takes there.
inline constexpr const char* kEarlierRecordName = "larkspan-record.txt";

struct BackedUpFile {
  std::filesystem::path relative;
  bool original = false;              // its original is in the backup folder
  bool created = false;               // the run created it
  std::optional<std::string> digest;  // of what the run wrote last
};

struct BackupManifest {
  std::filesystem::path envirDir;
  std::vector<BackedUpFile> files;  // in the order the run first touched them
  // The run record of before the run, below the backup folder, when the backup keeps one.
  std::optional<std::filesystem::path> earlierRecord;
  // The bytes of the manifest's whole lines: a line that a kill cut short follows them.
  std::uint64_t wholeBytes = 0;
};

// Reads the manifest of `backupFolder`, up to its last whole line. Raises FileError when it is
// missing, cannot be read, or is no manifest of this tool.
BackupManifest ReadBackupManifest(core::FileCalls& files,
                                  const std::filesystem::path& backupFolder);

}  // namespace larkspan::core
