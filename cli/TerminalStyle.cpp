/*
 * Decides from the --color choice, the kind of stream and the environment whether to colour output
 * and redraw a status line, without querying the terminal itself.
 */
#include "TerminalStyle.h"

namespace larkspan::cli {

std::optional<ColourChoice> ParseColourChoice(std::string_view text) {
  if (text == "auto") return ColourChoice::Auto;
  if (text == "always") return ColourChoice::Always;
  if (text == "never") return ColourChoice::Never;
  return std::nullopt;
}

bool UsesColour(ColourChoice choice, StreamKind stream, const StyleEnvironment& environment) {
  switch (choice) {
    case ColourChoice::Never:
      return false;
    case ColourChoice::Always:
      return !stream.terminal || stream.understandsVt;
    case ColourChoice::Auto:
      // An unset TERM differs from "dumb" and so allows colour; NO_COLOR set to an empty string
      // does too.
      return stream.terminal && stream.understandsVt && environment.term != "dumb" &&
             !(environment.noColor && !environment.noColor->empty());
  }
  return false;
}

bool DrawsLiveLine(StreamKind stream, const StyleEnvironment& environment) {
  return stream.terminal && environment.term != "dumb";
}

}  // namespace larkspan::cli
