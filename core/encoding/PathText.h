// File paths as text: for the log, for a terminal or a window, and for machine-read reports.
// A path is a sequence of the system's own name units; on Linux these are bytes that need
// not be UTF-8 (data sets unpacked from Windows archives carry GBK names).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/encoding/TextKinds.h"

namespace larkspan::core {

// Whether each of the path's names is valid UTF-8 (always so on Windows, whose names are
// UTF-16 and are converted).
bool IsUtf8Path(const std::filesystem::path& path);

// The path in UTF-8 as the system spells it. Meant for paths that are known to be UTF-8
// (IsUtf8Path): a byte that starts no character, or a Windows name's lone surrogate, shows
// U+FFFD in its place. The file itself is always reached through its path, never through
// this text; ExactTextFromPath gives a name's own bytes.
Utf8String Utf8FromPath(const std::filesystem::path& path);

// The path as 8-bit text without any loss, for the tool's own files that must name a file
// again: the name bytes themselves where names are bytes, WTF-8 on Windows (a lone surrogate
// kept). PathFromExactText gives the same path back.
ExactPathText ExactTextFromPath(const std::filesystem::path& path);
std::filesystem::path PathFromExactText(const ExactPathText& text);

// The path for the conversion log, in the ANSI code page: each UTF-8 name converted, any
// other name with its own bytes. Control characters are written as \xNN, and where names
// are bytes "\" is written as "\\", so that no name can break a line of the log and each
// written path names one path only.
AnsiString AnsiFromPath(const std::filesystem::path& path);

// The path as UTF-8 text: each name that is not UTF-8 decoded from the ANSI code page. Not
// escaped: for output that escapes by itself, such as JSON.
Utf8String TextFromPath(const std::filesystem::path& path);

// TextFromPath for people to read, with characters escaped as in AnsiFromPath (C1 controls,
// and the marks that turn the text's direction, as \uNNNN).
Utf8String DisplayFromPath(const std::filesystem::path& path);

// UTF-8 text that came from outside (a typed value, a name) escaped as DisplayFromPath
// escapes names, so that it never reaches a terminal raw.
Utf8String EscapeForDisplay(Utf8View utf8);

}  // namespace larkspan::core
