// larkspan-cli: the conversion run without a window, for servers, automation and tests.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ConvertCommand.h"
#include "ExitStatus.h"
#include "ReportOutput.h"
#include "RestoreCommand.h"
#include "TerminalWords.h"
#include "core/encoding/PathText.h"
#include "core/files/FileCalls.h"
#include "core/run/ProductVersion.h"
#include "core/steps/OffsetText.h"
#include "platform/Console.h"

namespace {

namespace cli = larkspan::cli;
namespace core = larkspan::core;
using core::Message;
using core::MessageId;
using namespace core::text_literals;

volatile std::sig_atomic_t stopRequested = 0;

// The run (or the restore) finishes the file in hand, writes its log and ends as interrupted.
extern "C" void RequestStop(int) {
  stopRequested = 1;
}

// Whether `--json` is among the arguments, also when they cannot be parsed.
bool AsksForJson(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
}

// The offset is always decimal: "010000" is ten thousand, as an operator means it.
std::int32_t ParseOffsetOption(const std::string& text, const cli::TerminalWords& words) {
  std::optional<std::int64_t> value = core::ParseDecimalOffset(text);
  if (!value) {
    throw CLI::ValidationError(
        "--offset", words(Message(MessageId::OffsetNotANumber, {core::Utf8String(text)})).bytes());
  }
  if (*value < core::kMinIdOffset || *value > core::kMaxIdOffset) {
    throw CLI::ValidationError(
        "--offset", words(Message(MessageId::OffsetOutOfRange,
                                  {core::Utf8String(text), core::kMinIdOffset, core::kMaxIdOffset}))
                        .bytes());
  }
  return static_cast<std::int32_t>(*value);
}

// The help's own headings in the run's language.
void WordHelpHeadings(CLI::App& app, const cli::TerminalWords& words) {
  if (words.language() != core::MessageLanguage::Chinese) return;
  auto formatter = app.get_formatter();
  for (const auto& [label, text] :
       {std::pair{"Usage", "用法"}, std::pair{"OPTIONS", "选项"}, std::pair{"Options", "选项"},
        std::pair{"REQUIRED", "必需"}, std::pair{"TEXT", "文本"}, std::pair{"Excludes", "不可同用"},
        std::pair{"Needs", "需要"}}) {
    formatter->label(label, text);
  }
  app.option_defaults()->group("选项");
}

struct Options {
  std::string envir;
  std::string effects = "特效ID文件.txt";
  std::string bindings = "绑定特效文件.txt";
  bool esp = false;
  std::string offset = std::to_string(core::kDefaultIdOffset);
  std::string backup;
  bool noBackup = false;
  std::optional<std::string> restore;
  bool force = false;
  cli::ConvertRequest convert;
};

void DeclareOptions(CLI::App& app, Options& options, const cli::TerminalWords& words) {
  auto help = [&words](MessageId id) { return words(Message(id)).bytes(); };
  app.set_help_flag("-h,--help", help(MessageId::HelpHelp));
  app.add_option("--envir", options.envir, help(MessageId::HelpEnvir))->required();
  app.add_option("--effects", options.effects, help(MessageId::HelpEffects))->capture_default_str();
  app.add_option("--bindings", options.bindings, help(MessageId::HelpBindings))
      ->capture_default_str();
  app.add_flag("--esp", options.esp, help(MessageId::HelpEsp));
  app.add_option("--offset", options.offset, help(MessageId::HelpOffset))->capture_default_str();
  app.add_flag("--yes", options.convert.assumeYes, help(MessageId::HelpYes));
  auto* againFlag = app.add_flag("--again", options.convert.again, help(MessageId::HelpAgain));
  app.add_flag("--resume", options.convert.resume, help(MessageId::HelpResume))
      ->excludes(againFlag);
  app.add_flag("--json", options.convert.json, help(MessageId::HelpJson));
  auto* dryRunOption =
      app.add_flag("--dry-run", options.convert.dryRun, help(MessageId::HelpDryRun));
  app.add_flag("--diff", options.convert.diff, help(MessageId::HelpDiff))
      ->needs(dryRunOption)
      ->excludes("--json");
  auto* backupOption = app.add_option("--backup", options.backup, help(MessageId::HelpBackup))
                           ->excludes(dryRunOption);
  auto* noBackupOption =
      app.add_flag("--no-backup", options.noBackup, help(MessageId::HelpNoBackup))
          ->excludes(backupOption);
  auto* restoreOption = app.add_option("--restore", options.restore, help(MessageId::HelpRestore))
                            ->expected(0, 1)
                            ->excludes(dryRunOption)
                            ->excludes(backupOption)
                            ->excludes(noBackupOption);
  app.add_flag("--force", options.force, help(MessageId::HelpForce))->needs(restoreOption);
}

}  // namespace

