// The main window's layout as data, kept once: every view builds its controls from it.
// Texts are UTF-8 (those the form hands to a view or a dialog as core::Utf8View); places are in
// pixels of the client area at 96 pixels per inch.
#pragma once

#include <array>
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
  StatusBar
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
inline constexpr int kClientWidth = 692;
inline constexpr int kClientHeight = 412;
inline constexpr int kBrowseButtonWidth = 15;
inline constexpr std::array<int, 2> kStatusPanelWidths = {300, 50};

inline constexpr std::string_view kHelpText =
    "1、支持ESP、GK、盘古、绿盟插件和GOM新引擎的光柱配置转换，请指定文件\n"
    "2、读取Envir版本目录下 EffectImageList.txt WIL资源，转换Wil->Wzl，Pak->Jpk\n"
    "3、读取Envir版本目录下 Market_Def、Npc_def、QuestDiary 脚本命令ITEMSHOW，转换IDX+10000\n"
    "4、读取Envir版本目录下 Market_Def、Npc_def、QuestDiary 脚本命令SOCKETABLEITEM，转换IDX+10000\n"
    "5、读取Envir版本目录下 QFunction-0.txt，脚本触发[@StdModeFuncX] [@DropItemX] "
    "[@PickUpItemX]，转换IDX+10000 ";

// In the order in which they are created; the tab order is a field of each.
inline constexpr std::array<ControlRow, 16> kControls = {{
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
    {"RzLabel3",
     ControlKind::Label,
     {22, 131, 108, 17},
     "以下脚本需手动修改",
     kLabelFont,
     true,
     -1},
    {"ProgressBar1", ControlKind::ProgressBar, {138, 135, 391, 13}, "", kWindowFont, false, 5},
    {"ListBoxTransform", ControlKind::ListBox, {22, 160, 639, 121}, "", kWindowFont, false, 6},
    {"RzLabel5", ControlKind::Label, {22, 301, 639, 75}, kHelpText, kSmallLabelFont, true, -1},
    {"StatusBar1", ControlKind::StatusBar, {0, 393, 692, 19}, "", kWindowFont, false, -1},
}};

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

}  // namespace larkspan::form
