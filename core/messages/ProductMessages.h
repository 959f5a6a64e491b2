// The product's own messages (what failed, and why, where the system gives no reason) in the
// language of the front end: one table for the window and the terminal.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace larkspan::core {

enum class MessageLanguage { English, Chinese };

// The English text of a message part in `language`; text the table does not hold (a system's
// own reason, a path) stays as it is.
std::string Translated(std::string_view english, MessageLanguage language);

// A failure's message in `language`, UTF-8. A file failure reads
// "无法打开文件 '<path>'：<reason>" in Chinese and "cannot open file '<path>': <reason>" in
// English.
std::string MessageOf(const std::exception& failure, MessageLanguage language);

}  // namespace larkspan::core
