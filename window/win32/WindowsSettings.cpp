#include "window/win32/WindowsSettings.h"

#include <filesystem>
#include <vector>

#include "window/win32/WideText.h"

namespace larkspan::win32 {

namespace {

constexpr wchar_t kIniSection[] = L"Larkspan";
// What the system gives for a value the file lacks: no stored value holds this character.
constexpr wchar_t kIniAbsent[] = L"\x01";

}  // namespace

std::optional<core::ExactPathText> WideSettings::LoadPath(std::string_view name) {
  std::optional<std::wstring> value = Load(Wide(name));
  if (!value) return std::nullopt;
  return ExactPathOf(*value);
}

void WideSettings::SavePath(std::string_view name, const core::ExactPathText& path) {
  Save(Wide(name), Wide(path));
}

std::optional<core::Utf8String> WideSettings::LoadText(std::string_view name) {
  std::optional<std::wstring> value = Load(Wide(name));
  if (!value) return std::nullopt;
  return core::Utf8String(ExactPathOf(*value).bytes());
}

void WideSettings::SaveText(std::string_view name, core::Utf8View text) {
  Save(Wide(name), Wide(text));
}

RegistrySettings::RegistrySettings(std::wstring key) : key_(std::move(key)) {}

std::optional<std::wstring> RegistrySettings::Load(const std::wstring& name) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                   value.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.resize(size / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return value;
}

void RegistrySettings::Save(const std::wstring& name, const std::wstring& value) {
  RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), name.c_str(), REG_SZ, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

IniFileSettings::IniFileSettings(std::wstring file) : file_(std::move(file)) {
  WIN32_FILE_ATTRIBUTE_DATA facts{};
  if (!GetFileAttributesExW(file_.c_str(), GetFileExInfoStandard, &facts) ||
      facts.nFileSizeLow != 0 || facts.nFileSizeHigh != 0) {
    return;
  }
  HANDLE handle = CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  const unsigned char byteOrderMark[] = {0xFF, 0xFE};
  DWORD written = 0;
  WriteFile(handle, byteOrderMark, sizeof byteOrderMark, &written, nullptr);
  CloseHandle(handle);
}

std::optional<std::wstring> IniFileSettings::Load(const std::wstring& name) {
  std::vector<wchar_t> buffer(1024);
  for (;;) {
    const DWORD length =
        GetPrivateProfileStringW(kIniSection, name.c_str(), kIniAbsent, buffer.data(),
                                 static_cast<DWORD>(buffer.size()), file_.c_str());
    if (length + 1 < buffer.size()) {
      std::wstring value(buffer.data(), length);
      if (value == kIniAbsent) return std::nullopt;
      return value;
    }
    buffer.resize(buffer.size() * 4);
  }
}

void IniFileSettings::Save(const std::wstring& name, const std::wstring& value) {
  // Quoted, so that the system keeps spaces at either end of a path.
  WritePrivateProfileStringW(kIniSection, name.c_str(), (L"\"" + value + L"\"").c_str(),
                             file_.c_str());
  // A file in the ANSI code page spells a character the page lacks as another one: such a
  // path is not kept at all, since read back it could name another tree.
  if (Load(name) != value) {
    WritePrivateProfileStringW(kIniSection, name.c_str(), nullptr, file_.c_str());
  }
}

std::unique_ptr<form::FormSettings> ProgramSettings() {
  std::wstring exe(32768, L'\0');
  exe.resize(GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size())));
  std::filesystem::path ini(exe);
  ini.replace_extension(L".ini");
  const DWORD attributes = GetFileAttributesW(ini.c_str());
  if (!exe.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return std::make_unique<IniFileSettings>(ini.wstring());
  }
  return std::make_unique<RegistrySettings>();
}

}  // namespace larkspan::win32
