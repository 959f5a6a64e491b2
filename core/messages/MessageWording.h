// A message in words: its language's row filled with its values.
#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "core/messages/Message.h"
#include "core/messages/MessageTexts.h"

namespace larkspan::core {

// How a system error code reads, when not through the table (the log keeps the system's own
// message).
using SystemErrorWording = std::string (*)(const std::error_code& code);

// The message in `language`, UTF-8. Paths read as DisplayFromPath shows them (a name that is
// not UTF-8 decoded once, controls escaped), text from outside is escaped the same way, and a
// system error code reads as the table words it, or as `systemWording` gives it.
std::string Worded(const Message& message, MessageLanguage language,
                   SystemErrorWording systemWording = nullptr);
// The messages one a line.
std::string WordedLines(const std::vector<Message>& messages, MessageLanguage language);
// One value as Worded words it.
std::string WordedArgument(const MessageArgument& argument, MessageLanguage language,
                           SystemErrorWording systemWording = nullptr);

}  // namespace larkspan::core
