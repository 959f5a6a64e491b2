/*
 * Lays out help text by display columns: the base class supplies the usage and the option names,
 * and these overrides wrap them to width_. The constructor fixes the description column that
 * make_option later reads back through get_column_width.
 */
#include "HelpFormatter.h"

#include <algorithm>

#include "TerminalText.h"

namespace larkspan::cli {

namespace {

// Where an option's name is continued when it takes more than one line.
constexpr std::size_t kNameIndent = 6;
// The description column never leaves less than this for the description.
constexpr std::size_t kLeastDescription = 24;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

}  // namespace

// Widths below 20 count as 20. The description column is 30 at width 80, 16 at width 40 (40 - 24),
// and half the width at 24 or less, where the subtraction would give zero or wrap round.
HelpFormatter::HelpFormatter(std::size_t width) : width_(std::max<std::size_t>(width, 20)) {
  column_width(std::min<std::size_t>(
      30, width_ > kLeastDescription ? width_ - kLeastDescription : width_ / 2));
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
  const std::string description = app->get_description();
  if (description.empty()) return {};
  return Joined(WrapToColumns(description, width_)) + "\n";
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string name) const {
  // Joined ends the last line itself, so the newlines that end the base class's text are taken off
  // first.
  std::string usage = CLI::Formatter::make_usage(app, std::move(name));
  while (!usage.empty() && usage.back() == '\n') usage.pop_back();
  return Joined(WrapToColumns(usage, width_, kNameIndent));
}

std::string HelpFormatter::make_option(const CLI::Option* option, bool isPositional) const {
  const std::size_t column = get_column_width();
  const std::string name = "  " + make_option_name(option, isPositional) + make_option_opts(option);
  const std::string description = make_option_desc(option);
  std::vector<std::string> lines = WrapToColumns(name, width_, kNameIndent);
  std::vector<std::string> described;
  if (!description.empty()) described = WrapToColumns(description, width_ - column);
  std::string text;
  std::size_t first = 0;
  // A short name has its description beside it; a long one, below it.
  if (lines.size() == 1 && DisplayColumns(lines.front()) < column && !described.empty()) {
    // The name is narrower than the column, so at least one space separates the two: with column
    // 30, a 29-column name gets one space and a 30-column name stands above its description.
    text = lines.front() + std::string(column - DisplayColumns(lines.front()), ' ') +
           described.front() + "\n";
    first = 1;
  } else {
    text = Joined(lines);
  }
  for (std::size_t k = first; k < described.size(); ++k)
    text += described[k].empty() ? "\n" : std::string(column, ' ') + described[k] + "\n";
  return text;
}

}  // namespace larkspan::cli
