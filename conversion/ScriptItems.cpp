#include "ScriptItems.h"

#include <exception>
#include <new>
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
  std::string notKept;
  std::exception_ptr writeFailure;
  if (counters.converted > 0) {
    state.ConvertLog.push_back(LogLabels().converted + std::to_string(counters.converted));
    // A failed write still closes the script's block of entries, with its path, below.
    try {
      notKept = text::WriteLineFile(script, list);
    } catch (const std::exception& failure) {
      state.ConvertLog.push_back(LogLabels().notWritten + text::AnsiFromUtf8(failure.what()));
      writeFailure = std::current_exception();
    }
  }
  if (counters.failed > 0) {
    state.ConvertLog.push_back(LogLabels().errors + std::to_string(counters.failed));
    host.AddManualFixEntry(script);
  }
  LogNotKept(state.ConvertLog, script, notKept);
  if (counters.converted > 0 || counters.failed > 0) {
    state.ConvertLog.push_back(LogLabels().script + LogPathText(script));
    state.ConvertLog.push_back(LogLabels().separator);
  }
  if (writeFailure) std::rethrow_exception(writeFailure);
}

// A file that a killed run left: a temporary file is removed, the whole copy of a file that
// was being rewritten in place is kept for the operator. Both are logged.
void HandleLeftover(const fs::path& path, text::Leftover kind, SharedState& state) {
  if (kind == text::Leftover::Temporary) {
    text::RemoveFile(path);
    state.ConvertLog.push_back(LogLabels().removed + LogPathText(path) +
                               " (temporary file left by an interrupted run)");
  } else {
    state.ConvertLog.push_back(LogLabels().notice + LogPathText(path) +
                               " (kept: the whole new contents of a file with several names, "
                               "left by an interrupted run)");
  }
}

// The leftovers of a killed run beside the fixed files of the Envir directory; those of the
// script folders are met by their walk.
void HandleLeftoversBesideFixedFiles(SharedState& state) {
  const fs::path folder = state.EnvirDir;
  for (const text::DirectoryEntry& entry : text::ListDirectory(folder)) {
    text::Leftover kind = text::LeftoverKindOf(entry.name);
    if (!entry.isDirectory && kind != text::Leftover::None &&
        text::IsExistingFile(folder / entry.name)) {
      HandleLeftover(folder / entry.name, kind, state);
    }
  }
}

// Takes the scripts that a folder walk finds, and logs what it leaves alone.
class ScriptCollector : public text::FolderWalkVisitor {
 public:
  ScriptCollector(SharedState& state, CollectedFiles& collected)
      : state_(state), collected_(collected) {}

  void OnFile(const fs::path& path, const fs::path& name, text::FileKind kind,
              text::FileIdentity identity) override {
    if (text::Leftover leftover = text::LeftoverKindOf(name);
        leftover != text::Leftover::None && kind == text::FileKind::Regular) {
      HandleLeftover(path, leftover, state_);
      return;
    }
    if (!IsScriptName(name)) return;
    if (kind != text::FileKind::Regular) {
      Log(LogLabels().skipped, path, " (not a regular file)");
      return;
    }
    auto [taken, added] = collected_.scripts.try_emplace(identity, state_.ScriptFiles.size());
    if (!added) {
      Log(LogLabels().skipped, path,
          " (same file as " + LogPathText(fs::path(state_.ScriptFiles[taken->second])) + ")");
      return;
    }
    state_.ScriptFiles.push_back(path.native());
  }

  void OnFolderAbove(const fs::path& path) override {
    Log(LogLabels().skipped, path, " (link to a folder that holds it)");
  }

 private:
  void Log(const std::string& label, const fs::path& path, const std::string& why) {
    state_.ConvertLog.push_back(label + LogPathText(path) + why);
  }

  SharedState& state_;
  CollectedFiles& collected_;
};

}  // namespace

void CollectScriptFiles(const fs::path& folder, SharedState& state, CollectedFiles& collected) {
  if (state.EnvirDir.empty()) return;
  ScriptCollector collector(state, collected);
  collected.folders.Walk(folder, collector);
}

bool RenumberScriptItems(SharedState& state, HostOperations& host, std::int32_t idOffset,
                         const std::function<void()>& entriesAdded) {
  host.ClearManualFixList();
  state.ScriptFiles.clear();
  state.ConvertLog.clear();
  if (!state.EnvirDir.empty()) HandleLeftoversBesideFixedFiles(state);
  CollectedFiles collected;
  for (std::string_view folder : kScriptFolders) {
    CollectScriptFiles(ResolveEnvirPath(state.EnvirDir, {folder}), state, collected);
  }
  const int count = static_cast<int>(state.ScriptFiles.size());
  host.SetProgress(0, count);
  // What the walk logged, and then each script's entries, reach the log before the next
  // script is changed.
  if (entriesAdded) entriesAdded();
  ScriptBuffers buffers;
  for (int k = 0; k < count; ++k) {
    if (host.StopRequested()) {
      state.ConvertLog.push_back(LogLabels().stopped + "stopped after " + std::to_string(k) +
                                 " of " + std::to_string(count) + " scripts");
      return false;
    }
    host.SetProgress(k + 1, count);
    fs::path script(state.ScriptFiles[static_cast<std::size_t>(k)]);
    try {
      ConvertScript(script, idOffset, state, host, buffers);
    } catch (const std::bad_alloc&) {
      buffers = ScriptBuffers();
      throw text::FileError("cannot convert file", script, "out of memory");
    }
    if (entriesAdded) entriesAdded();
    host.ProcessPendingEvents();
  }
  return true;
}

}  // namespace larkspan::conversion
