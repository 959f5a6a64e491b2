// The labels of the conversion log, in the ANSI code page in which the log is written.
#pragma once

#include <string>

namespace larkspan::conversion::logtext {

const std::string& LineNumber();  // "行号："
const std::string& Failed();      // "失败："
const std::string& Converted();   // "转换："
const std::string& Errors();      // "出错："
const std::string& Script();      // "脚本："
const std::string& Separator();   // 42 "="

}  // namespace larkspan::conversion::logtext
