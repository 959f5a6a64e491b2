#include "core/steps/ScriptLineRules.h"

#include <charconv>

#include "core/encoding/AnsiText.h"
#include "core/lines/ScriptFields.h"
#include "core/lines/WorkingLine.h"
#include "core/steps/IndexOffset.h"
#include "core/steps/LogLabels.h"

namespace larkspan::core {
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
  failures.log.push_back(LogLabels().lineNumber + AnsiString::Decimal(failures.lineNumber));
  failures.log.push_back(LogLabels().failed + core::ForAnsiOutput(what, failures.encoding) +
                         "->"_ansi + core::ForAnsiOutput(number, failures.encoding));
}

// The index raised by the offset, or nothing when the text is no index: not a whole number,
// a value that does not fit 32 bits, a number of 0 or less, or a sum past the largest index.
std::optional<std::int32_t> RaisedIndexOf(std::string_view text, std::int32_t idOffset) {
  std::optional<std::int32_t> index = core::ParseInt32(text);
  if (!index || *index <= 0) return std::nullopt;
  return RaiseIndex(*index, idOffset);
}

bool ApplySocketRule(std::string_view line, std::int32_t idOffset, ScriptCounters& counters,
                     const LineFailureLog& failures, LineOutput* output) {
  auto [command, arguments] = core::SplitField(line, core::kWordSeparators);
  if (command != kSocketCommand) return false;
  std::string rebuilt(command);
  for (int argument = 1; !arguments.empty(); ++argument) {
    auto [word, rest] = core::SplitField(arguments, core::kWordSeparators);
    arguments = rest;
    rebuilt += ' ';
    if (argument != kSocketIndexArgument) {
      rebuilt += word;
      continue;
    }
    std::optional<std::int32_t> raised = RaisedIndexOf(word, idOffset);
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
  if (output) output->Append(rebuilt);
  return true;
}

bool ApplyTagRule(std::string_view line, std::int32_t idOffset, ScriptCounters& counters,
                  const LineFailureLog& failures, LineOutput* output) {
  // The output is the line with each tag replaced where it stands: the scanned text is a
  // part of the line, so a found tag's place in the line is known. `copied` is how much of
  // the line the output already covers.
  std::string_view scan = line;
  std::size_t copied = 0;
  bool changed = false;
  while (core::ContainsKeyword("ITEMSHOW", scan)) {
    auto [rest, inner] = core::ExtractBetween(scan, kTagOpening, ">");
    if (inner.empty() && rest.starts_with(kTagOpening) &&
        rest.find('>') == std::string_view::npos) {
      break;  // an unclosed tag: scanning on would examine the same text forever
    }
    scan = rest;
    if (inner.empty()) continue;
    auto [number, tail] = core::SplitField(inner, core::kTagSeparator);
    std::optional<std::int32_t> raised = RaisedIndexOf(number, idOffset);
    // The whole tag, from its opening marker to its ">".
    const auto innerStart = static_cast<std::size_t>(inner.data() - line.data());
    const std::size_t tagStart = innerStart - kTagOpening.size();
    const std::size_t tagEnd = innerStart + inner.size() + 1;
    if (!raised) {
      LogFailure(failures, line.substr(tagStart, tagEnd - tagStart), number);
      ++counters.failed;
      continue;
    }
    ++counters.converted;
    if (output) {
      std::string number;
      AppendNumber(*raised, number);
      output->Append(line.substr(copied, tagStart - copied));
      output->Append(kTagOpening);
      output->Append(number);
      output->Append(":");
      output->Append(tail);
      output->Append(">");
    }
    copied = tagEnd;
    changed = true;
  }
  if (changed && output) output->Append(line.substr(copied));
  return changed;
}

}  // namespace

bool ConvertScriptLine(std::string_view line, std::int32_t idOffset, ScriptCounters& counters,
                       const LineFailureLog& failures, std::string& output) {
  class StringOutput : public LineOutput {
   public:
    explicit StringOutput(std::string& text) : text_(text) { text_.clear(); }
    void Append(std::string_view piece) override { text_ += piece; }

   private:
    std::string& text_;
  };
  StringOutput into(output);
  return ConvertScriptLine(line, idOffset, counters, failures, &into);
}

bool ConvertScriptLine(std::string_view line, std::int32_t idOffset, ScriptCounters& counters,
                       const LineFailureLog& failures, LineOutput* output) {
  // A line that mentions the socket command is never examined for tags.
  if (core::ContainsKeyword("SOCKETABLEITEM", line) &&
      !core::ContainsKeyword("CHECKSOCKETABLEITEM", line)) {
    return ApplySocketRule(line, idOffset, counters, failures, output);
  }
  if (core::ContainsKeyword("ITEMSHOW", line))
    return ApplyTagRule(line, idOffset, counters, failures, output);
  return false;
}

}  // namespace larkspan::core
