// What the tool tells its user, as an id with values: the core says what happened, and each
// front end words it in its own language.
#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "core/encoding/TextKinds.h"
#include "core/messages/MessageId.h"

namespace larkspan::core {

class Message;

// A number of things, shown with its thousands grouped ("20,006") in every language; an offset,
// a line number or a year stays a plain number.
struct Count {
  std::int64_t value = 0;
};

// One value of a message: a path (worded by the front end's path display), a number, UTF-8
// text that came from outside the table (a process's name, a recorded time; shown escaped,
// never as a line of its own), a system error code (worded by the table), a message within
// the message, or a count.
class MessageArgument {
 public:
  using Value = std::variant<std::filesystem::path, std::int64_t, Utf8String, std::error_code,
                             std::shared_ptr<const Message>, Count>;

  MessageArgument(std::filesystem::path path) : value_(std::move(path)) {}
  template <std::integral Number>
  requires(!std::same_as<Number, bool>) MessageArgument(Number number)
      : value_(static_cast<std::int64_t>(number)) {}
  MessageArgument(Utf8String text) : value_(std::move(text)) {}
  MessageArgument(std::error_code code) : value_(code) {}
  MessageArgument(Message message);
  MessageArgument(MessageId id);
  MessageArgument(Count count) : value_(count) {}

  const Value& value() const { return value_; }

 private:
  Value value_;
};

class Message {
 public:
  Message(MessageId id, std::initializer_list<MessageArgument> arguments = {})
      : id_(id), arguments_(arguments) {}
  Message(MessageId id, std::vector<MessageArgument> arguments)
      : id_(id), arguments_(std::move(arguments)) {}

  MessageId id() const { return id_; }
  const std::vector<MessageArgument>& arguments() const { return arguments_; }

 private:
  MessageId id_;
  std::vector<MessageArgument> arguments_;
};

inline MessageArgument::MessageArgument(Message message)
    : value_(std::make_shared<const Message>(std::move(message))) {}
inline MessageArgument::MessageArgument(MessageId id)
    : value_(std::make_shared<const Message>(id)) {}

}  // namespace larkspan::core
