// Renumbering the item indexes of every script below Market_Def, Npc_def and QuestDiary,
// with the conversion log of what could not be converted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/files/FolderWalk.h"
#include "core/journal/RunRecord.h"
#include "core/outputs/FrontEnd.h"
#include "core/outputs/RunOutputs.h"
#include "core/outputs/RunResults.h"

namespace larkspan::core {

// What the collection of one run has seen: the folders walked, and the scripts taken by their
// identity, so that a file reached again through a link is taken once.
struct CollectedFiles {
  core::FolderWalk folders;
  std::map<core::FileIdentity, std::size_t> scripts;  // index in ScriptFiles
  // Each script in ScriptFiles as the walk found it: its identity, and, for the scripts of the
  // first folders walked, the open folder and the name to read it by.
  struct WalkedScript {
    core::FileIdentity identity;
    core::WalkedFolder folder;
    std::filesystem::path name;
    bool isLink = false;
    bool readsWhole = false;  // see core::WalkedEntry
  };
  std::vector<WalkedScript> walked;
  // How many folders `walked` keeps open.
  std::size_t foldersKept = 0;
  // How many names each script has in the folders walked: one with more names (hard links)
  // than these is not rewritten in place, as a name elsewhere may lie outside the tree.
  std::map<core::FileIdentity, std::uint64_t> names;
  // The copies of rewrites in place that a killed run left, finished once every name is known,
  // with the place in the log their entries go to.
  struct PendingCopy {
    std::filesystem::path copy;
    std::size_t logAt;
  };
  std::vector<PendingCopy> pendingCopies;
  // How many files the walks met, scripts or not.
  std::size_t filesSeen = 0;
  // Files whose rewrite in place a killed run left half done, finished from their copy.
  std::set<core::FileIdentity> finished;
};

// What the script step keeps of its progress in the run's record, and what an earlier,
// unfinished run of the same conversion kept there.
class ScriptProgress {
 public:
  virtual ~ScriptProgress() = default;

  // The walk's entries of the earlier run, which stand for this walk's: the leftovers this
  // walk finds are that run's own. Nothing when there was no earlier run or it had not walked.
  virtual const std::vector<AnsiString>* EarlierWalk() const = 0;
  // What the earlier run recorded of a script, or nothing.
  virtual const RecordedScript* EarlierScript(const std::filesystem::path& script) const = 0;

  virtual void Walked(const std::vector<AnsiString>& entries) = 0;
  // Before a script is written: the digests of its contents and of its new contents, and the
  // log entries it has once written.
  virtual void Writing(const std::filesystem::path& script, const std::string& digestBefore,
                       const std::string& digestAfter, bool manualFix,
                       const std::vector<AnsiString>& entries) = 0;
  // A script is finished, with the digest of what it holds now and its log entries.
  virtual void Finished(const std::filesystem::path& script, bool manualFix,
                        const std::string& digestLeft, const std::vector<AnsiString>& entries) = 0;
};

// Handles what a killed run left beside the fixed files (the Envir directory and
// Market_Def): removes its temporary files and finishes its rewrites in place, logging both
// in state.FileNotices. Returns whether a rewrite was finished: that run had then changed the
// tree, and this one must not change it again. Raises FileError.
bool FinishLeftoversBesideFixedFiles(RunResults& state, RunOutputs& outputs);

// Appends every regular ".txt" file below `folder` (any letter case, depth first, entries in
// byte order) to state.ScriptFiles, once per file. Logs in state.ConvertLog what it leaves
// alone: scripts that are not regular files, a second name of a script already taken, links
// to a folder that holds `folder`, links leading outside the Envir directory. Removes the
// temporary files that a killed run left and logs them; notes the whole copies it made for
// files rewritten in place in `collected.pendingCopies`, to be finished once every folder is
// walked. A missing folder adds nothing. With `host`, tells it how many files the walk has met
// a few times a second, lets it handle its events, and asks whether to stop: returns false
// when it stopped the walk.
bool CollectScriptFiles(const std::filesystem::path& folder, RunResults& state,
                        CollectedFiles& collected, RunOutputs& outputs, FrontEnd* host = nullptr);

// Collects the scripts, raises their item indexes, writes back the scripts that changed,
// fills state.ConvertLog and lists the scripts that need a manual fix through `host`, counting
// both in `state`. Tells the host how far the listing and the scripts are, and asks it while
// listing and between scripts whether to stop, and returns false when it stopped before the
// last one. Raises FileError, naming the script, when a script cannot be read, held in
// memory or written. `entriesAdded` is called once the walk is done and after each script,
// before the next one is changed: the run writes the new entries of the log then. With
// `progress`, each script is recorded before it is written and once it is finished, and the
// scripts that an earlier run finished are not converted again: their entries are taken over.
// Scripts are read and written through `outputs`.
bool RenumberScriptItems(RunResults& state, FrontEnd& host, std::int32_t idOffset,
                         RunOutputs& outputs, const std::function<void()>& entriesAdded = {},
                         ScriptProgress* progress = nullptr);

}  // namespace larkspan::core
