// larkspan-cli: the conversion run without a window, for servers, automation and tests.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "JsonPath.h"
#include "TerminalHost.h"
#include "conversion/ConversionRun.h"
#include "conversion/OffsetText.h"
#include "conversion/ProductVersion.h"
#include "platform/Console.h"
#include "text/PathText.h"

namespace {

using larkspan::conversion::RunOutcome;

enum ExitStatus {
  kComplete = 0,
  kFailed = 1,
  kBadUsage = 2,
  kMissingEnvir = 3,
  kDeclined = 4,
  kReportNotWritten = 5,
  kInterrupted = 130,  // as a shell reports a program ended by Ctrl-C
};

volatile std::sig_atomic_t stopRequested = 0;

// The run finishes the file in hand, writes its log and ends as interrupted.
extern "C" void RequestStop(int) {
  stopRequested = 1;
}

// Whether `--json` is among the arguments, also when they cannot be parsed.
bool AsksForJson(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
}

// Writes the report on standard output; false when it could not be written there (a full
// device, a closed pipe).
bool PrintReport(larkspan::cli::platform::ConsoleStream& output, const std::string& text) {
  return output.Write(text) && output.Flush();
}

std::string JsonText(const nlohmann::json& report) {
  return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

const char* OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Declined:
      return "declined";
    case RunOutcome::Stopped:
      return "stopped";
    case RunOutcome::Failed:
      return "failed";
    case RunOutcome::Interrupted:
      return "interrupted";
    case RunOutcome::Complete:
      return "complete";
  }
  return "failed";
}

int ExitStatusOf(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Declined:
      return kDeclined;
    case RunOutcome::Stopped:
      return kMissingEnvir;
    case RunOutcome::Failed:
      return kFailed;
    case RunOutcome::Interrupted:
      return kInterrupted;
    case RunOutcome::Complete:
      return kComplete;
  }
  return kFailed;
}

nlohmann::json PathOrNull(const std::filesystem::path& path) {
  return path.empty() ? nlohmann::json(nullptr) : larkspan::cli::JsonFromPath(path);
}

// The offset is always decimal: "010000" is ten thousand, as an operator means it.
std::int32_t ParseOffsetOption(const std::string& text) {
  using larkspan::conversion::kMaxIdOffset;
  using larkspan::conversion::kMinIdOffset;
  std::optional<std::int64_t> value = larkspan::conversion::ParseDecimalOffset(text);
  if (!value) {
    throw CLI::ValidationError("--offset", "'" + larkspan::text::EscapeForDisplay(text) +
                                               "' is not a whole decimal number");
  }
  if (*value < kMinIdOffset || *value > kMaxIdOffset) {
    throw CLI::ValidationError("--offset", text + " is not in the range " +
                                               std::to_string(kMinIdOffset) + " to " +
                                               std::to_string(kMaxIdOffset));
  }
  return static_cast<std::int32_t>(*value);
}

}  // namespace

