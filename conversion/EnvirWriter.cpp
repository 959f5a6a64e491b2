#include "EnvirWriter.h"

namespace larkspan::conversion {

std::string DiskWriter::Replace(const OutputFile& file, std::string_view contents) {
  return text::ReplaceFile(file.path, contents);
}

void DiskWriter::Remove(const std::filesystem::path& path) {
  text::RemoveFile(path);
}

std::optional<text::FinishedRewrite> DiskWriter::FinishInterruptedRewrite(
    const std::filesystem::path& copy) {
  return text::FinishInterruptedRewrite(copy);
}

std::string PreviewWriter::Replace(const OutputFile&, std::string_view) {
  return {};
}

void PreviewWriter::Remove(const std::filesystem::path&) {}

std::optional<text::FinishedRewrite> PreviewWriter::FinishInterruptedRewrite(
    const std::filesystem::path& copy) {
  throw text::FileError("cannot preview the run", copy,
                        "an interrupted run left this rewrite unfinished; a run without preview "
                        "finishes it first");
}

}  // namespace larkspan::conversion
