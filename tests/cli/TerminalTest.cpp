// larkspan-cli on a terminal: a pseudo-terminal of a given width, and the shells that take its
// completion scripts.
#ifndef _WIN32
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using larkspan::testing::ReadBytes;
using larkspan::testing::TempDir;
using larkspan::testing::WriteBytes;
using Arguments = std::vector<std::string>;

#ifndef _WIN32
// An `exitStatus` of -1 also stands for a program ended by a signal.
struct TerminalRun {
  int exitStatus = -1;
  std::string shown;  // what reached the terminal: standard output and standard error
};

// Runs larkspan-cli in `workDir` on a pseudo-terminal `columns` wide, with `environment`
// added (NAME=value).
TerminalRun RunOnTerminal(const Arguments& arguments, const fs::path& workDir,
                          unsigned short columns, const std::vector<std::string>& environment) {
  // The size goes in with the fork, so the program finds it at its first look. Set afterwards, it
  // would race with the program's start.
  struct winsize size {};
  size.ws_col = columns;
  size.ws_row = 50;
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  // The child must leave through execv or _exit: returning would run the rest of the tests a
  // second time. 126 and 127 show up in `exitStatus` and tell a missing folder from a program that
  // did not start.
  if (child == 0) {
    if (chdir(workDir.c_str()) != 0) _exit(126);
    // Only what the test names speaks of colour or of the terminal.
    unsetenv("NO_COLOR");
    unsetenv("TERM");
    // putenv keeps the pointer instead of copying the text, which is fine here as `environment`
    // lives until execv replaces the process.
    for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
    std::vector<char*> argv{const_cast<char*>(LARKSPAN_CLI_PATH)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(LARKSPAN_CLI_PATH, argv.data());
    _exit(127);
  }
  TerminalRun run;
  char buffer[4096];
  // Everything is read before the child is waited for. The other way round, a child that fills the
  // terminal's buffer would block on its write while the parent blocks in waitpid.
  for (;;) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      run.shown.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program and its terminal are gone
    }
  }
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Judges by the lead byte of a character that must not be empty: 完 starts with 0xE5 and counts 2,
// "a" counts 1. A narrow sign of three bytes, such as a dash, would be counted as 2.
std::size_t CharacterColumns(std::string_view character) {
  // The texts of these tests: ASCII, and Chinese characters and punctuation, which are wide.
  return static_cast<unsigned char>(character.front()) >= 0xE0 ? 2 : 1;
}

// The rows that remain on a terminal `columns` wide after `shown`: it moves back with CR,
// erases with ESC [ K, skips other sequences, and wraps a character that does not fit.
std::vector<std::string> ScreenRows(const std::string& shown, std::size_t columns) {
  // A cell's index is its column. A wide character sits in its first cell and leaves an empty
  // string in the second, so joining the cells yields it once.
  std::vector<std::vector<std::string>> rows(1);
  std::size_t column = 0;
  for (std::size_t k = 0; k < shown.size();) {
    const char c = shown[k];
    // Only the column moves; the old cells stay until they are overwritten or erased, which is how
    // a remnant of a longer line becomes visible.
    if (c == '\r') {
      column = 0;
      ++k;
    } else if (c == '\n') {
      rows.emplace_back();
      column = 0;
      ++k;
    } else if (c == '\033' && k + 1 < shown.size() && shown[k + 1] == '[') {
      // A sequence ends at the first byte from @ to ~, such as the m of ESC [ 3 1 m. One cut off
      // by the end of the text puts `k` past the size, which ends the loop.
      std::size_t end = k + 2;
      while (end < shown.size() && !(shown[end] >= '@' && shown[end] <= '~')) ++end;
      if (end < shown.size() && shown[end] == 'K' && rows.back().size() > column)
        rows.back().resize(column);
      k = end + 1;
    } else {
      std::size_t length = 1;
      while (k + length < shown.size() && (shown[k + length] & 0xC0) == 0x80) ++length;
      const std::string character = shown.substr(k, length);
      const std::size_t width = CharacterColumns(character);
      // On 40 columns a wide character at column 39 needs 41 and moves to a new row, while one at
      // 38 fills the row exactly. A full row wraps only when the next character comes, so a CR in
      // between still returns to its start.
      if (column + width > columns) {
        rows.emplace_back();
        column = 0;
      }
      auto& row = rows.back();
      if (row.size() < column + width) row.resize(column + width, " ");
      row[column] = character;
      if (width == 2) row[column + 1] = "";
      column += width;
      k += length;
    }
  }
  std::vector<std::string> text;
  for (const auto& row : rows) {
    std::string line;
    for (const auto& cell : row) line += cell;
    // Blanks at the end are dropped, so spaces drawn over old text do not count. For a blank row
    // find_last_not_of gives npos, and adding 1 makes it 0, which erases the whole line.
    line.erase(line.find_last_not_of(' ') + 1);
    text.push_back(line);
  }
  return text;
}

