#include "ScriptItems.h"

#include <string>

#include "ConvertLogTexts.h"
#include "EnvirPaths.h"
#include "ScriptLineRules.h"
#include "text/AnsiCodePage.h"
#include "text/AsciiCase.h"
#include "text/FileSystem.h"
#include "text/LineFile.h"
#include "text/PathText.h"
#include "text/WorkingForm.h"

namespace larkspan::conversion {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kScriptFolders[] = {"Market_Def", "Npc_def", "QuestDiary"};

bool IsScriptName(const fs::path& name) {
  std::string text = name.string();
  std::size_t dot = text.rfind('.');
  return dot != std::string::npos &&
         text::EqualsIgnoringAsciiCase(std::string_view(text).substr(dot), ".TXT");
}

// Whether any line of the file could hold an index the rules convert or log. Both rules need
// their ASCII marker spelled exactly so, which in a GBK or UTF-8 file stands as those very
// bytes; UTF-16 files are always examined.
bool MayHoldItemIndexes(std::string_view contents) {
  if (contents.starts_with("\xFF\xFE") || contents.starts_with("\xFE\xFF")) return true;
  return contents.find("<ItemShow:") != std::string_view::npos ||
         contents.find("SOCKETABLEITEM") != std::string_view::npos;
}

// What one script needs, reused from script to script so that only the current one is held.
struct ScriptBuffers {
  std::string contents;
  text::LineList list;
  text::WorkingLine workingLine;
  std::string output;
};

void ConvertScript(const fs::path& script, std::int32_t idOffset, SharedState& state,
                   HostOperations& host, ScriptBuffers& buffers) {
  text::ReadWholeFile(script, buffers.contents);
  if (!MayHoldItemIndexes(buffers.contents)) return;
  text::LineList& list = buffers.list;
  text::ParseLines(buffers.contents, list);
  ScriptCounters counters;
  text::WorkingLine& scratch = buffers.workingLine;
  std::string& output = buffers.output;
  for (std::size_t i = 0; i < list.lines.size(); ++i) {
    std::string& line = list.lines[i];
    std::string_view working = text::ToWorkingForm(line, list.encoding, scratch);
    LineFailureLog failures{state.ConvertLog, static_cast<int>(i + 1), list.encoding};
    if (!ConvertScriptLine(working, idOffset, counters, failures, output)) continue;
    if (list.encoding == text::TextEncoding::Ansi) {
      line.swap(output);  // the working form is the stored form; the old buffer is reused
    } else {
      line = text::FromWorkingForm(output, list.encoding, scratch.unmapped);
    }
  }
  if (counters.converted > 0) {
    state.ConvertLog.push_back(LogLabels().converted + std::to_string(counters.converted));
    text::WriteLineFile(script, list);
  }
  if (counters.failed > 0) {
    state.ConvertLog.push_back(LogLabels().errors + std::to_string(counters.failed));
    host.AddManualFixEntry(script);
  }
  if (counters.converted > 0 || counters.failed > 0) {
    state.ConvertLog.push_back(LogLabels().script + text::AnsiFromPath(script));
    state.ConvertLog.push_back(LogLabels().separator);
  }
}

}  // namespace

void CollectScriptFiles(const fs::path& folder, SharedState& state, VisitedFolders& visited) {
  if (state.EnvirDir.empty() || !text::IsExistingDirectory(folder)) return;
  std::error_code error;
  fs::path canonical = fs::canonical(folder, error);
  if (!visited.insert(error ? folder : canonical).second) return;
  for (const text::DirectoryEntry& entry : text::ListDirectory(folder)) {
    if (entry.name.empty()) continue;
    if (entry.isDirectory) {
      CollectScriptFiles(folder / entry.name, state, visited);
    } else if (IsScriptName(entry.name)) {
      state.ScriptFiles.push_back((folder / entry.name).native());
    }
  }
}

void RenumberScriptItems(SharedState& state, HostOperations& host, std::int32_t idOffset) {
  host.ClearManualFixList();
  state.ScriptFiles.clear();
  state.ConvertLog.clear();
  VisitedFolders visited;
  for (std::string_view folder : kScriptFolders) {
    CollectScriptFiles(ResolveEnvirPath(state.EnvirDir, {folder}), state, visited);
  }
  const int count = static_cast<int>(state.ScriptFiles.size());
  host.SetProgress(0, count);
  ScriptBuffers buffers;
  for (int k = 0; k < count; ++k) {
    host.SetProgress(k + 1, count);
    ConvertScript(fs::path(state.ScriptFiles[static_cast<std::size_t>(k)]), idOffset, state, host,
                  buffers);
    host.ProcessPendingEvents();
  }
}

}  // namespace larkspan::conversion
