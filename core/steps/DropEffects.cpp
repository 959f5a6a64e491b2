/*
 * Turns the plug-in's effect lines and item bindings into two tab-separated lists. Both inputs are
 * read before the state is touched; the effect lines then receive IDs in order, and the bindings
 * are resolved to those IDs by name, so effects have to be parsed first. The rows are kept in
 * `state`, from which the two save functions write the files, effect list first. Anything a file
 * could not keep goes to state.FileNotices.
 */
#include "core/steps/DropEffects.h"

#include <unordered_map>

#include "core/encoding/AnsiCodePage.h"
#include "core/encoding/AnsiText.h"
#include "core/encoding/NameKey.h"
#include "core/files/FileSystem.h"
#include "core/lines/LineFile.h"
#include "core/lines/ScriptFields.h"
#include "core/lines/WorkingLine.h"
#include "core/steps/LogLabels.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

// Both limits count bytes, not characters; CutAt ends the text at a character boundary, so the
// result may be shorter than the limit.
constexpr std::size_t kPluginNameBytes = 20;
constexpr std::size_t kNoteBytes = 200;

// Read through the run's calls, though the plug-in's files lie outside the tree.
std::vector<AnsiString> ReadPluginLines(core::FileCalls& calls, const fs::path& path) {
  core::LineList list;
  core::ParseLines(core::ReadWholeFile(calls, path), list);
  return core::AnsiLinesOf(list);
}

// A list file in the ANSI code page: its heading, then one line per row. Returns what the new
// file could not keep.
Utf8String WriteList(RunOutputs& outputs, const fs::path& path, Utf8View heading,
                     std::vector<AnsiString> rows) {
  rows.insert(rows.begin(), core::AnsiFromUtf8(heading));
  return outputs.Write(path, rows);
}

AnsiString CutAt(AnsiView text, std::size_t maxBytes) {
  return AnsiString(std::string(core::CutAtCharacterBoundary(text.bytes(), maxBytes)));
}

}  // namespace

// Skips blank lines, lines starting with ';' and lines without a name. `parsed` is untouched when
// it returns false and wholly overwritten when it returns true, so one object can serve a whole
// loop.
bool ParsePluginLine(AnsiView line, PluginLine& parsed) {
  std::string_view text = core::TrimControlAndBlank(line.bytes());
  if (text.empty() || text.front() == ';') return false;
  auto [name, rest] = core::SplitField(text, core::kFieldSeparators);
  if (name.empty()) return false;
  parsed.first = AnsiString(std::string(name));
  parsed.second.clear();
  for (std::size_t i = 0; i < parsed.values.size(); ++i) {
    auto [field, after] = core::SplitField(rest, core::kFieldSeparators);
    rest = after;
    // The second field is kept as text as well as a number: a binding line has the effect's name
    // there, an effect line its first value.
    if (i == 0) parsed.second = AnsiString(std::string(field));
    // Missing fields become -1 just like text that is no number, so a short line is still
    // accepted.
    parsed.values[i] = core::ParseIntDef(field, -1);
  }
  return true;
}

TDropEffect MakeDropEffect(const TPluginEffect& plugin, std::int32_t id, PluginKind kind) {
  // Where each number stands among the seven values of a line, per layout.
  struct Positions {
    int wilIndex, imageIndex, imageCount, offsetX, offsetY, playSpeed, normalDraw;
  };
  // The layouts differ in where the normal-draw number stands. For the values 10, 20, 30, 40, 50,
  // 60, 70, kOther gives WilIndex 10, ImageIndex 20 and NormalDraw 70, while kEsp gives NormalDraw
  // 10, WilIndex 20, ImageIndex 30 and PlaySpeed 70.
  constexpr Positions kOther{0, 1, 2, 3, 4, 5, 6};
  constexpr Positions kEsp{1, 2, 3, 4, 5, 6, 0};
  const Positions& at = kind == PluginKind::Esp ? kEsp : kOther;
  const auto& v = plugin.Values;
  TDropEffect effect;
  effect.Id = id;
  effect.WilIndex = v[at.wilIndex];
  effect.ImageIndex = v[at.imageIndex];
  effect.ImageCount = v[at.imageCount];
  effect.OffsetX = v[at.offsetX];
  effect.OffsetY = v[at.offsetY];
  effect.PlaySpeed = v[at.playSpeed];
  effect.NormalDraw = v[at.normalDraw];
  effect.RepairMode = 0;
  effect.TopLayer = 0;
  // ConvertDropEffects has already cut the name to 20 bytes, so for its effects this larger limit
  // changes nothing.
  effect.Note = CutAt(plugin.Name, kNoteBytes);
  return effect;
}

