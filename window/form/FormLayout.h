// The main window's layout as data, kept once: every view builds its controls from it.
// Texts are UTF-8 (those the form hands to a view or a dialog as core::Utf8View); places are in
// pixels of the client area at 96 pixels per inch.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "core/encoding/TextKinds.h"

namespace larkspan::form {

struct Rect {
  int left;
  int top;
  int width;
  int height;
};

enum class ControlKind {
  Label,
  ButtonEdit,
  RadioButton,
  SpinEdit,
  Button,
  ProgressBar,
  ListBox,
  StatusBar,
  CheckBox,
  // Read-only lines, each marked by its kind (see core::DiffRow).
  DiffView
};

struct FontChoice {
  std::string_view family;
  int pixelHeight;
};

inline constexpr FontChoice kWindowFont{"Tahoma", 12};
inline constexpr FontChoice kEditFont{"Tahoma", 12};
inline constexpr FontChoice kSmallLabelFont{"Comic Sans MS", 11};
inline constexpr FontChoice kLabelFont{"Comic Sans MS", 12};
// Faces that hold the Chinese texts, in the order a view picks the first it has, where the
// system lacks a face of the table.
inline constexpr std::array<std::string_view, 5> kCjkFontFamilies = {
    "Microsoft YaHei", "SimSun", "Noto Sans CJK SC", "WenQuanYi Micro Hei", "Source Han Sans SC"};

struct ControlRow {
  std::string_view name;
  ControlKind kind;
  Rect place;
  std::string_view text;  // empty where the control shows none
  FontChoice font;
  bool red;
  int tabOrder;  // -1: not a tab stop
};

inline constexpr std::string_view kCaption = "Veyra 版本转换工具";
// The first 692 pixels hold the conversion's inputs; the panel to their right holds the
// backup, the preview and the run's log and folder.
inline constexpr int kClientWidth = 1192;
inline constexpr int kClientHeight = 412;
inline constexpr int kBrowseButtonWidth = 15;
// Panels 0 and 1; panel 2, the log of the latest run and its backup, takes the rest. Panel 0
// holds a script's number, its path below the Envir directory and the time left.
inline constexpr std::array<int, 2> kStatusPanelWidths = {460, 50};

inline constexpr std::string_view kHelpText =
    "1、支持ESP、GK、盘古、绿盟插件和GOM新引擎的光柱配置转换，请指定文件\n"
    "2、读取Envir版本目录下 EffectImageList.txt WIL资源，转换Wil->Wzl，Pak->Jpk\n"
    "3、读取Envir版本目录下 Market_Def、Npc_def、QuestDiary 脚本命令ITEMSHOW，转换IDX+10000\n"
    "4、读取Envir版本目录下 Market_Def、Npc_def、QuestDiary 脚本命令SOCKETABLEITEM，转换IDX+10000\n"
    "5、读取Envir版本目录下 QFunction-0.txt，脚本触发[@StdModeFuncX] [@DropItemX] "
    "[@PickUpItemX]，转换IDX+10000 ";

// In the order in which they are created; the tab order is a field of each.
inline constexpr std::array<ControlRow, 27> kControls = {{
    {"RzLabel4",
     ControlKind::Label,
     {39, 22, 91, 15},
     "Envir 版本目录：",
     kSmallLabelFont,
     false,
     -1},
    {"EditEnvirDir",
     ControlKind::ButtonEdit,
     {138, 19, 525, 22},
     "D:\\Xelserver\\Xel200\\Envir",
     kEditFont,
     false,
     2},
    {"RzLabel2",
     ControlKind::Label,
     {22, 50, 108, 15},
     "光柱绑定特效文件：",
     kSmallLabelFont,
     false,
     -1},
    {"EditDropItemEffectList",
     ControlKind::ButtonEdit,
     {138, 47, 525, 22},
     "绑定特效文件.txt",
     kEditFont,
     false,
     1},
    {"RzLabel1",
     ControlKind::Label,
     {32, 78, 98, 15},
     "光柱特效ID文件：",
     kSmallLabelFont,
     false,
     -1},
    {"EditDropEffectList",
     ControlKind::ButtonEdit,
     {138, 75, 525, 22},
     "特效ID文件.txt",
     kEditFont,
     false,
     0},
    {"RzRadioButtonDropPlugin",
     ControlKind::RadioButton,
     {138, 106, 95, 19},
     "其他光柱插件",
     kWindowFont,
     false,
     8},
    {"RzRadioButtonDropESPlugin",
     ControlKind::RadioButton,
     {245, 106, 92, 19},
     "ESP光柱插件",
     kWindowFont,
     false,
     7},
    {"RzLabel6", ControlKind::Label, {359, 107, 83, 17}, "转换物品IDX +", kLabelFont, true, -1},
    {"SpinEdit1", ControlKind::SpinEdit, {448, 106, 81, 23}, "", kWindowFont, false, 9},
    {"RzButtonStart", ControlKind::Button, {544, 107, 119, 41}, "开始转换", kWindowFont, false, 3},
    // Wide enough for its count of scripts, which the progress bar makes room for.
    {"RzLabel3",
     ControlKind::Label,
     {22, 131, 170, 17},
     "以下脚本需手动修改",
     kLabelFont,
     true,
     -1},
    {"ProgressBar1", ControlKind::ProgressBar, {196, 135, 333, 13}, "", kWindowFont, false, 5},
    {"ListBoxTransform", ControlKind::ListBox, {22, 160, 639, 121}, "", kWindowFont, false, 6},
    {"RzLabel5", ControlKind::Label, {22, 301, 639, 75}, kHelpText, kSmallLabelFont, true, -1},
    {"StatusBar1", ControlKind::StatusBar, {0, 393, kClientWidth, 19}, "", kWindowFont, false, -1},
    {"CheckBoxBackup",
     ControlKind::CheckBox,
     {680, 19, 125, 22},
     "转换前自动备份",
     kWindowFont,
     false,
     11},
    {"RzButtonBackupFolder",
     ControlKind::Button,
     {810, 19, 90, 22},
     "备份位置…",
     kWindowFont,
     false,
     12},
    {"RzLabelBackupFolder",
     ControlKind::Label,
     {905, 22, 275, 15},
     "备份位置：Envir 目录旁",
     kSmallLabelFont,
     false,
     -1},
    {"RzButtonOpenLog",
     ControlKind::Button,
     {680, 47, 125, 22},
     "打开日志",
     kWindowFont,
     false,
     13},
    {"RzButtonOpenFolder",
     ControlKind::Button,
     {810, 47, 125, 22},
     "打开目录",
     kWindowFont,
     false,
     14},
    {"RzButtonPreview", ControlKind::Button, {680, 107, 119, 41}, "预览", kWindowFont, false, 4},
    {"RzButtonRestore", ControlKind::Button, {805, 107, 119, 41}, "还原", kWindowFont, false, 10},
    {"RzLabelPreview",
     ControlKind::Label,
     {932, 107, 248, 41},
     "预览列出将改变的文件，选中一个查看其改动",
     kSmallLabelFont,
     false,
     -1},
    {"ListBoxPreview", ControlKind::ListBox, {680, 160, 500, 90}, "", kWindowFont, false, 15},
    {"MemoDiff", ControlKind::DiffView, {680, 256, 500, 132}, "", kEditFont, false, 16},
    // What the latest run did, between the list and the help; its whole text in its tooltip.
    {"RzLabelSummary", ControlKind::Label, {22, 283, 639, 16}, "", kSmallLabelFont, false, -1},
}};

// How the diff pane marks each kind of line (core::DiffRow::Kind, in its order): colours as
// 0xRRGGBB, and -1 for the pane's own.
struct DiffRowLook {
  int foreground;
  int background;
  bool bold;
};
inline constexpr std::array<DiffRowLook, 6> kDiffRowLooks = {{
    {-1, -1, true},               // Header
    {0x0060A0, -1, false},        // Hunk
    {-1, -1, false},              // Kept
    {0xB00000, 0xFFE8E8, false},  // Removed
    {0x006000, 0xE4FFE4, false},  // Added
    {0x808080, -1, false},        // Note
}};

// The backup option is on when the window opens.
inline constexpr bool kBackupCheckedAtStart = true;

// The control of that name; every name a view asks for is in the table.
const ControlRow& ControlNamed(std::string_view name);

// Texts of the dialogs the form opens.
inline constexpr core::Utf8View kEffectFileTitle{"选择光柱特效ID文件"};
inline constexpr core::Utf8View kBindingFileTitle{"选择光柱绑定特效文件"};
inline constexpr core::Utf8View kEnvirFolderCaption{"版本Envir目录"};
// One filter, text files: its description and its pattern.
inline constexpr std::string_view kPluginFileFilterName = "文本文件 (*.txt)";
inline constexpr std::string_view kPluginFileFilterPattern = "*.txt";
inline constexpr core::Utf8View kStopQuestion{
    "转换正在进行，窗口将在转换结束后关闭。是否在当前文件完成后停止转换？"};
inline constexpr core::Utf8View kStopCaption{"确认信息"};
// The offset field's text, quoted, between these: told when a run would start with it.
inline constexpr core::Utf8View kOffsetUnreadable{"转换物品IDX的偏移 "};
inline constexpr core::Utf8View kOffsetUnreadableEnd{
    " 不是 0 到 1000000 之间的整数，未开始转换。请在偏移框中填写一个整数。"};
inline constexpr core::Utf8View kOffsetZeroQuestion{
    "偏移为 0：物品编号和触发编号都不会改变，只转换光柱特效和WIL资源列表。仍要转换吗？"};
// The tooltip of an edit with a browse button: the keys that press the button.
inline constexpr std::string_view kBrowseKeyHint = "按 F4 或 Alt+↓ 浏览";
inline constexpr core::Utf8View kStatusStopping{"正在停止…"};
inline constexpr core::Utf8View kStatusStopped{"转换已停止"};
inline constexpr core::Utf8View kStatusFailed{"转换失败"};
inline constexpr core::Utf8View kInformationCaption{"提示信息"};
// Followed by the working directory's log folder, quoted, the reason, kLogFolderFallbackMiddle
// and the user's own log folder, quoted: the start-up notice when logs go to the latter.
inline constexpr core::Utf8View kLogFolderFallback{"无法在工作目录中创建日志文件夹 "};
inline constexpr core::Utf8View kLogFolderFallbackMiddle{"\n转换日志将写入："};
// Followed by a line for each folder that could not be made, with its path and the reason.
inline constexpr core::Utf8View kNoLogFolder{"无法创建日志文件夹，转换将无法写出日志："};
// Each followed by a line with the quoted path.
inline constexpr core::Utf8View kLogNotOpened{"无法打开转换日志，日志文件在："};
inline constexpr core::Utf8View kScriptNotOpened{"无法打开脚本文件："};
// Heads the list of what a failed run had already written.
inline constexpr core::Utf8View kAlreadyWritten{"失败前已写入："};
inline constexpr core::Utf8View kScriptsAlreadyWritten{"失败前已转换的脚本（见转换日志）"};
inline constexpr core::Utf8View kBackupFolderCaption{"选择存放备份的文件夹"};
// Followed by the folder chosen, quoted: each run's backup is a new folder in it.
inline constexpr core::Utf8View kBackupPlaceChosen{"备份位置："};
// Panel 2 of the status bar after a run: followed by the log, quoted, and, when the run kept
// a backup, kStatusBackup and the backup folder, quoted.
inline constexpr core::Utf8View kStatusLog{"日志："};
inline constexpr core::Utf8View kStatusBackup{"  备份："};
// The preview's summary when it found nothing to change.
inline constexpr core::Utf8View kPreviewNothing{"预览：没有文件会改变"};
// The status panel after a run that wrote no log.
inline constexpr core::Utf8View kStatusNoLog{"本次未写转换日志"};
// The rows of a diff the pane shows at most; followed by the number of rows left out and
// kDiffRowsLeftOutEnd, in a note row after them.
inline constexpr std::size_t kMaxDiffRows = 5000;
inline constexpr core::Utf8View kDiffRowsLeftOut{"……另有 "};
inline constexpr core::Utf8View kDiffRowsLeftOutEnd{
    " 行未显示；完整的差异：larkspan-cli --dry-run --diff"};
// Followed by the number of scripts in the manual-fix list and kPreviewManualFixEnd.
inline constexpr core::Utf8View kPreviewManualFix{"需手动修改的脚本："};
inline constexpr core::Utf8View kPreviewManualFixEnd{" 个（见左侧列表）"};
// The 还原 button's question: followed by the backup folder, quoted, kRestoreQuestionMiddle,
// the Envir directory, quoted, and kRestoreQuestionEnd.
inline constexpr core::Utf8View kRestoreQuestion{"将用备份 "};
inline constexpr core::Utf8View kRestoreQuestionMiddle{" 还原Envir目录 "};
inline constexpr core::Utf8View kRestoreQuestionEnd{"，撤销转换所做的改动。继续吗？"};
// After the files changed since the run, one a line.
inline constexpr core::Utf8View kRestoreForceQuestion{"仍要还原吗？这些文件中的改动将会丢失。"};
inline constexpr core::Utf8View kRestoreCaption{"确认信息"};
inline constexpr core::Utf8View kFolderNotOpened{"无法打开文件夹："};

}  // namespace larkspan::form
