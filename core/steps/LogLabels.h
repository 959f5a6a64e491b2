// The labels of the conversion log, in the ANSI code page in which the log is written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/TextKinds.h"

namespace larkspan::core {

struct ConvertLogLabels {
  AnsiString lineNumber;  // "行号："
  AnsiString failed;      // "失败："
  AnsiString converted;   // "转换："
  AnsiString errors;      // "出错："
  AnsiString script;      // "脚本："
  AnsiString separator;   // 42 "="
  AnsiString skipped;     // "跳过：", a file or folder the run leaves alone
  AnsiString removed;     // "删除：", a temporary file left by a killed run
  AnsiString notice;      // "注意：", what a rewritten file could not keep
  AnsiString notWritten;  // "未写入：", the failure that kept a script from being written
  AnsiString stopped;     // "中断：", where a stopped run ended
};

const ConvertLogLabels& LogLabels();

// The path as the log writes it.
AnsiString LogPathText(const std::filesystem::path& path);

// Adds a notice entry for each item that `notKept` names, one a line.
void LogNotKept(std::vector<AnsiString>& log, const std::filesystem::path& path, Utf8View notKept);

}  // namespace larkspan::core
