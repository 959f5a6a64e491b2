/*
 * Turns the options declared on a CLI11 app into a completion script for one of four shells.
 * CompletedOptions first reduces each option to its names, the kind of value it takes, its choices
 * and a short description; the shell's own function then writes that list out as script text. Each
 * shell has its own quoting, so text must go through the helper that belongs to the script being
 * built. An option added to the app needs no change here unless it brings a new kind of value.
 */
#include "Completions.h"

#include <vector>

#include "CommandLine.h"

namespace larkspan::cli {

namespace {

// Decides what a shell offers after the option: nothing of its own for None, folders, files, a
// fixed list, or a free value with no suggestions.
enum class ValueKind { None, Directory, File, Choice, Text };

struct CompletedOption {
  std::vector<std::string> names;  // "--envir", "-V"
  ValueKind value = ValueKind::None;
  // The value may be left out, so the next word can just as well be another option.
  bool valueOptional = false;
  // Filled only when `value` is Choice.
  std::vector<std::string> choices;
  std::string description;  // its first line
};

// The values of an option checked against a set, which CLI11 adds to its type name as
// ":{a,b,c}".
std::vector<std::string> ChoicesOf(const std::string& typeName) {
  // For "WHEN:{auto,always,never}" `open` is 4 and `close` 23, so the list is the 17 characters
  // from 6 on and splits into three choices.
  std::vector<std::string> choices;
  const std::size_t open = typeName.find(":{");
  // If ":{" was not found, this search starts past the end and finds nothing either.
  const std::size_t close = typeName.find('}', open);
  if (open == std::string::npos || close == std::string::npos) return choices;
  std::string list = typeName.substr(open + 2, close - open - 2);
  std::size_t start = 0;
  for (std::size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
    choices.push_back(list.substr(start, comma - start));
  // The last choice has no comma after it, so the loop leaves it over; a list of one arrives here
  // whole.
  choices.push_back(list.substr(start));
  return choices;
}

// A shell shows the description beside the option: the help's text up to its first aside,
// cut after a word when it is still long.
std::string ShortDescription(std::string text) {
  constexpr std::size_t kLong = 72;
  // An end that does not occur gives npos, and substr then keeps the whole text.
  for (const char* end : {"\n", " (", "; "}) text = text.substr(0, text.find(end));
  // Three bytes are set aside for the dots: a space found at 69, the furthest looked at, gives 69
  // + 3 = 72.
  if (text.size() > kLong) text = text.substr(0, text.rfind(' ', kLong - 3)) + "...";
  return text;
}

std::vector<CompletedOption> CompletedOptions(const CLI::App& app) {
  std::vector<CompletedOption> completed;
  for (const CLI::Option* option : app.get_options()) {
    CompletedOption one;
    // CLI11 stores the names without their dashes, and the scripts need them as they are typed.
    for (const auto& name : option->get_snames()) one.names.push_back("-" + name);
    for (const auto& name : option->get_lnames()) one.names.push_back("--" + name);
    one.description = ShortDescription(option->get_description());
    // A flag expects no value; --restore's folder may be left out.
    if (option->get_type_size() != 0 && option->get_expected_max() != 0) {
      const std::string type = option->get_type_name();
      one.valueOptional = option->get_expected_min() == 0;
      one.choices = ChoicesOf(type);
      // Choices are tested first because their type name also starts with a plain word, such as
      // WHEN. The others are compared by their start, so anything CLI11 adds after the word does
      // no harm.
      if (!one.choices.empty()) {
        one.value = ValueKind::Choice;
      } else if (type.starts_with(kDirectoryValue) || type.starts_with(kFolderValue)) {
        one.value = ValueKind::Directory;
      } else if (type.starts_with(kFileValue)) {
        one.value = ValueKind::File;
      } else {
        one.value = ValueKind::Text;
      }
    }
    completed.push_back(std::move(one));
  }
  return completed;
}

// Puts `between` only between words, so an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& words, std::string_view between) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : std::string(between)) + word;
  return text;
}

// The text inside single quotes of a POSIX shell.
std::string SingleQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Gives a name fit for a shell function: larkspan-cli becomes _larkspan_cli.
std::string FunctionName(std::string_view program) {
  std::string name = "_";
  for (char c : program) name += (c == '-' || c == '.') ? '_' : c;
  return name;
}

// What compgen gives, one a line: never split again or expanded as a pattern, so that a
// folder named "E*" is offered as itself and not as every folder it matches.
std::string BashReply(const std::string& compgenArguments) {
  // The "--" keeps compgen from reading a typed word such as "-q" as an option of its own.
  return "mapfile -t COMPREPLY < <(compgen " + compgenArguments + " -- \"$cur\")";
}

// Writes one case branch for each option that takes a value, chosen by the word before the cursor.
// Flags get no branch, so after them the script falls through to the list of all option names.
std::string BashScript(const std::vector<CompletedOption>& options, std::string_view program) {
  std::vector<std::string> allNames;
  std::vector<std::string> cases;
  for (const auto& option : options) {
    allNames.insert(allNames.end(), option.names.begin(), option.names.end());
    if (option.value == ValueKind::None) continue;
    std::string action;
    switch (option.value) {
      case ValueKind::Directory:
        // With "filenames" set, bash treats the replies as paths: it quotes spaces and ends a
        // folder with a slash. Errors are discarded so that none shows up in the prompt.
        action = "compopt -o filenames 2>/dev/null; " + BashReply("-d");
        break;
      case ValueKind::File:
        action = "compopt -o filenames 2>/dev/null; " + BashReply("-f");
        break;
      case ValueKind::Choice:
        // Joined by newlines because the script sets IFS to a newline, and compgen splits its word
        // list by IFS.
        action = BashReply("-W " + SingleQuoted(Joined(option.choices, "\n")));
        break;
      default:
        // An empty reply followed by the return keeps option names from being offered where a free
        // value belongs.
        action = "COMPREPLY=()";
        break;
    }
    // An optional value: an option may come in its place.
    if (option.valueOptional)
      action = "if [[ $cur != -* ]]; then " + action + "; return; fi";
    else
      action += "; return";
    cases.push_back("    " + Joined(option.names, "|") + ")\n      " + action + "\n      ;;");
  }
  const std::string function = FunctionName(program);
  // For --color=al bash passes the words "--color", "=" and "al": `prev` is "=", so the script
  // looks one word further back and finds --color. For --color= the "=" is `cur` itself, which is
  // emptied, and `prev` is already right.
  return "# bash completion for " + std::string(program) + "\n" + function +
         "() {\n"
         "  local IFS=$'\\n'\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
         "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
         "  # bash splits --option=value at the \"=\".\n"
         "  if [[ $cur == = ]]; then\n"
         "    cur=\n"
         "  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
         "    prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
         "  fi\n"
         "  case $prev in\n" +
         Joined(cases, "\n") +
         "\n  esac\n"
         "  " +
         BashReply("-W " + SingleQuoted(Joined(allNames, "\n"))) +
         "\n"
         "}\n"
         "complete -F " +
         function + " " + std::string(program) + "\n";
}

// In an _arguments entry, brackets enclose the description and colons separate the parts, so both
// are escaped, as is the backslash itself.
std::string ZshDescription(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '[' || c == ']' || c == '\\' || c == ':') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Writes one _arguments entry for each name, so an option with a short and a long name gets two.
// --envir becomes '--envir=[...]:folder:_files -/'.
std::string ZshScript(const std::vector<CompletedOption>& options, std::string_view program) {
  std::string script = "#compdef " + std::string(program) + "\n\n_arguments -s \\\n";
  for (const auto& option : options) {
    for (const auto& name : option.names) {
      std::string zshArgument = name;
      // The "=" lets a long option take its value after an equals sign or as the next word.
      if (option.value != ValueKind::None) zshArgument += name.starts_with("--") ? "=" : "";
      zshArgument += "[" + ZshDescription(option.description) + "]";
      // Two colons tell zsh that the value may be missing.
      const std::string colon = option.valueOptional ? "::" : ":";
      switch (option.value) {
        case ValueKind::None:
          break;
        case ValueKind::Directory:
          zshArgument += colon + "folder:_files -/";
          break;
        case ValueKind::File:
          zshArgument += colon + "file:_files";
          break;
        case ValueKind::Choice:
          zshArgument += colon + "value:(" + Joined(option.choices, " ") + ")";
          break;
        case ValueKind::Text:
          // The blank action makes zsh show the message and suggest nothing.
          zshArgument += colon + "value: ";
          break;
      }
      script += "  " + SingleQuoted(zshArgument) + " \\\n";
    }
  }
  // Drops the last space, backslash and newline, three characters; otherwise the command would
  // continue onto the next line. This holds without options too, as the opening line ends the same
  // way.
  script.resize(script.size() - 3);
  return script + "\n";
}

// Inside single quotes fish gives a meaning only to the quote and the backslash, and both are
// escaped with a backslash.
std::string FishQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// Writes one `complete` line for each option, with all its names: -V and --version become " -s V
// -l version". Fish wants the names without dashes, hence the substr calls.
std::string FishScript(const std::vector<CompletedOption>& options, std::string_view program) {
  const std::string command = "complete -c " + std::string(program);
  // No file names where no option asks for one.
  std::string script = "# fish completion for " + std::string(program) + "\n" + command + " -f\n";
  for (const auto& option : options) {
    std::string line = command;
    for (const auto& name : option.names)
      line += name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1);
    switch (option.value) {
      case ValueKind::None:
        break;
      case ValueKind::Directory:
        // Folders only: -x takes the value and offers no file names.
        line += std::string(option.valueOptional ? " -f" : " -x") +
                " -a '(__fish_complete_directories (commandline -ct))'";
        break;
      case ValueKind::File:
        // -F brings file names back for this option, against the general -f at the top; -r says
        // that it needs a value.
        line += " -r -F";
        break;
      case ValueKind::Choice:
        // -x joins -r and -f, so only the listed choices are offered.
        line += " -x -a " + FishQuoted(Joined(option.choices, " "));
        break;
      case ValueKind::Text:
        line += " -x";
        break;
    }
    script += line + " -d " + FishQuoted(option.description) + "\n";
  }
  return script;
}

// PowerShell writes a quote inside single quotes as two quotes.
std::string PowerShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

// Sorts the names into PowerShell lists by kind of value, and the script looks up the word before
// the cursor in them. A choice becomes a table entry such as '--color' = @('auto', 'always',
// 'never').
std::string PowerShellScript(const std::vector<CompletedOption>& options,
                             std::string_view program) {
  std::vector<std::string> allNames, directories, files, choices;
  for (const auto& option : options) {
    for (const auto& name : option.names) {
      allNames.push_back(PowerShellQuoted(name));
      if (option.value == ValueKind::Directory) directories.push_back(PowerShellQuoted(name));
      if (option.value == ValueKind::File) files.push_back(PowerShellQuoted(name));
      if (option.value == ValueKind::Choice) {
        std::vector<std::string> values;
        for (const auto& value : option.choices) values.push_back(PowerShellQuoted(value));
        choices.push_back("    " + PowerShellQuoted(name) + " = @(" + Joined(values, ", ") + ")");
      }
    }
  }
  const std::string name(program);
  // `$words` holds the command's words that end at or before the cursor. While a word is being
  // typed it is the last of them, so the option is at -2; after a space it is at -1. Folders are
  // not offered once the word starts with a dash, which leaves room for an option after a bare
  // --restore.
  return "# PowerShell completion for " + name +
         "\n"
         "Register-ArgumentCompleter -Native -CommandName " +
         PowerShellQuoted(name) + ", " + PowerShellQuoted(name + ".exe") +
         " -ScriptBlock {\n"
         "  param($wordToComplete, $commandAst, $cursorPosition)\n"
         "  $options = @(" +
         Joined(allNames, ", ") +
         ")\n"
         "  $directoryOptions = @(" +
         Joined(directories, ", ") +
         ")\n"
         "  $fileOptions = @(" +
         Joined(files, ", ") +
         ")\n"
         "  $choices = @{\n" +
         Joined(choices, "\n") +
         "\n  }\n"
         "  $words = @($commandAst.CommandElements |\n"
         "    Where-Object { $_.Extent.EndOffset -le $cursorPosition } |\n"
         "    ForEach-Object { $_.Extent.Text })\n"
         "  $previous = if ($wordToComplete -ne '') { $words[-2] } else { $words[-1] }\n"
         "  # A path with a space is given quoted.\n"
         "  $result = { param($text)\n"
         "    $typed = if ($text -match '\\s') { \"'\" + ($text -replace \"'\", \"''\") + \"'\" } "
         "else { $text }\n"
         "    [System.Management.Automation.CompletionResult]::new(\n"
         "      $typed, $text, 'ParameterValue', $text) }\n"
         "  if ($previous -and $choices.ContainsKey($previous)) {\n"
         "    $choices[$previous] | Where-Object { $_ -like \"$wordToComplete*\" } |\n"
         "      ForEach-Object { & $result $_ }\n"
         "  } elseif ($directoryOptions -contains $previous -and $wordToComplete -notlike '-*') {\n"
         "    Get-ChildItem -Directory -Path \"$wordToComplete*\" -ErrorAction SilentlyContinue |\n"
         "      ForEach-Object { & $result $_.FullName }\n"
         "  } elseif ($fileOptions -contains $previous) {\n"
         "    Get-ChildItem -Path \"$wordToComplete*\" -ErrorAction SilentlyContinue |\n"
         "      ForEach-Object { & $result $_.FullName }\n"
         "  } else {\n"
         "    $options | Where-Object { $_ -like \"$wordToComplete*\" } |\n"
         "      ForEach-Object { [System.Management.Automation.CompletionResult]::new(\n"
         "        $_, $_, 'ParameterName', $_) }\n"
         "  }\n"
         "}\n";
}

}  // namespace

// The shell name is compared exactly, and an unknown one gives nullopt. The names must agree with
// those that --completions accepts. `program` goes into most of the script text unquoted, so it
// has to be a plain command name without spaces.
std::optional<std::string> CompletionScript(const CLI::App& app, std::string_view program,
                                            std::string_view shell) {
  const std::vector<CompletedOption> options = CompletedOptions(app);
  if (shell == "bash") return BashScript(options, program);
  if (shell == "zsh") return ZshScript(options, program);
  if (shell == "fish") return FishScript(options, program);
  if (shell == "powershell") return PowerShellScript(options, program);
  return std::nullopt;
}

}  // namespace larkspan::cli
