// The trigger, socket and tag rules on any line: they end, leave alone what holds no
// convertible index, and change nothing but numbers and what they rebuild.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/steps/ScriptLineRules.h"
#include "core/steps/TriggerLabels.h"

namespace {

using namespace larkspan::core;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The line without the bytes a rule may rewrite: numbers in any notation, the tag's colon
// and the blanks between a command's words; a tag is found without regard to the case of
// ASCII letters, so their case does not count either.
std::string WithoutRewritable(std::string_view line) {
  std::string kept;
  for (char c : line) {
    if (std::string_view("0123456789abcdefABCDEFxX$+-: \t").find(c) != std::string_view::npos)
      continue;
    kept += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return kept;
}

bool IsTriggerLabel(std::string_view text) {
  for (std::string_view marker : {"[@StdModeFunc", "[@DropItem", "[@PickUpItem"}) {
    if (!text.starts_with(marker) || !text.ends_with("]")) continue;
    std::string_view number = text.substr(marker.size(), text.size() - marker.size() - 1);
    return !number.empty() && number.front() != '0' &&
           number.find_first_not_of("0123456789") == std::string_view::npos;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::int32_t offsets[] = {0, 10000, 1000000};
  std::int32_t offset = offsets[data[0] % 3];
  std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);

  if (auto label = RenumberTriggerLine(line, offset)) Check(IsTriggerLabel(*label));

  std::vector<larkspan::core::AnsiString> log;
  ScriptCounters counters;
  std::string output;
  bool changed = ConvertScriptLine(line, offset, counters,
                                   {log, 1, larkspan::core::TextEncoding::Ansi}, output);
  Check(counters.converted >= 0 && counters.failed >= 0);
  Check(log.size() == 2 * static_cast<std::size_t>(counters.failed));
  if (counters.converted == 0) Check(!changed);
  if (changed) Check(WithoutRewritable(output) == WithoutRewritable(line));

  // Given out in pieces, as a script is written, and with counters and log alone, as it is
  // first gone over, the line gives the same.
  struct Pieces : larkspan::core::LineOutput {
    std::string text;
    void Append(std::string_view piece) override { text += piece; }
  } pieces;
  ScriptCounters piecesCounters;
  std::vector<larkspan::core::AnsiString> piecesLog;
  Check(ConvertScriptLine(line, offset, piecesCounters,
                          {piecesLog, 1, larkspan::core::TextEncoding::Ansi}, &pieces) == changed);
  Check(pieces.text == (changed ? output : std::string()));
  Check(piecesLog == log);
  ScriptCounters countsOnly;
  std::vector<larkspan::core::AnsiString> countsLog;
  Check(ConvertScriptLine(line, offset, countsOnly,
                          {countsLog, 1, larkspan::core::TextEncoding::Ansi}, nullptr) == changed);
  Check(countsOnly.converted == counters.converted && countsOnly.failed == counters.failed);
  Check(countsLog == log);
  return 0;
}
