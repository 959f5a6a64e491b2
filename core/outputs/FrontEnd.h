// What a conversion run needs of its front end: the window, or the terminal.
#pragma once

#include <cstddef>
#include <filesystem>

#include "core/encoding/TextKinds.h"
#include "core/messages/Message.h"

namespace larkspan::core {

// What the Envir directory's record says of the latest run on it.
enum class EarlierRun { Converted, Unfinished };
// Stop: this run changes nothing. Resume finishes an unfinished run; ConvertAgain starts a
// conversion afresh on a tree that a run changed already.
enum class EarlierRunAnswer { Stop, Resume, ConvertAgain };

// A question of the run whose answer can do harm: its default answer is No.
enum class RunQuestion {
  // The folder given holds none of an Envir directory's files, and its subfolder Envir does:
  // whether to convert that subfolder instead.
  UseEnvirSubfolder,
  // The plug-in files are missing: whether to convert without the light-pillar step.
  SkipDropEffects,
  // The tree was converted without the light-pillar step, and the plug-in files are given
  // now: whether to convert only that step.
  DropEffectsOnly,
};

// All calls come from the thread that performs the run.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  virtual bool AskYesNo(Utf8View text, Utf8View caption) = 0;
  virtual void ShowInformation(Utf8View text, Utf8View caption) = 0;
  virtual void SetStatus(Utf8View text) = 0;
  virtual void SetProgress(int position, int maximum) = 0;
  virtual void ClearManualFixList() = 0;
  virtual void AddManualFixEntry(const std::filesystem::path& script) = 0;
  // Lets the front end handle what is pending (repaints, clicks) during a long step.
  virtual void ProcessPendingEvents() = 0;
  // Opens a document with the system's program for its kind.
  virtual void OpenDocument(const std::filesystem::path& document) = 0;
  // Whether the user asked the run to stop (an interrupt, or closing the window). The run
  // asks between files, finishes the file in hand and ends as interrupted.
  virtual bool StopRequested() = 0;
  // The Envir directory was converted before, or a run on it did not finish. `question` and
  // `caption` ask whether to convert again or to finish that run; its default answer is No.
  virtual EarlierRunAnswer AnswerEarlierRun(EarlierRun earlier, Utf8View question,
                                            Utf8View caption) = 0;
  // Whether the run goes on as `text` asks, which the front end words; see RunQuestion.
  virtual bool AnswerRunQuestion(RunQuestion question, const Message& text) = 0;
  // The listing of the script folders has met `files` files so far: told a few times a second
  // while it lasts, and once when it is done.
  virtual void ScriptsListed(std::size_t /*files*/) {}
  // The script step has come to script `number` (from 1) of `total`.
  virtual void ScriptReached(std::size_t /*number*/, std::size_t /*total*/,
                             const std::filesystem::path& /*script*/) {}
};

}  // namespace larkspan::core
