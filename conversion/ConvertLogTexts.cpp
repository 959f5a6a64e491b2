#include "ConvertLogTexts.h"

#include "text/AnsiCodePage.h"

namespace larkspan::conversion::logtext {

const std::string& LineNumber() {
  static const std::string text = text::AnsiFromUtf8("行号：");
  return text;
}

const std::string& Failed() {
  static const std::string text = text::AnsiFromUtf8("失败：");
  return text;
}

const std::string& Converted() {
  static const std::string text = text::AnsiFromUtf8("转换：");
  return text;
}

const std::string& Errors() {
  static const std::string text = text::AnsiFromUtf8("出错：");
  return text;
}

const std::string& Script() {
  static const std::string text = text::AnsiFromUtf8("脚本：");
  return text;
}

const std::string& Separator() {
  static const std::string text(42, '=');
  return text;
}

}  // namespace larkspan::conversion::logtext
