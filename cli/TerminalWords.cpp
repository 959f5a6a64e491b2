/*
 * Binds the wording functions to one language, chosen once from the user's settings, so that
 * callers pass messages without naming a language and the whole run speaks the same one.
 */
#include "TerminalWords.h"

#include "core/messages/MessageWording.h"
#include "platform/Console.h"

namespace larkspan::cli {

TerminalWords TerminalWords::ForUser() {
  return TerminalWords(platform::UserLanguageIsChinese() ? core::MessageLanguage::Chinese
                                                         : core::MessageLanguage::English);
}

core::Utf8String TerminalWords::operator()(const core::Message& message) const {
  return core::Worded(message, language_);
}

core::Utf8String TerminalWords::Lines(const std::vector<core::Message>& messages) const {
  return core::WordedLines(messages, language_);
}

}  // namespace larkspan::cli
