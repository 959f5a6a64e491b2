/*
 * Turns a message into UTF-8 text: Worded finds the row of its id in the language's table and
 * fills it with the arguments, each worded first by WordedArgument. The two call each other for a
 * message within a message, so nested ones come out in the same language to their full depth.
 */
#include "core/messages/MessageWording.h"

#include <fmt/args.h>
#include <fmt/format.h>

#include <type_traits>

#include "core/encoding/PathText.h"
#include "core/messages/SystemErrors.h"

namespace larkspan::core {

Utf8String WordedLines(const std::vector<Message>& messages, MessageLanguage language) {
  Utf8String lines;
  for (const Message& message : messages) {
    if (!lines.empty()) lines += "\n"_utf8;
    lines += Worded(message, language);
  }
  return lines;
}

Utf8String GroupedDecimal(std::int64_t number) {
  const std::string digits = std::to_string(number);
  const std::size_t sign = number < 0 ? 1 : 0;
  std::string grouped(digits, 0, sign);
  for (std::size_t i = sign; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits from it to the end number a multiple of three.
    // In "-20006" that is index 3, as 6 - 3 = 3, which gives "-20,006"; `i > sign` keeps "100"
    // from starting with one.
    if (i > sign && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return Utf8String(std::move(grouped));
}

Utf8String WordedArgument(const MessageArgument& argument, MessageLanguage language,
                          SystemErrorWording systemWording) {
  return std::visit(
      [&](const auto& value) -> Utf8String {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::filesystem::path>) {
          return DisplayFromPath(value);
        } else if constexpr (std::is_same_v<Value, std::int64_t>) {
          return Utf8String::Decimal(value);
        } else if constexpr (std::is_same_v<Value, Utf8String>) {
          return EscapeForDisplay(value);
        } else if constexpr (std::is_same_v<Value, Count>) {
          return GroupedDecimal(value.value);
        } else if constexpr (std::is_same_v<Value, std::error_code>) {
          if (systemWording != nullptr) return systemWording(value);
          return Worded(SystemErrorMessage(value), language);
        } else {
          // Passing `systemWording` on lets an error code inside a nested message read like one at
          // the top.
          return Worded(*value, language, systemWording);
        }
      },
      argument.value());
}

const MessageTable& MessagesIn(MessageLanguage language) {
  return language == MessageLanguage::Chinese ? ChineseMessages() : EnglishMessages();
}

Utf8String Worded(const Message& message, MessageLanguage language,
                  SystemErrorWording systemWording) {
  fmt::dynamic_format_arg_store<fmt::format_context> values;
  for (const MessageArgument& argument : message.arguments()) {
    // Values go in as finished text and only the row is parsed for "{}", so braces in a path stay
    // as they are.
    values.push_back(WordedArgument(argument, language, systemWording).bytes());
  }
  // The id serves as the index, so it must be below MessageId::Count, which has no row.
  const std::string_view text = MessagesIn(language)[static_cast<std::size_t>(message.id())].text;
  return Utf8String(fmt::vformat(text, values));
}

}  // namespace larkspan::core
