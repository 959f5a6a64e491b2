#include "ConvertLogTexts.h"

#include "text/AnsiCodePage.h"

namespace larkspan::conversion {

const ConvertLogLabels& LogLabels() {
  static const ConvertLogLabels labels{
      text::AnsiFromUtf8("行号："), text::AnsiFromUtf8("失败："), text::AnsiFromUtf8("转换："),
      text::AnsiFromUtf8("出错："), text::AnsiFromUtf8("脚本："), std::string(42, '='),
  };
  return labels;
}

}  // namespace larkspan::conversion
