// The labels of the conversion log, in the ANSI code page in which the log is written.
#pragma once

#include <string>

namespace larkspan::conversion {

struct ConvertLogLabels {
  std::string lineNumber;  // "行号："
  std::string failed;      // "失败："
  std::string converted;   // "转换："
  std::string errors;      // "出错："
  std::string script;      // "脚本："
  std::string separator;   // 42 "="
};

const ConvertLogLabels& LogLabels();

}  // namespace larkspan::conversion
