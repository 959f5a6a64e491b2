// A message in words: its language's row filled with its values.
#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "core/encoding/TextKinds.h"
#include "core/messages/Message.h"
#include "core/messages/MessageTexts.h"

namespace larkspan::core {

// How a system error code reads, when not through the table (the log keeps the system's own
// message).
using SystemErrorWording = Utf8String (*)(const std::error_code& code);

// The message in `language`, UTF-8. Paths read as DisplayFromPath shows them (a name that is
// not UTF-8 decoded once, controls escaped), text from outside is escaped the same way, and a
// system error code reads as the table words it, or as `systemWording` gives it.
Utf8String Worded(const Message& message, MessageLanguage language,
                  SystemErrorWording systemWording = nullptr);
// The messages one a line.
Utf8String WordedLines(const std::vector<Message>& messages, MessageLanguage language);
// The number with a comma between each group of three digits: "20,006".
Utf8String GroupedDecimal(std::int64_t number);
// One value as Worded words it.
Utf8String WordedArgument(const MessageArgument& argument, MessageLanguage language,
                          SystemErrorWording systemWording = nullptr);

}  // namespace larkspan::core