int main(int argc, char** argv) {
  namespace platform = cli::platform;
  platform::ConsoleStream messages(stderr);
  platform::ConsoleStream output(stdout);
  const cli::TerminalWords words = cli::TerminalWords::ForUser();

  Options options;
  CLI::App app{words(Message(MessageId::HelpIntro)).bytes(), "larkspan-cli"};
  WordHelpHeadings(app, words);
  DeclareOptions(app, options, words);
  const std::string version(core::ProductVersion());
  app.set_version_flag("--version", "larkspan-cli " + version,
                       words(Message(MessageId::HelpVersion)).bytes());
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  try {
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // as CLI11 takes them
    app.parse(reversed);
    options.convert.inputs.idOffset = ParseOffsetOption(options.offset, words);
  } catch (const CLI::CallForHelp&) {
    // CLI11's texts hold the table's words and the arguments as the command line gave them.
    core::Utf8String help(app.help());
    if (AsksForJson(arguments)) help = cli::JsonText({{"result", "help"}, {"help", help.bytes()}});
    return cli::PrintReport(output, help) ? cli::kComplete : cli::kReportNotWritten;
  } catch (const CLI::CallForVersion& call) {
    core::Utf8String text = core::Utf8View(call.what()) + "\n"_utf8;
    if (AsksForJson(arguments)) text = cli::JsonText({{"result", "version"}, {"version", version}});
    return cli::PrintReport(output, text) ? cli::kComplete : cli::kReportNotWritten;
  } catch (const CLI::ParseError& error) {
    messages.Write("larkspan-cli: "_utf8 + core::Utf8View(error.what()) + "\n"_utf8 +
                   words(Message(MessageId::SeeHelp)) + "\n"_utf8);
    if (AsksForJson(arguments)) {
      nlohmann::json report{{"result", "usage"}, {"error", error.what()}};
      if (!cli::PrintReport(output, cli::JsonText(report))) return cli::kReportNotWritten;
    }
    return cli::kBadUsage;
  }
  const std::filesystem::path envirPath = platform::PathFromArgument(options.envir);
  platform::CatchStopSignals(RequestStop);
  if (options.restore) {
    cli::RestoreRequest restore;
    if (!options.restore->empty())
      restore.backupFolder = platform::PathFromArgument(*options.restore);
    restore.envirPath = envirPath;
    restore.force = options.force;
    restore.json = options.convert.json;
    return cli::RunRestore(restore, words, output, messages, stopRequested,
                           core::NativeFileCalls());
  }
  cli::ConvertRequest& convert = options.convert;
  convert.inputs.envirPath = envirPath;
  convert.inputs.effectFile = platform::PathFromArgument(options.effects);
  convert.inputs.bindingFile = platform::PathFromArgument(options.bindings);
  convert.inputs.pluginKind = options.esp ? core::PluginKind::Esp : core::PluginKind::Other;
  convert.inputs.toolVersion = version;
  convert.inputs.programName = "larkspan-cli";
  // A real run keeps a backup beside the Envir directory unless told otherwise; a preview
  // changes nothing and keeps none.
  if (!options.backup.empty()) {
    convert.inputs.backup = {core::BackupRequest::Kind::Folder,
                             platform::PathFromArgument(options.backup)};
  } else if (!options.noBackup && !convert.dryRun) {
    convert.inputs.backup.kind = core::BackupRequest::Kind::BesideEnvir;
  }
  return cli::RunConversion(std::move(convert), words, output, messages, stopRequested,
                            core::NativeFileCalls());
}
