/*
 * Checks two separate decisions about an output stream: whether to colour it, and whether a line
 * on it may be redrawn in place. Both get the stream's abilities and the environment as values, so
 * no case depends on the terminal or the variables of the machine that runs the tests.
 */
#include "TerminalStyle.h"

#include <gtest/gtest.h>

namespace {

using larkspan::cli::ColourChoice;
using larkspan::cli::DrawsLiveLine;
using larkspan::cli::StreamKind;
using larkspan::cli::StyleEnvironment;
using larkspan::cli::UsesColour;

TEST(TerminalStyleTest, ColoursAsTheChoiceTheStreamAndTheEnvironmentSay) {
  const StreamKind terminal{true, true};
  const StreamKind pipe{false, false};
  const StreamKind oldConsole{true, false};  // a Windows console without the VT mode
  struct Case {
    ColourChoice choice;
    StreamKind stream;
    StyleEnvironment environment;
    bool colour;
  };
  // Always outranks NO_COLOR, a dumb TERM and even a pipe, but not a terminal without VT mode,
  // which would show the sequences as text. Under Auto, one objection is enough to switch colour
  // off.
  const Case cases[] = {
      {ColourChoice::Auto, terminal, {}, true},
      {ColourChoice::Auto, pipe, {}, false},
      {ColourChoice::Auto, oldConsole, {}, false},
      {ColourChoice::Auto, terminal, {"1", "xterm"}, false},
      {ColourChoice::Auto, terminal, {"", "xterm"}, true},  // NO_COLOR set but empty
      {ColourChoice::Auto, terminal, {std::nullopt, "dumb"}, false},
      {ColourChoice::Always, pipe, {"1", "dumb"}, true},
      {ColourChoice::Always, oldConsole, {}, false},
      {ColourChoice::Never, terminal, {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UsesColour(c.choice, c.stream, c.environment), c.colour)
        << static_cast<int>(c.choice) << " terminal " << c.stream.terminal << " vt "
        << c.stream.understandsVt << " NO_COLOR " << c.environment.noColor.value_or("(unset)")
        << " TERM " << c.environment.term.value_or("(unset)");
  }
  EXPECT_EQ(larkspan::cli::ParseColourChoice("always"), ColourChoice::Always);
  // An unknown word gives no choice at all rather than falling back to Auto.
  EXPECT_FALSE(larkspan::cli::ParseColourChoice("yes"));
}

TEST(TerminalStyleTest, RedrawsALineOnlyOnATerminalThatCan) {
  EXPECT_TRUE(DrawsLiveLine({true, true}, {std::nullopt, "xterm-256color"}));
  // NO_COLOR has no say in redrawing, and an unset TERM does not count as dumb.
  EXPECT_TRUE(DrawsLiveLine({true, true}, {"1", std::nullopt}));
  EXPECT_FALSE(DrawsLiveLine({true, true}, {std::nullopt, "dumb"}));
  EXPECT_TRUE(DrawsLiveLine({true, false}, {}));  // a carriage return needs no VT mode
  EXPECT_FALSE(DrawsLiveLine({false, false}, {}));
}

}  // namespace
