// larkspan-cli: the conversion run without a window, for servers, automation and tests.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "TerminalHost.h"
#include "conversion/ConversionRun.h"
#include "conversion/LogFolder.h"
#include "platform/Console.h"
#include "text/PathText.h"

namespace {

using larkspan::conversion::RunOutcome;

enum ExitStatus { kComplete = 0, kFailed = 1, kBadUsage = 2, kMissingEnvir = 3, kDeclined = 4 };

const char* OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Declined:
      return "declined";
    case RunOutcome::Stopped:
      return "stopped";
    case RunOutcome::Failed:
      return "failed";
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
    case RunOutcome::Complete:
      return kComplete;
  }
  return kFailed;
}

nlohmann::json PathOrNull(const std::filesystem::path& path) {
  return path.empty() ? nlohmann::json(nullptr)
                      : nlohmann::json(larkspan::text::Utf8FromPath(path));
}

}  // namespace

int main(int argc, char** argv) {
  namespace platform = larkspan::cli::platform;
  using larkspan::text::Utf8FromPath;
  platform::ConsoleStream messages(stderr);
  platform::ConsoleStream summary(stdout);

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
      "exist, 4 declined.\n"
      "The conversion log goes to Logs/<yyyyMMddHHmmss>.log below the working directory.",
      "larkspan-cli"};
  app.add_option("--envir", envir, "The server's Envir directory")->required();
  app.add_option("--effects", effects, "The plug-in's effect definition file")
      ->capture_default_str();
  app.add_option("--bindings", bindings, "The plug-in's item binding file")->capture_default_str();
  app.add_flag("--esp", esp,
               "The effect file is of the ESP plug-in's layout (default: the other plug-ins')");
  app.add_option("--offset", inputs.idOffset, "Added to item indexes and trigger label numbers")
      ->check(CLI::Range(0, 1000000))
      ->capture_default_str();
  app.add_flag("--yes", assumeYes, "Do not ask whether the scripts are backed up");
  app.add_flag(
      "--json", json,
      "Print one JSON object at the end on standard output: result, status, envirDir, logPath, "
      "manualFix, scriptFiles, error");
  try {
    std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
    std::reverse(arguments.begin(), arguments.end());  // the order CLI11 takes them in
    app.parse(arguments);
  } catch (const CLI::CallForHelp&) {
    summary.Write(app.help());
    return kComplete;
  } catch (const CLI::ParseError& error) {
    messages.Write("larkspan-cli: " + std::string(error.what()) +
                   "\nRun with --help for more information.\n");
    return kBadUsage;
  }
  inputs.envirPath = platform::PathFromArgument(envir);
  inputs.effectFile = platform::PathFromArgument(effects);
  inputs.bindingFile = platform::PathFromArgument(bindings);
  inputs.pluginKind =
      esp ? larkspan::conversion::PluginKind::Esp : larkspan::conversion::PluginKind::Other;

  larkspan::cli::TerminalHost host(platform::ReadInputLine, messages, assumeYes);
  larkspan::conversion::SharedState state;
  larkspan::conversion::RunResult result;
  try {
    larkspan::conversion::CreateLogFolder();
    result = larkspan::conversion::PerformConversionRun(inputs, state, host);
  } catch (const std::exception& failure) {
    result.outcome = RunOutcome::Failed;
    result.error = failure.what();
  }
  host.FinishStatusLine();

  if (result.outcome == RunOutcome::Failed) messages.Write("larkspan-cli: " + result.error + "\n");
  if (json) {
    nlohmann::json report;
    report["result"] = OutcomeName(result.outcome);
    report["status"] = host.status();
    report["envirDir"] = PathOrNull(state.EnvirDir);
    report["logPath"] = result.logPath ? PathOrNull(*result.logPath) : nlohmann::json(nullptr);
    report["manualFix"] = nlohmann::json::array();
    for (const auto& script : host.manualFixList())
      report["manualFix"].push_back(Utf8FromPath(script));
    report["scriptFiles"] = state.ScriptFiles.size();
    report["error"] = result.outcome == RunOutcome::Failed ? nlohmann::json(result.error)
                                                           : nlohmann::json(nullptr);
    summary.Write(report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  } else {
    if (!host.manualFixList().empty()) {
      summary.Write("以下脚本需手动修改 (" + std::to_string(host.manualFixList().size()) + "):\n");
      for (const auto& script : host.manualFixList())
        summary.Write("  " + Utf8FromPath(script) + "\n");
    }
    if (result.logPath) summary.Write("Log: " + Utf8FromPath(*result.logPath) + "\n");
  }
  return ExitStatusOf(result.outcome);
}