class TerminalTest : public ::testing::Test {
 protected:
  // An Envir directory of `count` scripts (the trigger file is one), and the plug-in's files.
  void MakeEnvir(int count) {
    // This file is the first of the `count`, so the loop starts at 1: 3000 gives it and 2999 files
    // in Npc_def.
    WriteBytes(work / "Envir" / "Market_Def" / "QFunction-0.txt", "[@DropItem5]\n");
    for (int k = 1; k < count; ++k) {
      WriteBytes(work / "Envir" / "Npc_def" / ("s" + std::to_string(k) + ".txt"),
                 "<ItemShow:5:x>\n");
    }
    fs::copy(fs::path(LARKSPAN_EXAMPLES_DIR) / "Plugin", work.path(), fs::copy_options::recursive);
  }

  TempDir work;
};

TEST_F(TerminalTest, OneProgressLineFitsTheTerminalAndGivesWayToTheFinalCount) {
  MakeEnvir(3000);
  // Both widths use one tree, so the second run meets scripts that the first has already
  // converted.
  for (unsigned short columns : {80, 40}) {
    SCOPED_TRACE(columns);
    const TerminalRun run = RunOnTerminal({"--envir", "Envir", "--yes", "--no-backup", "--again"},
                                          work.path(), columns, {"TERM=xterm"});
    ASSERT_EQ(run.exitStatus, 0) << run.shown;
    // Looks at the raw bytes, not the rows. Without it, a run that never drew a bar would pass the
    // checks below that none is left.
    EXPECT_NE(run.shown.find("] 3000/3000"), std::string::npos) << "the bar was drawn";
    const std::vector<std::string> rows = ScreenRows(run.shown, columns);
    std::string screen;
    for (const auto& row : rows) screen += row + "\n";
    // The whole row must match, so a remnant to the right of the count fails as well.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "完成 3000/3000"), rows.end()) << screen;
    for (const auto& row : rows) {
      EXPECT_EQ(row.find("正在"), std::string::npos) << "a status was left behind\n" << screen;
      EXPECT_EQ(row.find(" [#"), std::string::npos) << "a bar was left behind\n" << screen;
      EXPECT_EQ(row.find(" [-"), std::string::npos) << "a bar was left behind\n" << screen;
    }
  }
}

TEST_F(TerminalTest, QuietShowsNoStatusAndNoProgress) {
  MakeEnvir(50);
  const TerminalRun run = RunOnTerminal({"--envir", "Envir", "--yes", "--no-backup", "--quiet"},
                                        work.path(), 80, {"TERM=xterm"});
  ASSERT_EQ(run.exitStatus, 0) << run.shown;
  EXPECT_EQ(run.shown.find("正在"), std::string::npos) << run.shown;
  EXPECT_EQ(run.shown.find("完成"), std::string::npos) << run.shown;
  // Rules out the bar and the ESC [ sequences at once.
  EXPECT_EQ(run.shown.find('['), std::string::npos) << run.shown;
  EXPECT_NE(run.shown.find("Log: "), std::string::npos) << "the final report stays";
}

