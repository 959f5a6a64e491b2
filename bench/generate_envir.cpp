// generate-envir: writes a synthetic Envir directory for benchmarks and tests.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "EnvirGenerator.h"

int main(int argc, char** argv) {
  std::string root;
  // The defaults come from the struct, and capture_default_str copies them into the help text, so
  // they are changed in one place.
  larkspan::bench::EnvirOptions options;
  CLI::App app{"Writes a synthetic Envir directory (Envir/ and Plugin/) below ROOT.",
               "generate-envir"};
  app.add_option("root", root, "The folder to write into")->required();
  app.add_option("--scripts", options.scripts, "How many scripts")->capture_default_str();
  app.add_option("--seed", options.seed, "The same seed gives the same tree")
      ->capture_default_str();
  // The range check rejects a bad percentage while parsing, before a file is written.
  app.add_option("--index-percent", options.indexPercent,
                 "How many scripts in a hundred hold item tags and socket commands")
      ->check(CLI::Range(0, 100))
      ->capture_default_str();
  app.add_option("--largest", options.largestScript, "The largest script in bytes (at least 300)")
      ->capture_default_str();
  // On --help or bad arguments this macro prints the text and returns from main with CLI11's exit
  // code.
  CLI11_PARSE(app, argc, argv);
  auto generated = larkspan::bench::GenerateEnvir(root, options);
  std::printf("%d scripts, %ju bytes of scripts, in %s\n", options.scripts, generated.scriptBytes,
              generated.envir.string().c_str());
  return 0;
}