int main(int argc, char** argv) {
  namespace platform = larkspan::cli::platform;
  platform::ConsoleStream messages(stderr);
  platform::ConsoleStream output(stdout);

  larkspan::conversion::RunInputs inputs;
  std::string envir;
  std::string effects = "特效ID文件.txt";
  std::string bindings = "绑定特效文件.txt";
  bool esp = false;
  bool assumeYes = false;
  bool json = false;

  CLI::App app{
      "Converts a game server's Envir directory and a light-pillar plug-in's effect files for the "
      "new engine, in place.\n\n"
      "Exit status: 0 complete, 1 the run failed, 2 bad usage, 3 the Envir directory does not "
      "exist, 4 declined, 5 the report could not be written to standard output, 130 "
      "interrupted (SIGINT or SIGTERM: the file in hand is finished and the log written).\n"
      "The conversion log goes to Logs/<yyyyMMddHHmmss>.log below the working directory.",
      "larkspan-cli"};
  app.add_option("--envir", envir, "The server's Envir directory")->required();
  app.add_option("--effects", effects, "The plug-in's effect definition file")
      ->capture_default_str();
  app.add_option("--bindings", bindings, "The plug-in's item binding file")->capture_default_str();
  app.add_flag("--esp", esp,
               "The effect file is of the ESP plug-in's layout (default: the other plug-ins')");
  std::string offset = std::to_string(larkspan::conversion::kDefaultIdOffset);
  app.add_option("--offset", offset,
                 "Added to item indexes and trigger label numbers: a whole decimal number from 0 "
                 "to 1000000")
      ->capture_default_str();
  app.add_flag("--yes", assumeYes, "Do not ask whether the scripts are backed up");
  app.add_flag(
      "--json", json,
      "Print one JSON object at the end on standard output: result, status, version, envirDir, "
      "logPath, manualFix, scriptFiles, error (also on bad usage: result \"usage\" and the "
      "message)");
  const std::string version(larkspan::conversion::ProductVersion());
  app.set_version_flag("--version", "larkspan-cli " + version, "Print the version and exit");
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  try {
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // as CLI11 takes them
    app.parse(reversed);
    inputs.idOffset = ParseOffsetOption(offset);
  } catch (const CLI::CallForHelp&) {
    std::string help = app.help();
    if (AsksForJson(arguments)) help = JsonText({{"result", "help"}, {"help", help}});
    return PrintReport(output, help) ? kComplete : kReportNotWritten;
  } catch (const CLI::CallForVersion& call) {
    std::string text = std::string(call.what()) + "\n";
    if (AsksForJson(arguments)) text = JsonText({{"result", "version"}, {"version", version}});
    return PrintReport(output, text) ? kComplete : kReportNotWritten;
  } catch (const CLI::ParseError& error) {
    messages.Write("larkspan-cli: " + std::string(error.what()) +
                   "\nRun with --help for more information.\n");
    if (AsksForJson(arguments)) {
      nlohmann::json report{{"result", "usage"}, {"error", error.what()}};
      if (!PrintReport(output, JsonText(report))) return kReportNotWritten;
    }
    return kBadUsage;
  }
  inputs.envirPath = platform::PathFromArgument(envir);
  inputs.effectFile = platform::PathFromArgument(effects);
  inputs.bindingFile = platform::PathFromArgument(bindings);
  inputs.pluginKind =
      esp ? larkspan::conversion::PluginKind::Esp : larkspan::conversion::PluginKind::Other;
  inputs.language = platform::UserLanguageIsChinese()
                        ? larkspan::conversion::MessageLanguage::Chinese
                        : larkspan::conversion::MessageLanguage::English;

  larkspan::cli::TerminalHost host(platform::ReadInputLine, messages, assumeYes, stopRequested);
  platform::CatchStopSignals(RequestStop);
  larkspan::conversion::SharedState state;
  larkspan::conversion::RunResult result;
  try {
    result = larkspan::conversion::PerformConversionRun(inputs, state, host);
  } catch (const std::exception& failure) {
    result.outcome = RunOutcome::Failed;
    result.error = larkspan::conversion::MessageOf(failure, inputs.language);
  }
  host.FinishStatusLine();
  // A stop signal while the question waited for its answer interrupts the run before it
  // began, and is no answer.
  if (result.outcome == RunOutcome::Declined && stopRequested != 0) {
    result.outcome = RunOutcome::Interrupted;
  }

  if (result.outcome == RunOutcome::Failed) messages.Write("larkspan-cli: " + result.error + "\n");
  if (result.outcome == RunOutcome::Interrupted) {
    const char* what = result.logPath ? "interrupted; the log holds what was done"
                                      : "interrupted before the run began; nothing was changed";
    messages.Write("larkspan-cli: " + larkspan::conversion::Translated(what, inputs.language) +
                   "\n");
  }
  std::string report;
  if (json) {
    nlohmann::json summary;
    summary["result"] = OutcomeName(result.outcome);
    summary["status"] = host.status();
    summary["version"] = version;
    summary["envirDir"] = PathOrNull(state.EnvirDir);
    summary["logPath"] = result.logPath ? PathOrNull(*result.logPath) : nlohmann::json(nullptr);
    summary["manualFix"] = nlohmann::json::array();
    for (const auto& script : host.manualFixList())
      summary["manualFix"].push_back(larkspan::cli::JsonFromPath(script));
    summary["scriptFiles"] = state.ScriptFiles.size();
    summary["error"] = result.outcome == RunOutcome::Failed ? nlohmann::json(result.error)
                                                            : nlohmann::json(nullptr);
    report = JsonText(summary);
  } else {
    if (!host.manualFixList().empty()) {
      report += "以下脚本需手动修改 (" + std::to_string(host.manualFixList().size()) + "):\n";
      for (const auto& script : host.manualFixList())
        report += "  " + larkspan::text::DisplayFromPath(script) + "\n";
    }
    if (result.logPath) report += "Log: " + larkspan::text::DisplayFromPath(*result.logPath) + "\n";
  }
  if (!PrintReport(output, report)) {
    messages.Write("larkspan-cli: cannot write the report to standard output: " +
                   std::string(std::strerror(errno)) + "\n");
    if (result.outcome == RunOutcome::Complete) return kReportNotWritten;
  }
  return ExitStatusOf(result.outcome);
}
