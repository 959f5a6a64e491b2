/*
 * Sets up a CLI11 parser by binding its options to the fields of CommandLineOptions, which parsing
 * fills in later, so `options` must outlive it. The formatter is installed first, then its
 * headings are translated, and only then are the options added. Rules between two options are
 * given where the later one is declared, so the order of the declarations matters.
 */
#include "CommandLine.h"

#include <memory>
#include <utility>
#include <vector>

#include "HelpFormatter.h"
#include "core/steps/OffsetText.h"

namespace larkspan::cli {

namespace {

using core::Message;
using core::MessageId;

// The help's own headings in the run's language.
void WordHelpHeadings(CLI::App& app, const TerminalWords& words) {
  // Any other language keeps the labels the formatter already has.
  if (words.language() != core::MessageLanguage::Chinese) return;
  auto formatter = app.get_formatter();
  // These labels change only what the help shows. The type names stored in the options stay DIR,
  // FILE and FOLDER, and the completion scripts test for those.
  for (const auto& [label, text] :
       {std::pair{"Usage", "用法"}, std::pair{"OPTIONS", "选项"}, std::pair{"Options", "选项"},
        std::pair{"REQUIRED", "必需"}, std::pair{"TEXT", "文本"}, std::pair{"Excludes", "不可同用"},
        std::pair{"Needs", "需要"}, std::pair{kDirectoryValue, "目录"},
        std::pair{kFileValue, "文件"}, std::pair{kFolderValue, "文件夹"}, std::pair{"N", "数字"}}) {
    formatter->label(label, text);
  }
  // Defaults reach only options added afterwards, so this has to run before the first of them.
  app.option_defaults()->group("选项");
}

}  // namespace

void DeclareCommandLine(CLI::App& app, CommandLineOptions& options, const TerminalWords& words,
                        std::size_t helpWidth, const std::string& versionText) {
  // Installed before the headings are worded, because those are set on the formatter the app holds
  // at that moment.
  app.formatter(std::make_shared<HelpFormatter>(helpWidth));
  WordHelpHeadings(app, words);
  auto help = [&words](MessageId id) { return words(Message(id)).bytes(); };
  // capture_default_str takes the field's value at the time of its call, so the default must be in
  // place before --offset is declared.
  options.offset = std::to_string(core::kDefaultIdOffset);
  app.set_help_flag("-h,--help", help(MessageId::HelpHelp));
  app.set_version_flag("-V,--version", versionText, help(MessageId::HelpVersion));
  app.add_option("--envir", options.envir, help(MessageId::HelpEnvir))
      ->required()
      ->type_name(kDirectoryValue);
  app.add_option("--effects", options.effects, help(MessageId::HelpEffects))
      ->capture_default_str()
      ->type_name(kFileValue);
  app.add_option("--bindings", options.bindings, help(MessageId::HelpBindings))
      ->capture_default_str()
      ->type_name(kFileValue);
  app.add_flag("--esp", options.esp, help(MessageId::HelpEsp));
  app.add_option("--offset", options.offset, help(MessageId::HelpOffset))
      ->capture_default_str()
      ->type_name("N");
  app.add_flag("--yes", options.convert.assumeYes, help(MessageId::HelpYes));
  // The pointer is kept so that --resume can exclude this flag; CLI11 applies an exclusion in both
  // directions.
  auto* againFlag = app.add_flag("--again", options.convert.again, help(MessageId::HelpAgain));
  app.add_flag("--resume", options.convert.resume, help(MessageId::HelpResume))
      ->excludes(againFlag);
  app.add_flag("--json", options.convert.json, help(MessageId::HelpJson));
  app.add_flag("-q,--quiet", options.convert.quiet, help(MessageId::HelpQuiet));
  auto* dryRunOption =
      app.add_flag("--dry-run", options.convert.dryRun, help(MessageId::HelpDryRun));
  // --json is given by name, and CLI11 looks it up at once, so that flag must be declared earlier.
  app.add_flag("--diff", options.convert.diff, help(MessageId::HelpDiff))
      ->needs(dryRunOption)
      ->excludes("--json");
  // The words are matched exactly, so "Always" is refused.
  app.add_option("--color", options.colour, help(MessageId::HelpColor))
      ->capture_default_str()
      ->type_name("WHEN")
      ->check(CLI::IsMember(std::vector<std::string>{"auto", "always", "never"}));
  auto* backupOption = app.add_option("--backup", options.backup, help(MessageId::HelpBackup))
                           ->excludes(dryRunOption)
                           ->type_name(kFolderValue);
  auto* noBackupOption =
      app.add_flag("--no-backup", options.noBackup, help(MessageId::HelpNoBackup))
          ->excludes(backupOption);
  // Takes no value or one, so --restore may stand alone or be followed by a folder.
  auto* restoreOption = app.add_option("--restore", options.restore, help(MessageId::HelpRestore))
                            ->expected(0, 1)
                            ->type_name(kFolderValue)
                            ->excludes(dryRunOption)
                            ->excludes(backupOption)
                            ->excludes(noBackupOption);
  app.add_flag("--force", options.force, help(MessageId::HelpForce))->needs(restoreOption);
  // Its callback runs before the options that are required are looked for.
  app.add_option_function<std::string>(
         "--completions", [](const std::string& shell) { throw CompletionsAsked{shell}; },
         help(MessageId::HelpCompletions))
      ->type_name("SHELL")
      ->check(CLI::IsMember(std::vector<std::string>{"bash", "zsh", "fish", "powershell"}));
}

}  // namespace larkspan::cli
