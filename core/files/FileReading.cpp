// Reading a whole file, by its name or below an open folder.
#include "core/files/FileSystem.h"

#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

#include "core/files/FileLayerParts.h"

namespace larkspan::core {
namespace fs = std::filesystem;
using namespace file_layer;

std::string ReadWholeFile(const fs::path& path) {
  std::string contents;
  ReadWholeFile(path, contents);
  return contents;
}

void ReadWholeFile(const fs::path& path, std::string& contents) {
  WholeFileReader().Read(path, contents);
}

void ReadWholeFile(const RootedTree& tree, const fs::path& path, std::string& contents) {
  WholeFileReader(tree).Read(path, contents);
}

std::string ReadWholeFile(const RootedTree& tree, const fs::path& path) {
  std::string contents;
  ReadWholeFile(tree, path, contents);
  return contents;
}

std::string ReadWholeFile(FileCalls& calls, const fs::path& path) {
  std::string contents;
  WholeFileReader(calls).Read(path, contents);
  return contents;
}

WholeFileReader::WholeFileReader() : calls_(&NativeFileCalls()) {}

WholeFileReader::WholeFileReader(FileCalls& calls) : calls_(&calls) {}

WholeFileReader::WholeFileReader(const RootedTree& tree) : calls_(&tree.calls()), tree_(&tree) {}

platform::Folder WholeFileReader::OpenReadFolder(const fs::path& path) {
  return tree_ ? tree_->OpenFolderOf(path, MessageId::CannotOpenFile)
               : OpenFolderOf(*calls_, path, MessageId::CannotOpenFile);
}

platform::FileIdentity WholeFileReader::Read(const fs::path& path, std::string& contents) {
  // The folder and the name are cut from the path's text: taking a std::filesystem::path
  // apart builds each of its components.
  const fs::path::string_type& text = path.native();
#ifdef _WIN32
  const std::size_t separator = text.find_last_of(L"\\/");
#else
  const std::size_t separator = text.rfind('/');
#endif
  fs::path name = path;
  if (separator != fs::path::string_type::npos && separator + 1 < text.size()) {
    fs::path::string_type folderPath = text.substr(0, separator);
    if (!folder_.isOpen() || folderPath != folderPath_) {
      folder_ = OpenReadFolder(path);
      folderPath_ = std::move(folderPath);
    }
    name = text.substr(separator + 1);
  } else {
    folder_ = OpenReadFolder(path);
    folderPath_.clear();
    name = path.filename();
  }
  platform::File file;
  platform::FileFacts facts;
  if (std::error_code error = calls_->OpenForReadingAt(folder_, name, file, facts)) {
    throw FileError(MessageId::CannotOpenFile, path, error);
  }
  if (facts.kind != FileKind::Regular)
    throw FileError(MessageId::CannotReadFile, path, kNotRegularFile);
  contents.clear();
  try {
    contents.resize(static_cast<std::size_t>(facts.size));
  } catch (const std::bad_alloc&) {
    throw FileError(MessageId::CannotReadFile, path,
                    Message(MessageId::OutOfMemoryForBytes, {facts.size}));
  } catch (const std::length_error&) {
    throw FileError(MessageId::CannotReadFile, path,
                    Message(MessageId::OutOfMemoryForBytes, {facts.size}));
  }
  std::size_t got = 0;
  if (std::error_code error = calls_->ReadFully(file, contents.data(), contents.size(), got)) {
    throw FileError(MessageId::CannotReadFile, path, error);
  }
  contents.resize(got);
  return facts.identity;
}

}  // namespace larkspan::core
