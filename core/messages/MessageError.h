// A failure that says what happened as a message, for each front end to word.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "core/messages/Message.h"

namespace larkspan::core {

class MessageError : public std::runtime_error {
 public:
  // what() gives the message in English.
  explicit MessageError(Message message);
  // what() gives `englishText`, the message as the log spells it.
  MessageError(Message message, const std::string& englishText);

  const Message& message() const { return message_; }

 private:
  Message message_;
};

// What a failure says: its message, out of memory, the system error it carries, or, for a
// failure that has none of these, its own text.
Message MessageOf(const std::exception& failure);

}  // namespace larkspan::core