TEST_F(TerminalTest, TheDiffIsColouredOnlyAsColorNoColorAndTermSay) {
  MakeEnvir(1);
  struct Case {
    std::vector<std::string> environment;
    Arguments extra;
    bool coloured;
  };
  const Case cases[] = {
      {{"TERM=xterm"}, {}, true},
      {{"TERM=xterm", "NO_COLOR=1"}, {}, false},
      {{"TERM=xterm", "NO_COLOR="}, {}, true},
      {{"TERM=dumb"}, {}, false},
      {{"TERM=xterm"}, {"--color=never"}, false},
      {{"TERM=xterm", "NO_COLOR=1"}, {"--color=always"}, true},
  };
  for (const Case& c : cases) {
    // With --dry-run the tree stays unconverted, so each case gets the same diff from the one
    // tree.
    Arguments arguments{"--envir", "Envir", "--dry-run", "--diff"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    // Standard error on the terminal too: its status line is drawn without a sequence.
    const TerminalRun run = RunOnTerminal(arguments, work.path(), 80, c.environment);
    const std::string shown = ::testing::PrintToString(c.environment) + " " +
                              ::testing::PrintToString(c.extra) + "\n" + run.shown;
    ASSERT_EQ(run.exitStatus, 0) << shown;
    // The fixture's item 5 appears as 10005. The diff must be there first, or a run that printed
    // nothing would pass as uncoloured. The text is sought in one piece, so no sequence may split
    // it.
    ASSERT_NE(run.shown.find("+[@DropItem10005]"), std::string::npos) << shown;
    EXPECT_EQ(run.shown.find('\033') != std::string::npos, c.coloured) << shown;
  }
  // A dumb terminal gets each status as a line of its own, without a sequence.
  const TerminalRun dumb = RunOnTerminal({"--envir", "Envir", "--yes", "--no-backup", "--again"},
                                         work.path(), 80, {"TERM=dumb"});
  EXPECT_EQ(dumb.shown.find('\033'), std::string::npos) << dumb.shown;
  // The breaks on both sides show that the status has the line to itself. The terminal makes each
  // "\n" into "\r\n".
  EXPECT_NE(dumb.shown.find("\r\n正在转换QF触发\r\n"), std::string::npos) << dumb.shown;
}

// Counts each character at its lead byte and skips the continuation bytes: "完成 a" gives 2 + 2 + 1
// + 1 = 6.
std::size_t TextColumns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if ((text[k] & 0xC0) == 0x80) continue;
    columns += CharacterColumns(text.substr(k));
  }
  return columns;
}

// The lines' widest, in columns.
std::size_t WidestLine(const std::string& text) {
  std::size_t widest = 0;
  std::size_t start = 0;
  // Measures the stretches that end in a line break; text after the last one is not counted.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string_view line(text.data() + start, end - start);
    // The terminal adds this "\r", which would otherwise count as a column.
    if (line.ends_with('\r')) line.remove_suffix(1);
    widest = std::max(widest, TextColumns(line));
  }
  return widest;
}

TEST_F(TerminalTest, TheHelpFitsTheTerminalOrEightyColumns) {
  for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=zh_CN.UTF-8"}) {
    for (unsigned short columns : {60, 80, 120}) {
      const TerminalRun run = RunOnTerminal({"--help"}, work.path(), columns, {locale});
      ASSERT_EQ(run.exitStatus, 0) << run.shown;
      EXPECT_LE(WidestLine(run.shown), columns) << locale << "\n" << run.shown;
      // The paragraphs fill the width rather than keeping the narrowest.
      EXPECT_GT(WidestLine(run.shown), columns - 12u) << locale << "\n" << run.shown;
    }
  }
  // Here the output goes to no terminal, so there is no width to ask for and the widest line must
  // lie between 71 and 80.
  const auto toFile = larkspan::testing::RunProgram(LARKSPAN_CLI_PATH, {"--help"}, work.path(), "");
  EXPECT_LE(WidestLine(toFile.out), 80u) << toFile.out;
  EXPECT_GT(WidestLine(toFile.out), 70u) << toFile.out;
}

// Makes one word for the shell. A single quote cannot stand inside single quotes, so it closes
// them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool HasProgram(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// What `command` prints in the work folder, with the scripts of each shell written there.
class CompletionTest : public ::testing::Test {
 protected:
  // The status goes through a file because std::system would report that of the final echo, hence
  // the "0\n" with its line break. Both streams land in one file, so an empty result also means no
  // complaint. The redirection covers only the last part of a compound `command`.
  std::string Output(const std::string& command) {
    const std::string line = "cd " + Quoted(work.path().string()) + " && " + command +
                             " >output.txt 2>&1; echo $? >status.txt";
    std::system(line.c_str());
    lastStatus = ReadBytes(work / "status.txt");
    return ReadBytes(work / "output.txt");
  }
  void WriteScript(const std::string& shell, const std::string& file) {
    WriteBytes(work / file, Output(Quoted(LARKSPAN_CLI_PATH) + " --completions " + shell));
    // Checks the Output call made just above, as each call overwrites `lastStatus`. A failure here
    // leaves this helper only, and the calling test goes on.
    ASSERT_EQ(lastStatus, "0\n");
  }
  void SetUp() override {
    // The names share the E that the tests complete. The space shows whether a name is split into
    // words, and the plain file shows whether an option for folders offers files.
    fs::create_directories(work / "Envir one");
    fs::create_directories(work / "Edited");
    WriteBytes(work / "Effects.txt", "");
  }

