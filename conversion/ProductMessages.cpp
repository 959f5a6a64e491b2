/*
 * Puts failure messages into the operator's language through a fixed table from English to
 * Chinese. A file failure is translated in parts, since its path varies; other exceptions are
 * looked up by their whole text.
 */
#include "ProductMessages.h"

#include <array>
#include <utility>

#include "text/FileSystem.h"
#include "text/PathText.h"

namespace larkspan::conversion {

namespace {

// English, Chinese.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kMessages = {{
    {"cannot open file", "无法打开文件"},
    {"cannot read file", "无法读取文件"},
    {"cannot write file", "无法写入文件"},
    {"cannot create file", "无法创建文件"},
    {"cannot replace file", "无法替换文件"},
    {"cannot rewrite file in place", "无法原地改写文件"},
    {"cannot finish rewriting file", "无法完成改写文件"},
    {"cannot remove file", "无法删除文件"},
    {"cannot convert file", "无法转换文件"},
    {"cannot create folder", "无法创建文件夹"},
    {"cannot list folder", "无法列出文件夹"},
    {"cannot sync", "无法写入磁盘"},
    {"not a regular file", "不是普通文件"},
    {"the file is read-only", "文件为只读"},
    {"the link leads to no file", "链接指向的文件不存在"},
    {"it was replaced during the run", "在转换期间被替换"},
    {"out of memory", "内存不足"},
}};

}  // namespace

// The match must be exact, so rewording a message where it is raised without changing the table
// makes it appear in English. Text without an entry is returned as it came.
std::string Translated(std::string_view english, MessageLanguage language) {
  if (language == MessageLanguage::Chinese) {
    for (const auto& [en, zh] : kMessages) {
      if (en == english) return std::string(zh);
    }
  }
  return std::string(english);
}

std::string MessageOf(const std::exception& failure, MessageLanguage language) {
  if (language == MessageLanguage::English) return failure.what();
  // The action and the reason are looked up separately: "cannot open file" with "not a regular
  // file" gives "无法打开文件 '<path>'：不是普通文件". A reason that is not in the table stays English beside
  // the Chinese action.
  if (const auto* fileFailure = dynamic_cast<const text::FileError*>(&failure)) {
    return Translated(fileFailure->action(), language) + " '" +
           text::DisplayFromPath(fileFailure->path()) + "'：" +
           Translated(fileFailure->reason(), language);
  }
  return Translated(failure.what(), language);
}

}  // namespace larkspan::conversion
