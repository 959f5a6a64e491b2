/*
 * Supplies the fixed wording of the conversion log and turns paths and notices into log entries.
 * Labels, paths and notices pass through the ANSI conversion here, so callers can join them
 * without mixing encodings.
 */
#include "ConvertLogTexts.h"

#include "text/AnsiCodePage.h"
#include "text/PathText.h"

namespace larkspan::conversion {

const ConvertLogLabels& LogLabels() {
  // Built on the first call and shared afterwards. The initialisers are matched to the struct's
  // fields by position alone.
  static const ConvertLogLabels labels{
      text::AnsiFromUtf8("行号："),   text::AnsiFromUtf8("失败："), text::AnsiFromUtf8("转换："),
      text::AnsiFromUtf8("出错："),   text::AnsiFromUtf8("脚本："), std::string(42, '='),
      text::AnsiFromUtf8("跳过："),   text::AnsiFromUtf8("删除："), text::AnsiFromUtf8("注意："),
      text::AnsiFromUtf8("未写入："), text::AnsiFromUtf8("中断："),
  };
  return labels;
}

std::string LogPathText(const std::filesystem::path& path) {
  return text::AnsiFromPath(path);
}

// Adds one entry per line of the text: "a\nb" gives two, and an empty text gives none.
void LogNotKept(std::vector<std::string>& log, const std::filesystem::path& path,
                std::string_view notKeptUtf8) {
  while (!notKeptUtf8.empty()) {
    std::size_t end = notKeptUtf8.find('\n');
    std::string_view item = notKeptUtf8.substr(0, end);
    log.push_back(LogLabels().notice + LogPathText(path) +
                  " (not kept: " + text::AnsiFromUtf8(item) + ")");
    notKeptUtf8 = end == std::string_view::npos ? std::string_view() : notKeptUtf8.substr(end + 1);
  }
}

}  // namespace larkspan::conversion
