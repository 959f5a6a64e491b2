// The labels of the conversion log, in the ANSI code page in which the log is written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace larkspan::core {

struct ConvertLogLabels {
  std::string lineNumber;  // "行号："
  std::string failed;      // "失败："
  std::string converted;   // "转换："
  std::string errors;      // "出错："
  std::string script;      // "脚本："
  std::string separator;   // 42 "="
  std::string skipped;     // "跳过：", a file or folder the run leaves alone
  std::string removed;     // "删除：", a temporary file left by a killed run
  std::string notice;      // "注意：", what a rewritten file could not keep
  std::string notWritten;  // "未写入：", the failure that kept a script from being written
  std::string stopped;     // "中断：", where a stopped run ended
};

const ConvertLogLabels& LogLabels();

// The path as the log writes it, in the ANSI code page.
std::string LogPathText(const std::filesystem::path& path);

// Adds a notice entry for each item that `notKeptUtf8` names, one a line.
void LogNotKept(std::vector<std::string>& log, const std::filesystem::path& path,
                std::string_view notKeptUtf8);

}  // namespace larkspan::core
