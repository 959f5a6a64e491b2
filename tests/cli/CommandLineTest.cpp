// The option table as --help shows it and the completion scripts take it.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Completions.h"
#include "TerminalText.h"

namespace {

namespace cli = larkspan::cli;
using larkspan::core::MessageLanguage;

// Builds the option table in-process for a chosen language and width, then checks the two texts
// made from it, the help and the completion scripts. The words, options and CLI::App are set up
// first, DeclareCommandLine fills the app, and only then is the app asked for its help or handed
// to CompletionScript. The real program is not started.
std::string HelpAt(std::size_t width, MessageLanguage language) {
  const cli::TerminalWords words(language);
  cli::CommandLineOptions options;
  CLI::App app{words(larkspan::core::Message(larkspan::core::MessageId::HelpIntro)).bytes(),
               "larkspan-cli"};
  cli::DeclareCommandLine(app, options, words, width, "larkspan-cli 0");
  return app.help();
}

TEST(CommandLineTest, NoLineOfTheHelpIsWiderThanTheTerminal) {
  for (MessageLanguage language : {MessageLanguage::English, MessageLanguage::Chinese}) {
    for (std::size_t width : {60, 80}) {
      const std::string help = HelpAt(width, language);
      std::istringstream lines(help);
      std::size_t count = 0;
      // Width is compared in display columns because bytes would overstate Chinese text: a common
      // character takes three bytes in UTF-8 but two columns on a terminal.
      for (std::string line; std::getline(lines, line); ++count)
        EXPECT_LE(cli::DisplayColumns(line), width) << width << ": " << line;
      // Guards the loop above, which would pass without checking anything if the help came out
      // empty.
      EXPECT_GT(count, 40u);
      for (const char* option : {"--envir", "--color", "--quiet", "-V,--version", "--completions"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
  }
  // The help's paragraphs fill the width they are given.
  EXPECT_NE(HelpAt(80, MessageLanguage::English)
                .find("Converts a game server's Envir directory and a light-pillar plug-in's "
                      "effect\nfiles"),
            std::string::npos);
}

TEST(CommandLineTest, EachShellsScriptNamesTheOptionsAndTheirValues) {
  const cli::TerminalWords words(MessageLanguage::English);
  cli::CommandLineOptions options;
  CLI::App app{"", "larkspan-cli"};
  cli::DeclareCommandLine(app, options, words, 80, "larkspan-cli 0");
  struct Case {
    const char* shell;
    std::vector<std::string> pieces;
  };
  // Pieces are matched as exact substrings, line breaks and indentation included. In the zsh rows
  // '\'' closes the quoted string, adds an escaped apostrophe and opens the string again, so that
  // "server's" survives the shell's quoting.
  const Case cases[] = {
      {"bash",
       {"complete -F _larkspan_cli larkspan-cli", "    --envir)\n      compopt -o filenames",
        "compgen -d", "compgen -f", "'auto\nalways\nnever'"}},
      {"zsh",
       {"#compdef larkspan-cli", "'--envir=[The server'\\''s Envir directory]:folder:_files -/'",
        "'--effects=[The plug-in'\\''s effect definition file]:file:_files'",
        ":value:(auto always never)", "'--restore=[", "]::folder:_files -/'"}},
      {"fish",
       {"complete -c larkspan-cli -s V -l version",
        "-l envir -x -a '(__fish_complete_directories (commandline -ct))'", "-l effects -r -F",
        "-l color -x -a 'auto always never'"}},
      {"powershell",
       {"Register-ArgumentCompleter -Native -CommandName 'larkspan-cli', 'larkspan-cli.exe'",
        "$directoryOptions = @('--envir', '--backup', '--restore')",
        "$fileOptions = @('--effects', '--bindings')", "'--color' = @('auto', 'always', 'never')"}},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> script = cli::CompletionScript(app, "larkspan-cli", c.shell);
    // Stops the test here, since the loop below dereferences the script.
    ASSERT_TRUE(script) << c.shell;
    for (const std::string& piece : c.pieces)
      EXPECT_NE(script->find(piece), std::string::npos) << c.shell << ": " << piece << "\n"
                                                        << *script;
  }
  // A shell that has no script gives an empty optional, not an empty script.
  EXPECT_FALSE(cli::CompletionScript(app, "larkspan-cli", "tcsh"));
}

}  // namespace
