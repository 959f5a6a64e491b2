// The system's error codes as messages, so that a front end words them in its own language
// rather than through the system's or the standard library's English.
#pragma once

#include <system_error>

#include "core/messages/Message.h"

namespace larkspan::core {

// The message for a common code (a missing file, access denied, a full disk …), or
// SystemOther with the code's number.
Message SystemErrorMessage(const std::error_code& code);

}  // namespace larkspan::core
