// The tables that word each message id, one per language. Each table holds a row for every
// id, in the order of the ids; a table with a row missing or out of place does not build.
// "{}" stands for a value, in the order the message gives them; both languages take the same
// values.
#pragma once

#include <array>
#include <string_view>

#include "core/messages/MessageId.h"

namespace larkspan::core {

enum class MessageLanguage { English, Chinese };

struct MessageText {
  MessageId id;
  std::string_view text;
};

using MessageTable = std::array<MessageText, kMessageIdCount>;

constexpr bool HoldsEveryIdInOrder(const MessageTable& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].id != static_cast<MessageId>(i) || table[i].text.empty()) return false;
  }
  return true;
}

const MessageTable& EnglishMessages();
const MessageTable& ChineseMessages();
const MessageTable& MessagesIn(MessageLanguage language);

}  // namespace larkspan::core
