/*
 * Two ways of carrying out a run's file changes: the disk writer hands each one to the text layer,
 * while the preview writer drops replacements and removals.
 */
#include "EnvirWriter.h"

namespace larkspan::conversion {

std::string DiskWriter::Replace(const OutputFile& file, std::string_view contents) {
  // The names are an optional pointer; when it is null, an empty set is passed instead.
  return text::ReplaceFile(file.tree, file.path, contents,
                           file.namesInTree ? *file.namesInTree : text::NamesInTree());
}

void DiskWriter::Remove(const text::RootedTree& tree, const std::filesystem::path& path) {
  text::RemoveFile(tree, path);
}

text::InterruptedRewrite DiskWriter::FinishInterruptedRewrite(
    const text::RootedTree& tree, const std::filesystem::path& copy,
    const text::NamesInTree& namesInTree) {
  return text::FinishInterruptedRewrite(tree, copy, namesInTree);
}

// The empty result means that nothing was lost, so a preview logs no "not kept" notice.
std::string PreviewWriter::Replace(const OutputFile&, std::string_view) {
  return {};
}

void PreviewWriter::Remove(const text::RootedTree&, const std::filesystem::path&) {}

text::InterruptedRewrite PreviewWriter::FinishInterruptedRewrite(const text::RootedTree&,
                                                                 const std::filesystem::path& copy,
                                                                 const text::NamesInTree&) {
  // Finishing a rewrite would change the disk, so the preview ends here rather than go on from a
  // half-written file.
  throw text::FileError("cannot preview the run", copy,
                        "an interrupted run left this rewrite unfinished; a run without preview "
                        "finishes it first");
}

}  // namespace larkspan::conversion