  TempDir work;
  std::string lastStatus;
};

TEST_F(CompletionTest, BashCompletesOptionsFoldersFilesAndValues) {
  WriteScript("bash", "completion.bash");
  // With -n bash parses the script without running it, so a syntax error is reported before the
  // completions are tried.
  ASSERT_EQ(Output("bash -n completion.bash"), "");
  EXPECT_EQ(lastStatus, "0\n");
  // The function t plays the part of the shell: its arguments become the words typed, the last of
  // them is the one to complete, and each reply is printed with a "|" after it. "--color = n" is
  // three words because bash splits --color=n at the sign.
  const std::string complete = Output(
      "bash -c 'source ./completion.bash; complete -p larkspan-cli;"
      " t() { COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=();"
      " _larkspan_cli; printf \"%s|\" \"${COMPREPLY[@]}\"; echo; };"
      " t larkspan-cli --env; t larkspan-cli --envir E; t larkspan-cli --effects E;"
      " t larkspan-cli --color al; t larkspan-cli --color = n; t larkspan-cli --restore --fo;"
      " t larkspan-cli --completions p; t larkspan-cli --offset 1'");
  // The last line is an empty reply: printf uses its format once even without arguments, which
  // leaves a single "|".
  EXPECT_EQ(complete,
            "complete -F _larkspan_cli larkspan-cli\n"
            "--envir|\n"
            "Edited|Envir one|\n"
            "Edited|Effects.txt|Envir one|\n"
            "always|\n"
            "never|\n"
            "--force|\n"
            "powershell|\n"
            "|\n");
  // A folder whose name is a pattern is offered as itself.
  for (const char* folder : {"Q*", "Qa", "Qb"}) fs::create_directories(work / folder);
  // Expanded as a pattern, Q* would match Qa and Qb too, so a single reply shows that the name was
  // taken literally.
  EXPECT_EQ(Output("bash -c 'source ./completion.bash; COMP_WORDS=(larkspan-cli --envir \"Q*\");"
                   " COMP_CWORD=2; _larkspan_cli; printf \"%s|\" \"${COMPREPLY[@]}\"'"),
            "Q*|");
}

TEST_F(CompletionTest, ZshAndFishTakeTheirScripts) {
  if (HasProgram("zsh")) {
    WriteScript("zsh", "_larkspan-cli");
    EXPECT_EQ(Output("zsh -n _larkspan-cli"), "");
    EXPECT_EQ(lastStatus, "0\n");
  }
  // The skip ends the test, so the zsh part has to come first. A missing zsh is passed over
  // without a skip.
  if (!HasProgram("fish")) GTEST_SKIP() << "fish is not installed";
  WriteScript("fish", "larkspan-cli.fish");
  // --no-config and a HOME in the work folder keep the user's own fish setup out of the result.
  // Fish prints each candidate with a tab before its description.
  const std::string completed = Output(
      "HOME=. fish --no-config -c 'source larkspan-cli.fish; complete -C \"larkspan-cli --env\";"
      " complete -C \"larkspan-cli --color \"; complete -C \"larkspan-cli --envir E\"'");
  EXPECT_NE(completed.find("--envir\tThe server's Envir directory"), std::string::npos)
      << completed;
  EXPECT_NE(completed.find("always\t"), std::string::npos) << completed;
  EXPECT_NE(completed.find("Envir one/"), std::string::npos) << completed;
  // It starts with E as well, so its absence shows that --envir offers folders only.
  EXPECT_EQ(completed.find("Effects.txt"), std::string::npos) << completed;
}
#endif

}  // namespace
