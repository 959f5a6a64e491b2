// Where the window keeps its inputs between starts: a store of named values that each view
// provides (Qt's settings, the Windows registry or an .ini file), and the names it uses.
#pragma once

#include <optional>
#include <string_view>

#include "core/encoding/TextKinds.h"

namespace larkspan::form {

class FormSettings {
 public:
  virtual ~FormSettings() = default;

  // A path as core::ExactTextFromPath spells it, kept without loss: on Linux names that are
  // no UTF-8, on Windows names with a lone surrogate. Nothing when no value is stored.
  virtual std::optional<core::ExactPathText> LoadPath(std::string_view name) = 0;
  virtual void SavePath(std::string_view name, const core::ExactPathText& path) = 0;
  virtual std::optional<core::Utf8String> LoadText(std::string_view name) = 0;
  virtual void SaveText(std::string_view name, core::Utf8View text) = 0;
};

// The names of the stored values.
inline constexpr std::string_view kSettingEnvirDir = "EnvirDir";
inline constexpr std::string_view kSettingDropEffectList = "DropEffectList";
inline constexpr std::string_view kSettingDropItemEffectList = "DropItemEffectList";
// "ESP" or "Other".
inline constexpr std::string_view kSettingPluginLayout = "PluginLayout";
inline constexpr std::string_view kSettingIdOffset = "IdOffset";
// The folder a browse of each field was last answered in.
inline constexpr std::string_view kSettingBrowseEnvirDir = "BrowseFolderEnvirDir";
inline constexpr std::string_view kSettingBrowseDropEffectList = "BrowseFolderDropEffectList";
inline constexpr std::string_view kSettingBrowseDropItemEffectList =
    "BrowseFolderDropItemEffectList";
inline constexpr std::string_view kLayoutEsp = "ESP";
inline constexpr std::string_view kLayoutOther = "Other";

}  // namespace larkspan::form
