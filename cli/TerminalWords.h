// The one language of a larkspan-cli run, and its messages worded in it.
#pragma once

#include <string>
#include <vector>

#include "core/encoding/TextKinds.h"
#include "core/messages/Message.h"
#include "core/messages/MessageTexts.h"

namespace larkspan::cli {

class TerminalWords {
 public:
  explicit TerminalWords(core::MessageLanguage language) : language_(language) {}
  // Chinese when the user reads Chinese (see platform::UserLanguageIsChinese), else English.
  static TerminalWords ForUser();

  core::MessageLanguage language() const { return language_; }
  core::Utf8String operator()(const core::Message& message) const;
  // The messages one a line.
  core::Utf8String Lines(const std::vector<core::Message>& messages) const;

 private:
  core::MessageLanguage language_;
};

}  // namespace larkspan::cli
