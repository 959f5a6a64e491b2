// The README's table of the JSON report's keys, as the tests of each exit read it.
#pragma once

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace larkspan::testing {

struct DocumentedShape {
  std::set<std::string> results;
  std::set<std::string> keys;
};

inline std::set<std::string> Backticked(const std::string& text) {
  std::set<std::string> words;
  const std::regex word("`([^`]+)`");
  for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it)
    words.insert((*it)[1]);
  return words;
}

// The rows of the table under "### The JSON report", by their first column.
inline std::map<std::string, DocumentedShape> DocumentedShapes() {
  std::ifstream readme(LARKSPAN_README_PATH);
  std::map<std::string, DocumentedShape> shapes;
  bool inSection = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("### ")) inSection = line == "### The JSON report";
    if (!inSection || !line.starts_with("| ") || line.starts_with("| Exit of")) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
    if (cells.size() < 3) continue;
    const std::string label = std::regex_replace(cells[0], std::regex("^ +| +$"), "");
    shapes[label] = {Backticked(cells[1]), Backticked(cells[2])};
  }
  return shapes;
}

// The keys of a printed object.
inline std::set<std::string> KeysOf(const nlohmann::json& report) {
  std::set<std::string> keys;
  for (const auto& item : report.items()) keys.insert(item.key());
  return keys;
}

}  // namespace larkspan::testing
