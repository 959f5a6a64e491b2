/*
 * Fixes a failure's what() text as it is constructed and keeps the message beside it, so that
 * MessageOf can later give back that message, or make one from the type of a standard exception.
 */
#include "core/messages/MessageError.h"

#include <new>
#include <system_error>

#include "core/messages/MessageWording.h"
#include "core/messages/SystemErrors.h"

namespace larkspan::core {

// The base class is initialized before the member, so the wording reads `message` before it is
// moved from.
MessageError::MessageError(Message message)
    : std::runtime_error(Worded(message, MessageLanguage::English).bytes()),
      message_(std::move(message)) {}

MessageError::MessageError(Message message, const std::string& englishText)
    : std::runtime_error(englishText), message_(std::move(message)) {}

Message MessageOf(const std::exception& failure) {
  if (const auto* said = dynamic_cast<const MessageError*>(&failure)) return said->message();
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr)
    return Message(MessageId::OutOfMemory);
  if (const auto* system = dynamic_cast<const std::system_error*>(&failure)) {
    return SystemErrorMessage(system->code());
  }
  return Message(MessageId::UnexpectedFailure, {Utf8String(failure.what())});
}

}  // namespace larkspan::core