void ConvertDropEffects(RunResults& state, const fs::path& effectFile, const fs::path& bindingFile,
                        PluginKind kind, RunOutputs& outputs) {
  // Both reads come before the lists are cleared: a file that cannot be read leaves the earlier
  // state and the output files as they were.
  std::vector<AnsiString> effectLines = ReadPluginLines(outputs.Tree().calls(), effectFile);
  std::vector<AnsiString> bindingLines = ReadPluginLines(outputs.Tree().calls(), bindingFile);

  state.DropEffects.clear();
  state.DropItemBindings.clear();
  std::unordered_map<std::u32string, std::int32_t> firstIdByName;
  PluginLine parsed;
  for (const AnsiString& line : effectLines) {
    if (!ParsePluginLine(line, parsed)) continue;
    // Only the effect's own name is cut. The entry and the lookup key use the full name, so two
    // names that share their first 20 bytes stay apart.
    TPluginEffect plugin{CutAt(parsed.first, kPluginNameBytes), parsed.values};
    // Counted by accepted lines, so skipped ones leave no gap: the third accepted line gets 10002.
    auto id = kFirstDropEffectId + static_cast<std::int32_t>(state.DropEffects.size());
    state.DropEffects.push_back({parsed.first, MakeDropEffect(plugin, id, kind)});
    // try_emplace keeps the first ID of a repeated name. The later effect still gets its own ID
    // and row, but bindings by that name go to the first.
    firstIdByName.try_emplace(core::NameKey(parsed.first.bytes()), id);
  }

  std::unordered_map<std::u32string, std::size_t> bindingByItem;
  for (const AnsiString& line : bindingLines) {
    if (!ParsePluginLine(line, parsed) || parsed.second.empty()) continue;
    auto effect = firstIdByName.find(core::NameKey(parsed.second.bytes()));
    // A binding whose effect name matches no accepted effect line is left out, as there is no ID
    // to write for it.
    if (effect == firstIdByName.end()) continue;
    // Maps the item to its row number rather than to the row itself, which could move when the
    // vector grows.
    auto [existing, added] = bindingByItem.try_emplace(core::NameKey(parsed.first.bytes()),
                                                       state.DropItemBindings.size());
    if (added) {
      state.DropItemBindings.push_back({parsed.first, effect->second});
    } else {
      // The last binding of an item wins but keeps the place of the first: A to 10000, B to 10000,
      // then A to 10001 gives the rows A 10001, B 10000.
      state.DropItemBindings[existing->second] = {parsed.first, effect->second};
    }
  }

  // RunSteps relies on this order: when the binding list fails, it takes the effect list as
  // written.
  SaveDropEffectList(state, outputs);
  SaveDropItemEffectList(state, outputs);
}

void SaveDropEffectList(RunResults& state, RunOutputs& outputs) {
  std::vector<AnsiString> rows;
  rows.reserve(state.DropEffects.size());
  for (const DropEffectEntry& entry : state.DropEffects) {
    const TDropEffect& e = entry.effect;
    AnsiString row;
    // The order has to match the heading below, and it is not that of the plug-in's lines: the
    // play speed comes before the offsets. Each number is followed by a tab, and the note ends the
    // row.
    for (std::int32_t number : {e.Id, e.WilIndex, e.ImageIndex, e.ImageCount, e.PlaySpeed,
                                e.OffsetX, e.OffsetY, e.RepairMode, e.NormalDraw, e.TopLayer}) {
      row += AnsiString::Decimal(number);
      row += "\t"_ansi;
    }
    row += e.Note;
    rows.push_back(std::move(row));
  }
  const fs::path& path = outputs.Layout().dropEffectList;
  LogNotKept(state.FileNotices, path,
             WriteList(outputs, path,
                       ";光柱特效ID,WIL资源序号,图片索引,图片张数,播放速度,绘制偏移X,绘制偏移Y,"
                       "修复模式,普通绘制,最上层显示,特效备注"_utf8,
                       std::move(rows)));
}

void SaveDropItemEffectList(RunResults& state, RunOutputs& outputs) {
  std::vector<AnsiString> rows;
  rows.reserve(state.DropItemBindings.size());
  for (const DropItemBinding& binding : state.DropItemBindings) {
    // The ID comes first here, the reverse of the plug-in's line, which starts with the item name.
    rows.push_back(AnsiString::Decimal(binding.effectId) + "\t"_ansi + binding.itemName);
  }
  const fs::path& path = outputs.Layout().dropItemEffectList;
  LogNotKept(state.FileNotices, path,
             WriteList(outputs, path, ";光柱特效ID,物品名字"_utf8, std::move(rows)));
}

}  // namespace larkspan::core
