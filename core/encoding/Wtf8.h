// UTF-16 text of the system (command lines, file names, messages) as 8-bit text and back.
// WTF-8 is UTF-8 that also spells a lone surrogate, so a Windows file name that is no valid
// Unicode survives the round trip; valid text is plain UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "core/encoding/TextKinds.h"

namespace larkspan::core {

// `wide` holds UTF-16 code units (wchar_t is 16 bits wide on Windows).
std::string Wtf8FromWide(std::wstring_view wide);

// The same as UTF-8 proper, for text that must be valid (the log, a report): each lone
// surrogate becomes U+FFFD.
Utf8String Utf8FromWide(std::wstring_view wide);

// Bytes that start no character become U+FFFD.
std::wstring WideFromWtf8(std::string_view wtf8);

}  // namespace larkspan::core
