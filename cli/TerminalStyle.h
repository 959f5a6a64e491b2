// When larkspan-cli colours its output and redraws its status line in place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace larkspan::cli {

enum class ColourChoice { Auto, Always, Never };

// The values of --color: "auto", "always", "never".
std::optional<ColourChoice> ParseColourChoice(std::string_view text);

// What a stream is: a terminal or not, and whether it understands VT sequences (a terminal
// does; a Windows console only where it took the VT mode).
struct StreamKind {
  bool terminal = false;
  bool understandsVt = false;
};

// The variables that speak of colour and of the terminal's abilities.
struct StyleEnvironment {
  std::optional<std::string> noColor;  // NO_COLOR
  std::optional<std::string> term;     // TERM
};

// `always` colours anything but a console that cannot take VT sequences; `auto` colours a
// terminal that understands them, unless NO_COLOR is set and not empty or TERM is "dumb".
bool UsesColour(ColourChoice choice, StreamKind stream, const StyleEnvironment& environment);

// A status line is redrawn in place (with a carriage return, which every console takes) on a
// terminal that is not "dumb"; anywhere else each status is a line of its own.
bool DrawsLiveLine(StreamKind stream, const StyleEnvironment& environment);

}  // namespace larkspan::cli
