#include "ScriptLineRules.h"

#include <charconv>

#include "ConvertLogTexts.h"
#include "IndexOffset.h"
#include "text/AsciiCase.h"
#include "text/HUtil32.h"
#include "text/WorkingForm.h"

namespace larkspan::conversion {
namespace {

constexpr std::string_view kSocketCommand = "SOCKETABLEITEM";
constexpr std::string_view kTagOpening = "<ItemShow:";
constexpr int kSocketIndexArgument = 9;

void AppendNumber(std::int32_t number, std::string& out) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

void LogFailure(const LineFailureLog& failures, std::string_view what, std::string_view number) {
  failures.log.push_back(LogLabels().lineNumber + std::to_string(failures.lineNumber));
  failures.log.push_back(LogLabels().failed + text::ForAnsiOutput(what, failures.encoding) + "->" +
                         text::ForAnsiOutput(number, failures.encoding));
}

bool ApplySocketRule(std::string_view line, std::int32_t idOffset, ScriptCounters& counters,
                     const LineFailureLog& failures, std::string& output) {
  auto [command, arguments] = text::SplitField(line, text::kWordSeparators);
  if (command != kSocketCommand) return false;
  std::string rebuilt(command);
  for (int argument = 1; !arguments.empty(); ++argument) {
    auto [word, rest] = text::SplitField(arguments, text::kWordSeparators);
    arguments = rest;
    rebuilt += ' ';
    if (argument != kSocketIndexArgument) {
      rebuilt += word;
      continue;
    }
    std::int32_t index = text::ParseIntDef(word, 0);
    std::optional<std::int32_t> raised = index > 0 ? RaiseIndex(index, idOffset) : std::nullopt;
    if (raised) {
      AppendNumber(*raised, rebuilt);
      ++counters.converted;
    } else {
      rebuilt += word;
      if (word != "0") {
        LogFailure(failures, line, word);
        ++counters.failed;
      }
    }
  }
  // The counter is the script's, not the line's: once a script has converted anything,
  // every later socket command is written back in its rebuilt form.
  if (counters.converted == 0 || rebuilt == line) return false;
  output = std::move(rebuilt);
  return true;
}

bool ApplyTagRule(std::string_view line, std::int32_t idOffset, ScriptCounters& counters,
                  const LineFailureLog& failures, std::string& output) {
  // The output is built as the original line with each found tag replaced in turn; `copied`
  // is how much of the original line the output already covers, and replacements are
  // searched from there on, so that each pass replaces the tag it found.
  std::string_view scan = line;
  std::size_t copied = 0;
  bool changed = false;
  while (text::ContainsKeyword("ITEMSHOW", scan)) {
    auto [rest, inner] = text::ExtractBetween(scan, kTagOpening, ">");
    if (inner.empty() && rest.starts_with(kTagOpening) &&
        rest.find('>') == std::string_view::npos) {
      break;  // an unclosed tag: scanning on would examine the same text forever
    }
    scan = rest;
    if (inner.empty()) continue;
    auto [number, tail] = text::SplitField(inner, text::kTagSeparator);
    std::int32_t index = text::ParseIntDef(number, 0);
    std::optional<std::int32_t> raised = index > 0 ? RaiseIndex(index, idOffset) : std::nullopt;
    // The whole tag as it stands in the scanned text, from its opening marker to its ">".
    std::string_view old(inner.data() - kTagOpening.size(), kTagOpening.size() + inner.size() + 1);
    if (!raised) {
      LogFailure(failures, old, number);
      ++counters.failed;
      continue;
    }
    ++counters.converted;
    std::size_t at = text::FindIgnoringAsciiCase(line, old, copied);
    if (at == std::string_view::npos) continue;
    if (!changed) {
      output.clear();
      output.reserve(line.size() + line.size() / 4 + 16);
    }
    output.append(line.substr(copied, at - copied));
    output.append(kTagOpening);
    AppendNumber(*raised, output);
    output.append(":").append(tail).append(">");
    copied = at + old.size();
    changed = true;
  }
  if (changed) output.append(line.substr(copied));
  return changed;
}

}  // namespace

bool ConvertScriptLine(std::string_view line, std::int32_t idOffset, ScriptCounters& counters,
                       const LineFailureLog& failures, std::string& output) {
  // A line that mentions the socket command is never examined for tags.
  if (text::ContainsKeyword("SOCKETABLEITEM", line) &&
      !text::ContainsKeyword("CHECKSOCKETABLEITEM", line)) {
    return ApplySocketRule(line, idOffset, counters, failures, output);
  }
  if (text::ContainsKeyword("ITEMSHOW", line))
    return ApplyTagRule(line, idOffset, counters, failures, output);
  return false;
}

}  // namespace larkspan::conversion
