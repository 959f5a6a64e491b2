/*
 * Rewrites the image list of the Envir directory so that its entries name the newer library
 * extensions. The file is read whole and split into lines; each line is trimmed, filtered and
 * passed through the extension rewrite, and the result is kept in the shared state and written
 * back over the same path. What the write reports as not kept ends up among the file notices.
 */
#include "EffectImageList.h"

#include "ConvertLogTexts.h"
#include "EnvirPaths.h"
#include "text/AnsiText.h"
#include "text/AsciiCase.h"
#include "text/FileSystem.h"
#include "text/LineFile.h"
#include "text/WorkingForm.h"

namespace larkspan::conversion {

namespace {

struct ExtensionRewrite {
  std::string_view found;  // compared with the ASCII letters upper-cased
  std::string_view written;
};

constexpr ExtensionRewrite kExtensionRewrites[] = {{".WIL", ".Wzl"}, {".PAK", ".Jpk"}};

}  // namespace

std::optional<std::string> RewriteImageLibraryName(std::string_view entry) {
  std::size_t dot = text::FindLastAnsiChar(entry, '.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::size_t backslash = text::FindLastAnsiChar(entry, '\\');
  std::size_t colon = text::FindLastAnsiChar(entry, ':');
  // A dot before the last backslash or colon belongs to a folder, not to an extension: in
  // "Data.wil\Items" the dot is at 4 and the backslash at 8, so the entry stays unchanged.
  for (std::size_t delimiter : {backslash, colon}) {
    if (delimiter != std::string_view::npos && delimiter > dot) return std::nullopt;
  }
  std::string_view extension = entry.substr(dot);
  for (const ExtensionRewrite& rewrite : kExtensionRewrites) {
    if (text::EqualsIgnoringAsciiCase(extension, rewrite.found)) {
      // "Items.wil" keeps its first five characters and becomes "Items.Wzl".
      return std::string(entry.substr(0, dot)) + std::string(rewrite.written);
    }
  }
  return std::nullopt;
}

void ConvertEffectImageList(SharedState& state) {
  RunOutputs outputs = RunOutputs::Direct(state.EnvirDir);
  ConvertEffectImageList(state, outputs);
}

void ConvertEffectImageList(SharedState& state, RunOutputs& outputs) {
  auto path = ResolveEnvirPath(state.EnvirDir, {"EffectImageList.txt"});
  // Returning before the clear leaves the earlier EffectImages as they were when there is no file.
  if (!text::IsExistingFile(outputs.Tree(), path)) return;
  state.EffectImages.clear();
  std::string contents;
  outputs.Read(path, contents);
  text::LineList list;
  text::ParseLines(contents, list);
  for (const std::string& line : text::AnsiLinesOf(list)) {
    std::string_view entry = text::TrimControlAndBlank(line);
    // Trimming comes first, so an indented ';' also marks a comment.
    if (entry.empty() || entry.front() == ';') continue;
    state.EffectImages.push_back(RewriteImageLibraryName(entry).value_or(std::string(entry)));
  }
  LogNotKept(state.FileNotices, path,
             outputs.Write(path, state.EffectImages, text::TextEncoding::Ansi, &contents));
}

}  // namespace larkspan::conversion
