// Where a folder or file dropped onto the window goes.
#include "window/form/FormDrop.h"

#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "support/ScriptedFileCalls.h"
#include "support/TempDir.h"

namespace larkspan::form {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteBytes;

// PathFieldAt is held to half-open rectangles: a field at x 138 that is 525 wide covers 138 to
// 662, so 662 hits and 663 misses. In the same way a field at y 75 that is 22 high ends with 96.
// The point 100,86 lies on a label, left of the fields, and gives nothing.
TEST(FormDropTest, TheFieldUnderThePointer) {
  struct Case {
    int x, y;
    std::optional<FormEdit> field;
  };
  const Case cases[] = {
      {138, 19, FormEdit::EnvirDir},
      {662, 40, FormEdit::EnvirDir},
      {663, 19, std::nullopt},
      {300, 47, FormEdit::DropItemEffectList},
      {300, 96, FormEdit::DropEffectList},
      {300, 97, std::nullopt},
      {100, 86, std::nullopt},
      {300, 200, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PathFieldAt(c.x, c.y), c.field) << c.x << "," << c.y;
}

// A folder or a telling file name wins over the pointer. The field under the pointer decides just
// for a .txt file whose name says nothing, and with neither to go by the drop is refused.
TEST(FormDropTest, FoldersGoToTheEnvirFieldAndTextFilesToTheirPluginField) {
  TempDir work;
  testing::ScriptedFileCalls files;
  WriteBytes(work / "server" / "Envir" / "Market_Def" / "QFunction-0.txt", "");
  WriteBytes(work / "bare" / "Envir" / "notes.md", "");  // no Envir directory's files
  WriteBytes(work / "plugin" / fs::path(u8"绑定特效文件.txt"), "");
  // Names are matched without regard to case, in the letters as in the extension: this file must
  // reach its field with no pointer to help.
  WriteBytes(work / "plugin" / fs::path(u8"特效id文件.Txt"), "");
  WriteBytes(work / "plugin" / "other.txt", "");
  WriteBytes(work / "plugin" / "effects.ini", "");
  // For std::filesystem a name that is nothing but ".txt" has an empty extension, and it is
  // refused even over a field.
  WriteBytes(work / "plugin" / ".txt", "");
  // An Envir directory that holds a folder of that name is converted itself, as the run would.
  WriteBytes(work / "nested" / "QuestDiary" / "a.txt", "");
  WriteBytes(work / "nested" / "Envir" / "Market_Def" / "QFunction-0.txt", "");
#ifndef _WIN32
  // On POSIX a path is plain bytes, so a GBK name can stand beside the UTF-8 ones and must be
  // recognised too.
  WriteBytes(work / "plugin" / "\xCC\xD8\xD0\xA7ID\xCE\xC4\xBC\xFE.txt", "");  // GBK bytes
  fs::create_directories(work / "linked");
  fs::create_directories(work / "fifo");
  // The inner Envir is a link here, and the expected place is the dropped folder itself, not the
  // link inside it.
  fs::create_directory_symlink(work / "server" / "Envir", work / "linked" / "Envir");
  // A pipe can bear a telling name yet is no regular file; opening one to read would block until a
  // writer came.
  ASSERT_EQ(mkfifo((work / "fifo" / fs::path(u8"特效ID文件.txt")).c_str(), 0600), 0);
#endif
  struct Case {
    fs::path dropped;
    std::optional<FormEdit> underPointer;
    std::optional<FormEdit> field;
    fs::path placed;
  };
  const std::optional<FormEdit> none;
  const Case cases[] = {
      {work / "server", none, FormEdit::EnvirDir, work / "server" / "Envir"},
      {work / "server", FormEdit::DropEffectList, FormEdit::EnvirDir, work / "server" / "Envir"},
      {work / "server" / "Envir", none, FormEdit::EnvirDir, work / "server" / "Envir"},
      {work / "bare", none, FormEdit::EnvirDir, work / "bare"},
      {work / "nested", none, FormEdit::EnvirDir, work / "nested"},
      {work / "plugin" / fs::path(u8"绑定特效文件.txt"), FormEdit::DropEffectList,
       FormEdit::DropItemEffectList, work / "plugin" / fs::path(u8"绑定特效文件.txt")},
      {work / "plugin" / fs::path(u8"特效id文件.Txt"), none, FormEdit::DropEffectList,
       work / "plugin" / fs::path(u8"特效id文件.Txt")},
      {work / "plugin" / "other.txt", FormEdit::DropItemEffectList, FormEdit::DropItemEffectList,
       work / "plugin" / "other.txt"},
      {work / "plugin" / "other.txt", FormEdit::EnvirDir, none, {}},
      {work / "plugin" / "other.txt", none, none, {}},
      {work / "plugin" / "effects.ini", FormEdit::DropEffectList, none, {}},
      {work / "plugin" / ".txt", FormEdit::DropEffectList, none, {}},
      {work / "plugin" / "missing.txt", FormEdit::DropEffectList, none, {}},
#ifndef _WIN32
      {work / "plugin" / "\xCC\xD8\xD0\xA7ID\xCE\xC4\xBC\xFE.txt", none, FormEdit::DropEffectList,
       work / "plugin" / "\xCC\xD8\xD0\xA7ID\xCE\xC4\xBC\xFE.txt"},
      {work / "linked", none, FormEdit::EnvirDir, work / "linked"},
      {work / "fifo" / fs::path(u8"特效ID文件.txt"), FormEdit::DropEffectList, none, {}},
#endif
  };
  for (const Case& c : cases) {
    const std::optional<DropPlacement> placement = PlaceDropped(files, c.dropped, c.underPointer);
    // Both sides must agree on a refusal before c.field is dereferenced below; a refused drop has
    // no edit or path to compare.
    ASSERT_EQ(placement.has_value(), c.field.has_value()) << c.dropped;
    if (!placement) continue;
    EXPECT_EQ(placement->edit, *c.field) << c.dropped;
    EXPECT_EQ(placement->path, c.placed) << c.dropped;
  }
}

}  // namespace
}  // namespace larkspan::form
