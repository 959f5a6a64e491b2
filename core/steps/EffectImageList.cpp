/*
 * Rewrites the image list entry by entry: lines are trimmed, blank ones and those starting with
 * ';' are dropped, and RewriteImageLibraryName changes the extensions it knows. Entries it has no
 * answer for are kept. The result stays in state.EffectImages and is written back to the same
 * file.
 */
#include "core/steps/EffectImageList.h"

#include "core/encoding/AnsiText.h"
#include "core/encoding/AsciiCase.h"
#include "core/files/FileSystem.h"
#include "core/lines/LineFile.h"
#include "core/lines/WorkingLine.h"
#include "core/steps/LogLabels.h"

namespace larkspan::core {

namespace {

struct ExtensionRewrite {
  std::string_view found;  // compared with the ASCII letters upper-cased
  std::string_view written;
};

// `found` is spelled with its dot because it is compared with the text from the last dot on, dot
// included.
constexpr ExtensionRewrite kExtensionRewrites[] = {{".WIL", ".Wzl"}, {".PAK", ".Jpk"}};

}  // namespace

std::optional<AnsiString> RewriteImageLibraryName(AnsiView text) {
  const std::string_view entry = text.bytes();
  std::size_t dot = core::FindLastAnsiChar(entry, '.');
  if (dot == std::string_view::npos) return std::nullopt;
  // In a double-byte ANSI code page the byte of a backslash can be the second half of a character,
  // so the search has to go by characters, not by bytes.
  std::size_t backslash = core::FindLastAnsiChar(entry, '\\');
  std::size_t colon = core::FindLastAnsiChar(entry, ':');
  for (std::size_t delimiter : {backslash, colon}) {
    // A dot before the last backslash or colon belongs to a folder: "data.wil\tiles" has no
    // extension and is left alone.
    if (delimiter != std::string_view::npos && delimiter > dot) return std::nullopt;
  }
  std::string_view extension = entry.substr(dot);
  for (const ExtensionRewrite& rewrite : kExtensionRewrites) {
    if (core::EqualsIgnoringAsciiCase(extension, rewrite.found)) {
      // Only the extension changes, and any letter case of it matches: "Data\Tiles.wil" becomes
      // "Data\Tiles.Wzl".
      return AnsiString(std::string(entry.substr(0, dot)) + std::string(rewrite.written));
    }
  }
  return std::nullopt;
}

void ConvertEffectImageList(RunResults& state, RunOutputs& outputs) {
  const std::filesystem::path& path = outputs.Layout().effectImageList;
  // Returns before the clear, so without the file state.EffectImages keeps what it held.
  if (!core::IsExistingFile(outputs.Tree(), path)) return;
  state.EffectImages.clear();
  std::string contents;
  outputs.Read(path, contents);
  core::LineList list;
  core::ParseLines(contents, list);
  for (const AnsiString& line : core::AnsiLinesOf(list)) {
    const AnsiView entry(core::TrimControlAndBlank(line.bytes()));
    if (entry.empty() || entry.bytes().front() == ';') continue;
    // The fallback is the trimmed entry, so an unknown extension still loses the blanks around the
    // line.
    state.EffectImages.push_back(RewriteImageLibraryName(entry).value_or(AnsiString(entry)));
  }
  LogNotKept(state.FileNotices, path, outputs.Write(path, state.EffectImages, &contents));
}

}  // namespace larkspan::core
