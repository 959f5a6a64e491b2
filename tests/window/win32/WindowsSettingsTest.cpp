// The Windows window's kept inputs: every path comes back as it was saved, from the registry
// and from an .ini file.
#include "window/win32/WindowsSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "support/TempDir.h"

namespace larkspan::win32 {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Names with characters of no ANSI code page, a lone surrogate (kept as WTF-8), spaces at
// either end, quotes, and the characters an .ini file gives meanings to.
const core::ExactPathText kPaths[] = {
    core::ExactPathText("D:\\Srv\\光柱 ☃\\特效ID文件.txt"),
    core::ExactPathText("D:\\\xED\xA0\x80\\Envir"),
    core::ExactPathText(" D:\\a=b;[c]\\\"d\" "),
    core::ExactPathText(""),
};

void ExpectKeepsEveryPath(form::FormSettings& store, form::FormSettings& again) {
  for (std::size_t i = 0; i < std::size(kPaths); ++i) {
    store.SavePath("Path" + std::to_string(i), kPaths[i]);
  }
  store.SaveText("IdOffset", core::Utf8View("20000"));
  for (std::size_t i = 0; i < std::size(kPaths); ++i) {
    EXPECT_EQ(again.LoadPath("Path" + std::to_string(i)), kPaths[i]) << kPaths[i].bytes();
  }
  EXPECT_EQ(again.LoadText("IdOffset"), core::Utf8String("20000"));
  EXPECT_EQ(again.LoadPath("Missing"), std::nullopt);
  EXPECT_EQ(again.LoadText("Missing"), std::nullopt);
}

TEST(WindowsSettingsTest, TheRegistryKeepsEveryPath) {
  const std::wstring key = L"Software\\Larkspan-test-" + std::to_wstring(GetCurrentProcessId());
  RegistrySettings store(key);
  RegistrySettings again(key);
  ExpectKeepsEveryPath(store, again);
  // A number written by hand where a path is kept is taken as none.
  const DWORD number = 7;
  RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Path0", REG_DWORD, &number, sizeof number);
  EXPECT_EQ(again.LoadPath("Path0"), std::nullopt);
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

TEST(WindowsSettingsTest, AnEmptyIniFileIsMadeUtf16AndKeepsEveryPath) {
  TempDir work;
  WriteBytes(work / "Larkspan.ini", "");
  IniFileSettings store((work / "Larkspan.ini").wstring());
  EXPECT_EQ(ReadBytes(work / "Larkspan.ini"), std::string("\xFF\xFE"));
  IniFileSettings again((work / "Larkspan.ini").wstring());
  ExpectKeepsEveryPath(store, again);
  EXPECT_TRUE(ReadBytes(work / "Larkspan.ini").starts_with(std::string_view("\xFF\xFE[\0L\0", 6)));
}

// A file someone wrote in the ANSI code page: the system spells what the page lacks as
// something else, a path that could name another tree.
TEST(WindowsSettingsTest, AnAnsiIniFileKeepsNoPathItCannotSpell) {
  TempDir work;
  WriteBytes(work / "Larkspan.ini", "[Larkspan]\r\nEnvirDir=D:\\old\\Envir\r\nIdOffset=7\r\n");
  IniFileSettings store((work / "Larkspan.ini").wstring());
  const core::ExactPathText plain("D:\\Srv\\plain\\a.txt");
  store.SavePath("EnvirDir", core::ExactPathText("D:\\Srv\\\xE2\x98\x83 \xC3\xA4\\Envir"));
  store.SavePath("DropEffectList", plain);
  IniFileSettings again((work / "Larkspan.ini").wstring());
  EXPECT_EQ(again.LoadPath("EnvirDir"), std::nullopt)
      << again.LoadPath("EnvirDir").value_or(core::ExactPathText()).bytes();
  EXPECT_EQ(again.LoadPath("DropEffectList"), plain);
  EXPECT_EQ(again.LoadText("IdOffset"), core::Utf8String("7"));
}

}  // namespace
}  // namespace larkspan::win32
