/*
 * Formats and parses the tab-separated lines in which a backup folder notes a run. The
 * Manifest...Line functions only build text; BackupFolder appends it with CR LF, the header and
 * the "envir" line first. ReadBackupManifest goes the other way, folding the lines into one
 * BackupManifest, from which BackupFolder::Continue takes up an earlier backup. Both directions
 * rely on the same header, kind words and field escaping, so they must change together.
 */
#include "core/backup/BackupManifest.h"

#include <map>
#include <string_view>
#include <vector>

#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"
#include "core/lines/FieldEscaping.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "larkspan backup 1";

std::string Escaped(const fs::path& path) {
  return core::EscapedField(core::ExactTextFromPath(path));
}

std::optional<fs::path> Unescaped(std::string_view text) {
  std::optional<std::string> exact = core::UnescapedField(text);
  if (!exact) return std::nullopt;
  return core::PathFromExactText(ExactPathText(std::move(*exact)));
}

}  // namespace

std::string ManifestHeaderLine() {
  return std::string(kHeader);
}

std::string ManifestEnvirLine(const fs::path& envirDir) {
  return "envir\t" + Escaped(envirDir);
}

std::string ManifestOriginalLine(const fs::path& relative) {
  return "original\t" + Escaped(relative);
}

std::string ManifestCreatedLine(const fs::path& relative) {
  return "created\t" + Escaped(relative);
}

// The digest stands before the path so that the reader can cut it off at the next tab.
std::string ManifestWroteLine(const fs::path& relative, const std::string& digest) {
  return "wrote\t" + digest + "\t" + Escaped(relative);
}

std::string ManifestRecordLine(const fs::path& name) {
  return "record\t" + Escaped(name);
}

BackupManifest ReadBackupManifest(core::FileCalls& files, const fs::path& backupFolder) {
  const fs::path path = backupFolder / kBackupManifestName;
  const std::string contents = core::ReadWholeFile(files, path);
  // Whole lines only: a run killed while it noted a file leaves its last line cut short. The
  // file is noted before it is replaced, and its digest after: without the line, the original
  // is kept again, or put back without the check that nothing changed it since.
  std::vector<std::string_view> lines;
  std::size_t wholeBytes = 0;
  // For "a\r\nbc" this stores "a" and leaves wholeBytes at 3, so the cut-off "bc" is not parsed.
  for (std::size_t end; (end = contents.find('\n', wholeBytes)) != std::string::npos;
       wholeBytes = end + 1) {
    std::string_view line(contents.data() + wholeBytes, end - wholeBytes);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
  }
  // Takes a line number counted from 1, hence the i + 1 below.
  auto broken = [&](std::size_t line) {
    return core::FileError(MessageId::CannotRestoreFrom, path,
                           core::Message(core::MessageId::NotABackupManifest, {line}));
  };
  if (lines.empty() || lines[0] != kHeader) throw broken(1);
  BackupManifest manifest;
  manifest.wholeBytes = wholeBytes;
  std::map<fs::path::string_type, std::size_t> indexOf;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) throw broken(i + 1);
    std::string_view kind = line.substr(0, tab);
    std::string_view rest = line.substr(tab + 1);
    std::string digest;
    if (kind == "wrote") {
      std::size_t digestEnd = rest.find('\t');
      if (digestEnd == std::string_view::npos) throw broken(i + 1);
      digest = std::string(rest.substr(0, digestEnd));
      rest = rest.substr(digestEnd + 1);
    }
    std::optional<fs::path> named = Unescaped(rest);
    if (!named || named->empty()) throw broken(i + 1);
    // Handled before the path checks because this path may be absolute; the paths after it must
    // stay relative.
    if (kind == "envir") {
      manifest.envirDir = *named;
      continue;
    }
    // On Windows "C:x" and "\x" are not absolute yet have a root, and joining them to a folder
    // would leave it.
    if (named->is_absolute() || named->has_root_path()) throw broken(i + 1);
    for (const fs::path& part : *named) {
      if (part == ".." || part == ".") throw broken(i + 1);
    }
    if (kind == "record") {
      manifest.earlierRecord = *named;
      continue;
    }
    // Lines that name the same path share one entry: "original", "wrote" and "wrote" again for one
    // file give a single BackedUpFile with original set and the last digest. The map holds
    // positions, since push_back may move the entries.
    auto [at, added] = indexOf.try_emplace(named->native(), manifest.files.size());
    if (added) {
      BackedUpFile file;
      file.relative = *named;
      manifest.files.push_back(std::move(file));
    }
    BackedUpFile& file = manifest.files[at->second];
    if (kind == "original") {
      file.original = true;
    } else if (kind == "created") {
      file.created = true;
    } else if (kind == "wrote") {
      file.digest = digest;
    } else {
      throw broken(i + 1);
    }
  }
  return manifest;
}

}  // namespace larkspan::core
