// The window's kept inputs on Windows: under HKCU\Software\Larkspan, or, for a copy carried
// from machine to machine, in the .ini file of the exe's name beside it when one is there.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "window/form/FormSettings.h"

namespace larkspan::win32 {

// Values are strings of UTF-16 units as the window's paths are, lone surrogates kept.
class WideSettings : public form::FormSettings {
 public:
  std::optional<core::ExactPathText> LoadPath(std::string_view name) override;
  void SavePath(std::string_view name, const core::ExactPathText& path) override;
  std::optional<core::Utf8String> LoadText(std::string_view name) override;
  void SaveText(std::string_view name, core::Utf8View text) override;

 protected:
  virtual std::optional<std::wstring> Load(const std::wstring& name) = 0;
  virtual void Save(const std::wstring& name, const std::wstring& value) = 0;
};

// Values of a key of HKEY_CURRENT_USER, made when the first value is saved.
class RegistrySettings : public WideSettings {
 public:
  explicit RegistrySettings(std::wstring key = L"Software\\Larkspan");

 protected:
  std::optional<std::wstring> Load(const std::wstring& name) override;
  void Save(const std::wstring& name, const std::wstring& value) override;

 private:
  std::wstring key_;
};

// Section [Larkspan] of the file. An empty file is made UTF-16 first, so that the system
// keeps every character of a path in it; a file in the ANSI code page keeps only that page's.
class IniFileSettings : public WideSettings {
 public:
  explicit IniFileSettings(std::wstring file);

 protected:
  std::optional<std::wstring> Load(const std::wstring& name) override;
  void Save(const std::wstring& name, const std::wstring& value) override;

 private:
  std::wstring file_;
};

// The .ini beside the exe when there is one, the registry otherwise.
std::unique_ptr<form::FormSettings> ProgramSettings();

}  // namespace larkspan::win32
