// The --help text laid out for a terminal's width: every line fits, in display columns.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>

namespace larkspan::cli {

class HelpFormatter : public CLI::Formatter {
 public:
  // `width`: the terminal's columns (80 where the help goes to no terminal).
  explicit HelpFormatter(std::size_t width);

  std::string make_description(const CLI::App* app) const override;
  std::string make_usage(const CLI::App* app, std::string name) const override;
  std::string make_option(const CLI::Option* option, bool isPositional) const override;

 private:
  std::size_t width_;
};

}  // namespace larkspan::cli
