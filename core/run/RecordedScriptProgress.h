// The script step's view of the run's record. Not for use outside core/run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/journal/RunRecord.h"
#include "core/run/RunJournal.h"
#include "core/steps/ScriptItems.h"

namespace larkspan::core::conversion_run {

// Scripts are known by their path below the Envir directory, so that a resume through another
// spelling of its path finds them.
class RecordedScriptProgress : public ScriptProgress {
 public:
  RecordedScriptProgress(RunJournal& journal, const std::filesystem::path& envirDir)
      : journal_(journal), envirDir_(envirDir.native()) {}

  const std::vector<AnsiString>* EarlierWalk() const override {
    return journal_.earlier && journal_.earlier->walkEntries ? &*journal_.earlier->walkEntries
                                                             : nullptr;
  }
  const RecordedScript* EarlierScript(const std::filesystem::path& script) const override {
    if (!journal_.earlier) return nullptr;
    auto found = journal_.earlier->scripts.find(RecordedPathText(Inside(script)));
    return found == journal_.earlier->scripts.end() ? nullptr : &found->second;
  }
  void Walked(const std::vector<AnsiString>& entries) override { journal_.writer->Walked(entries); }
  void Writing(const std::filesystem::path& script, const std::string& digestBefore,
               const std::string& digestAfter, bool manualFix,
               const std::vector<AnsiString>& entries) override {
    journal_.writer->ScriptWriting(Inside(script), digestBefore, digestAfter, manualFix, entries);
  }
  void Finished(const std::filesystem::path& script, bool manualFix, const std::string& digestLeft,
                const std::vector<AnsiString>& entries) override {
    journal_.writer->ScriptDone(Inside(script), manualFix, digestLeft, entries);
  }

 private:
  // The scripts are collected below EnvirDir, so their paths start with it.
  std::filesystem::path Inside(const std::filesystem::path& script) const {
    const std::filesystem::path::string_type& native = script.native();
    if (native.compare(0, envirDir_.size(), envirDir_) == 0) {
      return std::filesystem::path(native.substr(envirDir_.size()));
    }
    return script;
  }

  RunJournal& journal_;
  std::filesystem::path::string_type envirDir_;
};

}  // namespace larkspan::core::conversion_run
