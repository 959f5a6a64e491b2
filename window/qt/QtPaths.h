// File paths between Qt's strings and the core's std::filesystem paths.
#pragma once

#include <QString>
#include <filesystem>
#include <string>

#include "core/encoding/PathText.h"

namespace larkspan::ui {

inline std::filesystem::path PathFromQString(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The path as people read it (a name that is not UTF-8 decoded from GBK); not for opening.
inline QString QStringFromPath(const std::filesystem::path& path) {
  return QString::fromStdString(core::DisplayFromPath(path).bytes());
}

}  // namespace larkspan::ui
