/*
 * Supplies the log's fixed labels and turns paths and lists of lost items into log entries in the
 * same code page.
 */
#include "core/steps/LogLabels.h"

#include "core/encoding/AnsiCodePage.h"
#include "core/encoding/PathText.h"

namespace larkspan::core {

const ConvertLogLabels& LogLabels() {
  // Converted once, on the first call. The initialisers are matched to the fields by position, so
  // both orders must change together.
  static const ConvertLogLabels labels{
      core::AnsiFromUtf8("行号："),   core::AnsiFromUtf8("失败："), core::AnsiFromUtf8("转换："),
      core::AnsiFromUtf8("出错："),   core::AnsiFromUtf8("脚本："), std::string(42, '='),
      core::AnsiFromUtf8("跳过："),   core::AnsiFromUtf8("删除："), core::AnsiFromUtf8("注意："),
      core::AnsiFromUtf8("未写入："), core::AnsiFromUtf8("中断："),
  };
  return labels;
}

std::string LogPathText(const std::filesystem::path& path) {
  return core::AnsiFromPath(path);
}

void LogNotKept(std::vector<std::string>& log, const std::filesystem::path& path,
                std::string_view notKeptUtf8) {
  // One entry is made per line: "a\nb" gives two, a final line break adds none, and empty text
  // logs nothing.
  while (!notKeptUtf8.empty()) {
    std::size_t end = notKeptUtf8.find('\n');
    std::string_view item = notKeptUtf8.substr(0, end);
    log.push_back(LogLabels().notice + LogPathText(path) +
                  " (not kept: " + core::AnsiFromUtf8(item) + ")");
    notKeptUtf8 = end == std::string_view::npos ? std::string_view() : notKeptUtf8.substr(end + 1);
  }
}

}  // namespace larkspan::core
