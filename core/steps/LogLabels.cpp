/*
 * Converts the log's fixed labels to the ANSI code page once and joins them with paths and notices
 * into whole entries.
 */
#include "core/steps/LogLabels.h"

#include "core/encoding/AnsiCodePage.h"
#include "core/encoding/PathText.h"

namespace larkspan::core {

const ConvertLogLabels& LogLabels() {
  // Initialized by position, at the first call: the order must match the fields of
  // ConvertLogLabels.
  static const ConvertLogLabels labels{
      AnsiFromUtf8("行号："_utf8),   AnsiFromUtf8("失败："_utf8), AnsiFromUtf8("转换："_utf8),
      AnsiFromUtf8("出错："_utf8),   AnsiFromUtf8("脚本："_utf8), AnsiString(std::string(42, '=')),
      AnsiFromUtf8("跳过："_utf8),   AnsiFromUtf8("删除："_utf8), AnsiFromUtf8("注意："_utf8),
      AnsiFromUtf8("未写入："_utf8), AnsiFromUtf8("中断："_utf8),
  };
  return labels;
}

AnsiString LogPathText(const std::filesystem::path& path) {
  return core::AnsiFromPath(path);
}

void LogNotKept(std::vector<AnsiString>& log, const std::filesystem::path& path, Utf8View notKept) {
  std::string_view items = notKept.bytes();
  while (!items.empty()) {
    // The last item may lack a line break: npos then takes all the rest. "a\nb" and "a\nb\n" both
    // give two entries.
    std::size_t end = items.find('\n');
    const Utf8View item(items.substr(0, end));
    log.push_back(LogLabels().notice + LogPathText(path) + " (not kept: "_ansi +
                  AnsiFromUtf8(item) + ")"_ansi);
    items = end == std::string_view::npos ? std::string_view() : items.substr(end + 1);
  }
}

}  // namespace larkspan::core
