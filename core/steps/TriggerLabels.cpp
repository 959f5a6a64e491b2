#include "core/steps/TriggerLabels.h"

#include <iterator>

#include "core/encoding/AnsiText.h"
#include "core/lines/KeywordLines.h"
#include "core/lines/LineFile.h"
#include "core/lines/ScriptFields.h"
#include "core/lines/WorkingLine.h"
#include "core/steps/IndexOffset.h"
#include "core/steps/LogLabels.h"

namespace larkspan::core {
namespace {

struct LabelFamily {
  std::string_view keyword;
  std::string_view openingMarker;
};

// Tried in this order; a line belongs to the first family whose keyword it mentions.
constexpr LabelFamily kLabelFamilies[] = {
    {"STDMODEFUNC", "[@StdModeFunc"},
    {"DROPITEM", "[@DropItem"},
    {"PICKUPITEM", "[@PickUpItem"},
};

}  // namespace

std::optional<std::string> RenumberTriggerLine(std::string_view line, std::int32_t idOffset) {
  for (const LabelFamily& family : kLabelFamilies) {
    if (!core::ContainsKeyword(family.keyword, line)) continue;
    auto [rest, inner] = core::ExtractBetween(line, family.openingMarker, "]");
    // A number that does not fit 32 bits is no label number: cut, it would be another one.
    std::optional<std::int32_t> number = core::ParseInt32(inner);
    if (!number || *number <= 0) return std::nullopt;
    std::optional<std::int32_t> raised = RaiseIndex(*number, idOffset);
    if (!raised) return std::nullopt;
    // The engine wants the bare label: whatever stood around it on the line goes.
    return std::string(family.openingMarker) + std::to_string(*raised) + "]";
  }
  return std::nullopt;
}

std::string RenumberedTriggerFile(std::string_view contents, std::int32_t idOffset) {
  core::LineCursor lines(contents);
  const core::TextEncoding encoding = lines.encoding();
  const std::string_view lineBreak = core::LineBreakOf(encoding);
  std::string renumbered;
  renumbered.reserve(contents.size() + contents.size() / 8);
  renumbered += core::ByteOrderMarkOf(encoding);
  // Every family's keyword, or a line of a family left out would never be examined.
  static_assert(std::size(kLabelFamilies) == 3);
  core::KeywordLines labelLines(
      contents, {kLabelFamilies[0].keyword, kLabelFamilies[1].keyword, kLabelFamilies[2].keyword});
  core::WorkingLine scratch;
  std::string_view line;
  while (lines.Next(line)) {
    // Only a line that mentions a family's keyword can be a label.
    if (encoding != core::TextEncoding::Ansi || labelLines.Mentions(line)) {
      std::string_view working = core::ToWorkingForm(line, encoding, scratch);
      if (auto label = RenumberTriggerLine(working, idOffset)) {
        renumbered += core::FromWorkingForm(*label, encoding, {});
        renumbered += lineBreak;
        continue;
      }
    }
    renumbered += line;
    renumbered += lineBreak;
  }
  renumbered += lines.tail();
  return renumbered;
}

void RenumberTriggerLabels(RunResults& state, std::int32_t idOffset, RunOutputs& outputs) {
  const std::filesystem::path& path = outputs.Layout().triggerFile;
  std::string contents;
  outputs.Read(path, contents);
  LogNotKept(state.FileNotices, path,
             outputs.Write(path, RenumberedTriggerFile(contents, idOffset), &contents));
}

}  // namespace larkspan::core
