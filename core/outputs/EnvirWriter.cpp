/*
 * Carries a step's new contents to their file, or drops them. DiskWriter chooses how to replace a
 * file from the fields set in OutputFile, and sends a walked file through ReplaceWith whichever
 * method was called. PreviewWriter inherits the gathering ReplaceWith, so a producer still runs in
 * full before its contents are dropped.
 */
#include "core/outputs/EnvirWriter.h"

namespace larkspan::core {

std::string DiskWriter::Replace(const OutputFile& file, std::string_view contents) {
  // Tested before `expected`, so `walked` wins when both are set; the contents become a producer
  // of a single piece.
  if (file.walked) {
    return ReplaceWith(file, [contents](core::ContentsSink& sink) { sink.Write(contents); });
  }
  if (file.expected) {
    return core::ReplaceExpectedFile(file.tree, file.path, contents, *file.expected,
                                     file.namesInTree ? *file.namesInTree : core::NamesInTree(),
                                     file.batch);
  }
  return core::ReplaceFile(file.tree, file.path, contents,
                           file.namesInTree ? *file.namesInTree : core::NamesInTree(), file.batch);
}

// Lets a writer that defines only Replace take a producer too, at the cost of holding the whole
// contents in memory. DiskWriter needs its own version: its Replace calls ReplaceWith for a walked
// file, and this one would call Replace again without end.
std::string EnvirWriter::ReplaceWith(const OutputFile& file,
                                     const core::ContentsProducer& produce) {
  std::string contents;
  core::StringSink gathered(contents);
  produce(gathered);
  return Replace(file, contents);
}

std::string DiskWriter::ReplaceWith(const OutputFile& file, const core::ContentsProducer& produce) {
  if (file.walked) {
    return core::ReplaceWalkedFile(file.tree, file.path, *file.walked, produce,
                                   file.namesInTree ? *file.namesInTree : core::NamesInTree(),
                                   file.batch);
  }
  return core::ReplaceFileWith(file.tree, file.path, produce,
                               file.namesInTree ? *file.namesInTree : core::NamesInTree(),
                               file.batch);
}

void DiskWriter::Remove(const core::RootedTree& tree, const std::filesystem::path& path) {
  core::RemoveFile(tree, path);
}

core::InterruptedRewrite DiskWriter::FinishInterruptedRewrite(
    const core::RootedTree& tree, const std::filesystem::path& copy,
    const core::NamesInTree& namesInTree) {
  return core::FinishInterruptedRewrite(tree, copy, namesInTree);
}

// The empty result means that nothing was lost from the file, as none was replaced.
std::string PreviewWriter::Replace(const OutputFile&, std::string_view) {
  return {};
}

void PreviewWriter::Remove(const core::RootedTree&, const std::filesystem::path&) {}

core::InterruptedRewrite PreviewWriter::FinishInterruptedRewrite(const core::RootedTree&,
                                                                 const std::filesystem::path& copy,
                                                                 const core::NamesInTree&) {
  throw core::FileError(MessageId::CannotPreviewRun, copy,
                        core::MessageId::UnfinishedRewriteInPreview);
}

}  // namespace larkspan::core
