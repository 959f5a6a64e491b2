/*
 * Translates finished English text by matching it against the patterns of a table, taking out the
 * parts that stand at each "{}" and setting them into the Chinese pattern. Parts are translated in
 * turn before they are put in, so one message can hold another. Text that follows no pattern comes
 * back unchanged, which lets numbers, paths and the system's reasons pass through. A file failure
 * is put together from its action, path and reason, with the action and the reason looked up
 * separately.
 */
#include "core/messages/ProductMessages.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"

namespace larkspan::core {

namespace {

// English, Chinese. "{}" stands for a part that stays as it is (a number, a path, the
// system's own reason); the Chinese text holds the same parts in the same order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 35> kMessages = {{
    {"cannot open file", "无法打开文件"},
    {"cannot read file", "无法读取文件"},
    {"cannot write file", "无法写入文件"},
    {"cannot create file", "无法创建文件"},
    {"cannot replace file", "无法替换文件"},
    {"cannot rewrite file in place", "无法原地改写文件"},
    {"cannot finish rewriting file", "无法完成改写文件"},
    {"cannot finish rewriting", "无法完成改写"},
    {"cannot remove file", "无法删除文件"},
    {"cannot convert file", "无法转换文件"},
    {"cannot create folder", "无法创建文件夹"},
    {"cannot list folder", "无法列出文件夹"},
    {"cannot sync", "无法写入磁盘"},
    {"not a regular file", "不是普通文件"},
    {"the file is read-only", "文件为只读"},
    {"the name shows another file than the one being rewritten",
     "该名称现指向另一个文件，而非正在改写的文件"},
    {"the link leads to no file", "链接指向的文件不存在"},
    {"it leads outside the Envir directory", "它通向Envir目录之外"},
    {"not a regular file with a single name", "不是只有一个名称的普通文件"},
    {"not a folder (a link or a file is in its place)", "不是文件夹（其位置上是链接或文件）"},
    {"cannot open folder", "无法打开文件夹"},
    {"cannot restore from", "无法从此还原"},
    {"cannot copy file", "无法复制文件"},
    {"it was replaced during the run", "在转换期间被替换"},
    {"out of memory", "内存不足"},
    {"out of memory for its {} bytes", "内存不足，无法读入其 {} 字节"},
    {"{}; its new contents are whole in '{}'", "{}；新内容完整保存在 '{}'"},
    {"an interrupted run had left a file half rewritten; it is whole again (see the log {}), but "
     "that run had already changed this Envir directory: nothing was converted",
     "上次中断的转换留下了一个改写到一半的文件，现已恢复完整（见日志 {}），但那次转换已改动过"
     "此Envir目录：本次未转换任何内容"},
    {"interrupted; the log holds what was done", "已中断；转换日志记录了已完成的部分"},
    {"interrupted before the run began; nothing was changed", "在转换开始前已中断；未作任何改动"},
    {"cannot resume: the unfinished conversion of this Envir directory uses offset {} and {}, "
     "this run asks for offset {} and {}. Nothing was changed",
     "无法继续：此Envir目录未完成的转换使用偏移{}和{}，本次转换要求偏移{}和{}。未作任何改动"},
    {"the ESP plug-in's layout", "ESP插件的布局"},
    {"the other plug-ins' layout", "其他插件的布局"},
    {"another run is converting this Envir directory: {}. Nothing was changed",
     "另一个转换正在处理此Envir目录：{}。未作任何改动"},
    {"a process that is just starting", "一个正在启动的进程"},
}};

constexpr std::string_view kPlaceholder = "{}";

// The parts of `text` that stand where `pattern` has "{}", in order; nothing when `text` does
// not follow `pattern`.
std::optional<std::vector<std::string_view>> PartsOf(std::string_view pattern,
                                                     std::string_view text) {
  // The literal pieces around the placeholders, one more than there are "{}". A pattern that
  // starts or ends with "{}" has an empty piece there, which matches anything.
  std::vector<std::string_view> fixed;
  for (std::size_t at = 0;;) {
    std::size_t next = pattern.find(kPlaceholder, at);
    fixed.push_back(pattern.substr(at, next == std::string_view::npos ? next : next - at));
    if (next == std::string_view::npos) break;
    at = next + kPlaceholder.size();
  }
  // A pattern without placeholders has to equal the whole text; an empty list then means a match
  // with no parts, unlike nullopt.
  if (fixed.size() == 1) {
    if (text != pattern) return std::nullopt;
    return std::vector<std::string_view>{};
  }
  // The length check keeps the first and last pieces from claiming the same characters in a short
  // text; without it `end` could fall before `at` below.
  if (!text.starts_with(fixed.front()) ||
      text.size() < fixed.front().size() + fixed.back().size() || !text.ends_with(fixed.back())) {
    return std::nullopt;
  }
  std::vector<std::string_view> parts;
  std::size_t at = fixed.front().size();
  // With "out of memory for its {} bytes" and 4096, the text has 32 characters, `at` is 22 and
  // `end` is 26, so the one part is "4096".
  const std::size_t end = text.size() - fixed.back().size();
  for (std::size_t i = 1; i + 1 < fixed.size(); ++i) {
    std::size_t found = text.find(fixed[i], at);
    // A middle piece is taken at its earliest place and must end before the last piece begins, so
    // `at` never passes `end`.
    if (found == std::string_view::npos || found + fixed[i].size() > end) return std::nullopt;
    parts.push_back(text.substr(at, found - at));
    at = found + fixed[i].size();
  }
  parts.push_back(text.substr(at, end - at));
  return parts;
}

// `pattern` must hold a "{}" for each part, which the table's rows grant by having as many in both
// languages. The search runs over the pattern alone, so a "{}" inside a part is left as text.
std::string Filled(std::string_view pattern, const std::vector<std::string_view>& parts) {
  std::string filled;
  std::size_t at = 0;
  for (std::string_view part : parts) {
    std::size_t next = pattern.find(kPlaceholder, at);
    filled.append(pattern.substr(at, next - at)).append(part);
    at = next + kPlaceholder.size();
  }
  return filled.append(pattern.substr(at));
}

}  // namespace

// The first row that matches decides, so the order of the table counts where patterns overlap. The
// recursion ends because each pattern with a placeholder also has literal text, which makes a part
// shorter than the text it came from.
std::string Translated(std::string_view english, MessageLanguage language) {
  if (language == MessageLanguage::Chinese) {
    for (const auto& [en, zh] : kMessages) {
      if (auto parts = PartsOf(en, english)) {
        // A part may itself be a message of the table, such as a layout's name.
        std::vector<std::string> translatedParts;
        // In a refused resume the offsets match no row and stay as digits, while "the ESP
        // plug-in's layout" is found and translated.
        for (std::string_view part : *parts) translatedParts.push_back(Translated(part, language));
        // The list built here holds views into `translatedParts`, which lives until Filled has
        // copied them into its result.
        return Filled(zh, {translatedParts.begin(), translatedParts.end()});
      }
    }
  }
  return std::string(english);
}

std::string MessageOf(const std::exception& failure, MessageLanguage language) {
  if (language == MessageLanguage::English) return failure.what();
  // Handled before the general case so that the path goes through DisplayFromPath and is not
  // searched for in the table.
  if (const auto* fileFailure = dynamic_cast<const core::FileError*>(&failure)) {
    return Translated(fileFailure->action(), language) + " '" +
           core::DisplayFromPath(fileFailure->path()) + "'：" +
           Translated(fileFailure->reason(), language);
  }
  return Translated(failure.what(), language);
}

}  // namespace larkspan::core
