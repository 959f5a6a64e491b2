/*
 * Starts a fresh file and keeps its handle open for the pieces that follow. The constructor first
 * proves that the folder takes new data, by writing and removing a probe file, and only then
 * deletes an old file of the same name and creates the new one. Append writes through the handle
 * kept from there, and both turn a system error into a FileError that names the file.
 */
#include "AppendingFile.h"

#include <string>

#include "FileSystem.h"

namespace larkspan::text {
namespace fs = std::filesystem;

namespace {

// What the folder must take before the file is used: a full disk is found before the run
// changes anything, not after.
constexpr std::size_t kProbeBytes = 16384;

}  // namespace

AppendingFile::AppendingFile(const fs::path& path) : path_(path) {
  CheckFault(FileOperation::Open, "cannot create file", path);
  // A bare name such as "run.log" has an empty parent path, which stands for the current folder.
  fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  platform::Folder folder;
  if (std::error_code error = platform::OpenFolder(parent, folder)) {
    throw FileError("cannot create file", path, platform::MessageOf(error));
  }
  const fs::path probeName = path.filename().native() + fs::path(".probe").native();
  platform::RemoveAt(folder, probeName);  // one a killed run may have left
  platform::File probe;
  std::error_code probeError = platform::CreateNewAt(folder, probeName, probe, false);
  if (!probeError) probeError = platform::WriteFully(probe, std::string(kProbeBytes, ' '));
  // The probe is removed also when writing to it failed; when it could not be created, there is
  // nothing to remove.
  if (probe.isOpen()) {
    probe.Close();
    platform::RemoveAt(folder, probeName);
  }
  if (probeError) throw FileError("cannot write file", path, platform::MessageOf(probeError));

  // A full disk has raised by now, so the old file survives that failure.
  platform::FileFacts facts;
  if (std::error_code error = platform::FactsAt(folder, path.filename(), facts)) {
    throw FileError("cannot create file", path, platform::MessageOf(error));
  }
  if (facts.kind == FileKind::Regular) {
    if (std::error_code error = platform::RemoveAt(folder, path.filename())) {
      throw FileError("cannot replace file", path, platform::MessageOf(error));
    }
  } else if (facts.kind != FileKind::Missing) {
    throw FileError("cannot create file", path, kNotRegularFile);
  }
  if (std::error_code error = platform::CreateNewAt(folder, path.filename(), file_, false)) {
    throw FileError("cannot create file", path, platform::MessageOf(error));
  }
}

void AppendingFile::Append(std::string_view bytes) {
  CheckFault(FileOperation::Write, "cannot write file", path_);
  if (std::error_code error = platform::WriteFully(file_, bytes)) {
    throw FileError("cannot write file", path_, platform::MessageOf(error));
  }
}

}  // namespace larkspan::text
