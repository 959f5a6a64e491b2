// larkspan-cli: the conversion run without a window, for servers, automation and tests.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Completions.h"
#include "ConvertCommand.h"
#include "ExitStatus.h"
#include "JsonReport.h"
#include "ReportOutput.h"
#include "RestoreCommand.h"
#include "TerminalStyle.h"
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

// A type that a signal handler may write; volatile makes each check in the running code read it
// afresh. Nothing here sets it back to 0.
volatile std::sig_atomic_t stopRequested = 0;

// The run (or the restore) finishes the file in hand, writes its log and ends as interrupted.
extern "C" void RequestStop(int) {
  stopRequested = 1;
}

// Whether `--json` is among the arguments, also when they cannot be parsed. The parser takes
// `--json=VALUE` too, and a value that is not one of its false ones asks for it.
bool AsksForJson(const std::vector<std::string>& arguments) {
  return std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
    if (argument == "--json") return true;
    if (!argument.starts_with("--json=")) return false;
    std::string value = argument.substr(7);
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes beyond ASCII. "--json=OFF" is compared as "off" and so does
    // not ask for JSON.
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* no : {"false", "off", "no", "disable", "0", "f", "n", "-"})
      if (value == no) return false;
    return true;
  });
}

// The offset is always decimal: "010000" is ten thousand, as an operator means it.
std::int32_t ParseOffsetOption(const std::string& text, const cli::TerminalWords& words) {
  // Parsed as 64 bits, so that a number too large for the 32-bit result is still seen by the range
  // check below instead of being cut by the cast.
  std::optional<std::int64_t> value = core::ParseDecimalOffset(text);
  if (!value) {
    // CLI11's ValidationError is a ParseError, so a bad offset is reported by main in the same way
    // as any other usage error.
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

}  // namespace

// Parses the arguments, answers help, version, completions and usage errors directly, and
// otherwise hands over to RunRestore or RunConversion, whose result is the exit status. Reports go
// to standard output and errors to standard error, so a redirected report stays free of messages.
int main(int argc, char** argv) {
  namespace platform = cli::platform;
  platform::ConsoleStream messages(stderr);
  platform::ConsoleStream output(stdout);
  const cli::TerminalWords words = cli::TerminalWords::ForUser();

  cli::CommandLineOptions options;
  CLI::App app{words(Message(MessageId::HelpIntro)).bytes(), "larkspan-cli"};
  const std::string version(core::ProductVersion());
  cli::DeclareCommandLine(app, options, words, output.Columns().value_or(80),
                          "larkspan-cli " + version);
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  // Found from the raw arguments, because a parse that throws may not have reached --json, and the
  // help, version and usage reports below must still know the format.
  const bool json = AsksForJson(arguments);
  auto printed = [&output](core::Utf8View text) {
    // For the answers that end the program at once, the exit status depends only on whether the
    // text could be written.
    return cli::PrintReport(output, text) ? cli::kComplete : cli::kReportNotWritten;
  };
  // The order of the handlers matters: CLI11's help and version calls derive from ParseError, so
  // its handler must come last or they would end as bad usage.
  try {
    // CLI11 takes the arguments from the back of the vector, so the first one must be last.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // as CLI11 takes them
    app.parse(reversed);
    // Kept inside the try block so that its ValidationError reaches the ParseError handler.
    options.convert.inputs.idOffset = ParseOffsetOption(options.offset, words);
  } catch (const cli::CompletionsAsked& asked) {
    return printed(core::Utf8View(*cli::CompletionScript(app, "larkspan-cli", asked.shell)));
  } catch (const CLI::CallForHelp&) {
    // CLI11's texts hold the table's words and the arguments as the command line gave them.
    core::Utf8String help(app.help());
    if (json) {
      nlohmann::json report = cli::JsonReport("help", std::nullopt, version, std::nullopt);
      report["help"] = help.bytes();
      help = cli::JsonText(report);
    }
    return printed(help);
  } catch (const CLI::CallForVersion& call) {
    core::Utf8String text = core::Utf8View(call.what()) + "\n"_utf8;
    if (json) text = cli::JsonText(cli::JsonReport("version", std::nullopt, version, std::nullopt));
    return printed(text);
  } catch (const CLI::ParseError& error) {
    messages.Write("larkspan-cli: "_utf8 + core::Utf8View(error.what()) + "\n"_utf8 +
                   words(Message(MessageId::SeeHelp)) + "\n"_utf8);
    // The message above is written in either format; the JSON report is added on standard output.
    // If that cannot be written, its status takes the place of kBadUsage, unlike in RunRestore,
    // where an earlier failure keeps its own.
    if (json && printed(cli::JsonText(cli::JsonReport("usage", std::nullopt, version,
                                                      error.what()))) != cli::kComplete) {
      return cli::kReportNotWritten;
    }
    return cli::kBadUsage;
  }
  const std::filesystem::path envirPath = platform::PathFromArgument(options.envir);
  // Installed after parsing and before either kind of run, since both watch the same flag.
  platform::CatchStopSignals(RequestStop);
  // The option has three states: absent means a conversion, present but empty leaves backupFolder
  // empty so that RunRestore looks up the recorded backup, and a value names the folder.
  if (options.restore) {
    cli::RestoreRequest restore;
    if (!options.restore->empty())
      restore.backupFolder = platform::PathFromArgument(*options.restore);
    restore.envirPath = envirPath;
    restore.force = options.force;
    restore.json = options.convert.json;
    restore.version = version;
    return cli::RunRestore(restore, words, output, messages, stopRequested,
                           core::NativeFileCalls());
  }
  cli::ConvertRequest& convert = options.convert;
  const cli::StyleEnvironment style{platform::EnvironmentVariable("NO_COLOR"),
                                    platform::EnvironmentVariable("TERM")};
  // Colour is judged by standard output and the live line by standard error, each on its own: with
  // the output sent to a file, the status line can still be redrawn on the terminal.
  convert.colour = cli::UsesColour(*cli::ParseColourChoice(options.colour),
                                   {output.IsTerminal(), output.UnderstandsVt()}, style);
  convert.liveLine = cli::DrawsLiveLine({messages.IsTerminal(), messages.UnderstandsVt()}, style);
  convert.inputs.envirPath = envirPath;
  convert.inputs.effectFile = platform::PathFromArgument(options.effects);
  convert.inputs.bindingFile = platform::PathFromArgument(options.bindings);
  convert.inputs.pluginKind = options.esp ? core::PluginKind::Esp : core::PluginKind::Other;
  convert.inputs.toolVersion = version;
  convert.inputs.programName = "larkspan-cli";
  // A real run keeps a backup beside the Envir directory unless told otherwise; a preview
  // changes nothing and keeps none.
  if (!options.backup.empty()) {
    // A named folder is taken first; --backup is looked at before noBackup and dryRun.
    convert.inputs.backup = {core::BackupRequest::Kind::Folder,
                             platform::PathFromArgument(options.backup)};
  } else if (!options.noBackup && !convert.dryRun) {
    convert.inputs.backup.kind = core::BackupRequest::Kind::BesideEnvir;
  }
  // `convert` refers to options.convert, which is moved from here, so neither may be read
  // afterwards.
  return cli::RunConversion(std::move(convert), words, output, messages, stopRequested,
                            core::NativeFileCalls());
}
