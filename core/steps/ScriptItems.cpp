#include "core/steps/ScriptItems.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <variant>

#include "core/encoding/AnsiCodePage.h"
#include "core/encoding/AsciiCase.h"
#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"
#include "core/files/Sha256.h"
#include "core/lines/KeywordLines.h"
#include "core/lines/LineFile.h"
#include "core/lines/WorkingLine.h"
#include "core/messages/SystemErrors.h"
#include "core/steps/LogLabels.h"
#include "core/steps/ScriptLineRules.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

// How many folders of the walk stay open for their scripts to be read by name: a few hundred
// descriptors, an eighth of the system's usual limit of a thousand and more, and less under a
// smaller one.
std::size_t FoldersKept() {
  return std::clamp<std::size_t>(core::platform::DescriptorLimit() / 8, 4, 256);
}

bool IsScriptName(const fs::path& name) {
  std::string text = core::ExactTextFromPath(name).bytes();
  std::size_t dot = text.rfind('.');
  return dot != std::string::npos &&
         core::EqualsIgnoringAsciiCase(std::string_view(text).substr(dot), ".TXT");
}

// Whether any line of the file could hold an index the rules convert or log. Both rules need
// their ASCII marker spelled exactly so, which in a GBK or UTF-8 file stands as those very
// bytes; UTF-16 files are always examined.
bool MayHoldItemIndexes(std::string_view contents) {
  if (core::IsUtf16(core::EncodingOf(contents))) return true;
  return contents.find("<ItemShow:") != std::string_view::npos ||
         contents.find("SOCKETABLEITEM") != std::string_view::npos;
}

// Which lines of a script the rules may change or log: those that hold "SOCKETABLEITEM" or
// "ITEMSHOW" in any letter case, the keywords that both rules look for first.
core::KeywordLines RuleKeywordLines(std::string_view contents) {
  return core::KeywordLines(contents, {"SOCKETABLEITEM", "ITEMSHOW"});
}

// What one script needs, reused from script to script so that only the current one is held:
// its contents as read, which the lines are views into.
struct ScriptBuffers {
  explicit ScriptBuffers(const core::RootedTree& envir) : tree(envir), reader(envir) {}
  const core::RootedTree& tree;
  core::WholeFileReader reader;
  std::string contents;
  core::WorkingLine workingLine;
  std::string output;
  std::string converted;  // a piece of the new contents of a script that changes
  std::vector<AnsiString> repeatedFailures;

  // Gives back the memory of the largest script read so far.
  void Release() {
    contents = std::string();
    workingLine = core::WorkingLine();
    output = std::string();
    converted = std::string();
    repeatedFailures = std::vector<AnsiString>();
  }
};

// The script's log entries once it is written, or when the write failed.
void CloseScriptBlock(const fs::path& script, const ScriptCounters& counters, AnsiView notWritten,
                      Utf8View notKept, std::vector<AnsiString>& entries) {
  if (counters.converted > 0) {
    entries.push_back(LogLabels().converted + AnsiString::Decimal(counters.converted));
  }
  if (!notWritten.empty()) entries.push_back(LogLabels().notWritten + notWritten);
  if (counters.failed > 0) {
    entries.push_back(LogLabels().errors + AnsiString::Decimal(counters.failed));
  }
  LogNotKept(entries, script, notKept);
  if (counters.converted > 0 || counters.failed > 0) {
    entries.push_back(LogLabels().script + LogPathText(script));
    entries.push_back(LogLabels().separator);
  }
}

// Puts a changed line's output form after the script's new contents, piece by piece.
class AppendingOutput : public LineOutput {
 public:
  explicit AppendingOutput(std::string& contents) : contents_(contents) {}
  void Append(std::string_view piece) override { contents_ += piece; }

 private:
  std::string& contents_;
};

// The script's new contents, from the lines as read and the rules applied to those that may
// change, in `buffers.converted`. With `out`, they go there in pieces of about kConvertedPiece
// bytes, so that a large script's new contents are never held whole beside it; without, they
// stay there whole. `entries`, when given, takes the failures of the rules, numbered by line.
constexpr std::size_t kConvertedPiece = std::size_t{1} << 20;
// The largest script whose new contents are held whole while it is converted: they are about
// one piece.
constexpr std::size_t kHeldWhole = kConvertedPiece;

void MakeConvertedScript(std::string_view contents, std::int32_t idOffset, ScriptBuffers& buffers,
                         ScriptCounters& counters, std::vector<AnsiString>* entries,
                         core::ContentsSink* out) {
  core::LineCursor lines(contents);
  const core::TextEncoding encoding = lines.encoding();
  const std::string_view lineBreak = core::LineBreakOf(encoding);
  std::string& converted = buffers.converted;
  converted.clear();
  const std::size_t expected = contents.size() + contents.size() / 8;
  converted.reserve(out ? std::min(expected, 2 * kConvertedPiece) : expected);
  converted += core::ByteOrderMarkOf(encoding);
  AppendingOutput toFile(converted);
  core::KeywordLines keywordLines = RuleKeywordLines(contents);
  // Lines kept as they are that end in the line break they are given are copied together, in
  // one piece of the contents.
  const char* kept = nullptr;
  std::size_t keptSize = 0;
  const auto copyKept = [&] {
    if (keptSize == 0) return;
    converted.append(kept, keptSize);
    keptSize = 0;
  };
  const char* const contentsEnd = contents.data() + contents.size();
  std::string_view line;
  for (int number = 1; lines.Next(line); ++number) {
    bool changed = false;
    if (encoding != core::TextEncoding::Ansi || keywordLines.Mentions(line)) {
      copyKept();
      std::vector<AnsiString>& failed = entries ? *entries : buffers.repeatedFailures;
      if (!entries) failed.clear();
      LineFailureLog failures{failed, entries ? number : 0, encoding};
      std::string_view working = core::ToWorkingForm(line, encoding, buffers.workingLine);
      if (encoding == core::TextEncoding::Ansi) {
        // The working form is the stored form: a changed line goes out as it is made.
        changed = ConvertScriptLine(working, idOffset, counters, failures, &toFile);
      } else if (ConvertScriptLine(working, idOffset, counters, failures, buffers.output)) {
        converted += core::FromWorkingForm(buffers.output, encoding, buffers.workingLine.unmapped);
        changed = true;
      }
      if (changed) converted += lineBreak;
    }
    if (!changed) {
      const char* end = line.data() + line.size();
      if (static_cast<std::size_t>(contentsEnd - end) >= lineBreak.size() &&
          std::memcmp(end, lineBreak.data(), lineBreak.size()) == 0) {
        if (keptSize == 0) kept = line.data();
        keptSize += line.size() + lineBreak.size();
      } else {
        copyKept();
        converted += line;
        converted += lineBreak;
      }
    }
    if (out && converted.size() + keptSize >= kConvertedPiece) {
      copyKept();
      out->Write(converted);
      converted.clear();
    }
  }
  copyKept();
  converted += lines.tail();
  if (out) {
    out->Write(converted);
    converted.clear();
  }
}

// Reads the script as the walk found it: through the folder the walk held, where it kept it,
// and without following a name that was no link then. False when the name is a link now.
// Whether it is still the file the walk found is asked only of a script that anything is done
// with (see IsStillWalkedScript), so that the others cost no more than their reading.
bool ReadWalkedScript(const fs::path& script, const CollectedFiles::WalkedScript& walked,
                      ScriptBuffers& buffers) {
  if (!walked.folder) {
    buffers.reader.Read(script, buffers.contents);
    return true;
  }
  return buffers.reader.ReadListedIn(
      *walked.folder, walked.name, script, buffers.contents,
      walked.isLink ? core::platform::LinkAtName::Follow : core::platform::LinkAtName::Refuse,
      walked.readsWhole);
}

// Whether the script read last is the file the walk found, not another one put under its name
// since (a link put in its place could show a file from anywhere). What it was when read is
// then in the reader's lastRead().
bool IsStillWalkedScript(const fs::path& script, const CollectedFiles::WalkedScript& walked,
                         ScriptBuffers& buffers) {
  const core::FileIdentity read = buffers.reader.FactsOfLastRead(script).facts.identity;
  return read == core::FileIdentity{} || read == walked.identity;
}

// Whether the write failed for want of room on the disk: of the new file, or of the copy of
// the original that a backup keeps.
bool IsDiskFull(const core::FileError& failure) {
  const core::MessageArgument* reason = &failure.reason();
  const auto* copying = std::get_if<std::shared_ptr<const core::Message>>(&reason->value());
  if (copying && *copying && (*copying)->id() == MessageId::CopyingTo &&
      !(*copying)->arguments().empty()) {
    reason = &(*copying)->arguments().front();
  }
  const auto* code = std::get_if<std::error_code>(&reason->value());
  return code && core::SystemErrorMessage(*code).id() == MessageId::SystemNoSpace;
}

// Digests what is written, and writes it nowhere.
class DigestOnlySink : public core::ContentsSink {
 public:
  explicit DigestOnlySink(core::Sha256Stream& digest) : digest_(digest) {}
  void Write(std::string_view bytes) override { digest_.Add(bytes); }

 private:
  core::Sha256Stream& digest_;
};

// What a script gave, held until the new contents of the scripts before it and its own are in
// place: only then do its entries reach the log and the record call it finished, so that the
// log and the record never tell of a change that a power cut can still undo.
struct WaitingScript {
  explicit WaitingScript(const fs::path& of) : script(of) {}

  fs::path script;
  std::vector<AnsiString> entries;
  // The script's block of entries is closed once the script is written (or failed to be).
  std::optional<ScriptCounters> toClose;
  AnsiString notWritten;
  std::string notKept;
  bool inBatch = false;  // its new contents wait in the batch
  bool placed = false;
  bool manualFix = false;
  bool recordFinished = false;
  bool convertedBefore = false;  // finished by the run that this one resumes
  std::string digestLeft;        // of what the script holds once it is finished
  std::exception_ptr failure;    // a write that failed: the step stops with it
};

// The scripts that wait for the batch, and what has to be done with them once it is committed.
class WaitingScripts {
 public:
  WaitingScripts(RunResults& state, FrontEnd& host, ScriptProgress* progress, RunOutputs& outputs,
                 core::ReplacementBatch& batch, const std::function<void()>& entriesAdded)
      : state_(state),
        host_(host),
        progress_(progress),
        outputs_(outputs),
        batch_(batch),
        entriesAdded_(entriesAdded) {}

  core::ReplacementBatch& batch() { return batch_; }
  void Add(WaitingScript script) { waiting_.push_back(std::move(script)); }
  bool empty() const { return waiting_.empty() && batch_.empty(); }
  // Whether the batch is full, or so many scripts wait (with entries but no new contents)
  // that their entries had better reach the log.
  bool full() const { return batch_.full() || waiting_.size() >= 4096; }

  // Puts the batch in place, then logs and records the scripts in their order, less those taken
  // out of the batch after one whose contents could not be put in place; rethrows that
  // failure, or that of a write that failed.
  void Commit() {
    // Taken out first: a commit after one that failed half way logs none of them again.
    std::vector<WaitingScript> waiting = std::move(waiting_);
    waiting_.clear();
    std::vector<WaitingScript*> inBatch;
    for (WaitingScript& each : waiting) {
      if (each.inBatch) inBatch.push_back(&each);
    }
    std::exception_ptr failure;
    try {
      outputs_.Commit(batch_, [&inBatch](std::size_t index, std::string notKept) {
        inBatch[index]->notKept += notKept;
        inBatch[index]->placed = true;
      });
    } catch (const std::exception& error) {
      failure = std::current_exception();
      const auto* fileError = dynamic_cast<const core::FileError*>(&error);
      for (WaitingScript* each : inBatch) {
        if (each->placed) continue;
        each->notWritten = core::AnsiFromUtf8(Utf8View(error.what()));
        if (fileError && fileError->Because(MessageId::FileChangedWhileConverting)) {
          RecordAsItIsNow(*each);
        }
        break;
      }
    }
    for (WaitingScript& each : waiting) {
      const bool notPlaced = each.inBatch && !each.placed;
      // Taken out of the batch after the one that failed: unchanged, for a resume to convert.
      // The scripts changed at once meanwhile (rewritten in place) are logged all the same.
      if (notPlaced && each.notWritten.empty()) continue;
      if (each.manualFix) {
        host_.AddManualFixEntry(each.script);
        ++state_.ManualFixScripts;
      }
      if (each.toClose) {
        CloseScriptBlock(each.script, *each.toClose, each.notWritten, Utf8View(each.notKept),
                         each.entries);
      }
      state_.ConvertLog.insert(state_.ConvertLog.end(), each.entries.begin(), each.entries.end());
      if (notPlaced) continue;
      if (each.convertedBefore ||
          (each.toClose && each.toClose->converted > 0 && each.notWritten.empty())) {
        ++state_.ConvertedScripts;
      }
      if (each.failure) {
        failure = each.failure;
        break;
      }
      // After a failed commit the record says nothing more of the batch's scripts: their
      // `writing` lines let a resume tell from their contents whether they were put in place.
      const bool recordable = !(each.inBatch && failure);
      if (progress_ && recordable && each.recordFinished && !each.entries.empty()) {
        // A record that cannot take the line fails the step once the scripts in place are
        // logged.
        try {
          progress_->Finished(each.script, each.toClose && each.toClose->failed > 0,
                              each.digestLeft, each.entries);
        } catch (...) {
          if (!failure) failure = std::current_exception();
        }
      }
    }
    if (entriesAdded_) entriesAdded_();
    if (failure) std::rethrow_exception(failure);
  }

  // A script that another program changed before its new contents took its place is recorded
  // again as it is now, so that a resumed run converts it afresh instead of taking it for one
  // this run wrote.
  void RecordAsItIsNow(const WaitingScript& script) {
    if (!progress_) return;
    try {
      std::string contents;
      core::ReadWholeFile(outputs_.Tree(), script.script, contents);
      std::vector<AnsiString> written = script.entries;
      if (script.toClose) CloseScriptBlock(script.script, *script.toClose, {}, {}, written);
      // Holding what it holds now, it is converted again: no contents of this run are its own.
      const std::string now = ContentsDigest(contents);
      progress_->Writing(script.script, now, now, script.manualFix, written);
    } catch (const std::exception&) {
      // Then the record tells what it told: the run stops with the change all the same.
    }
  }

 private:
  RunResults& state_;
  FrontEnd& host_;
  ScriptProgress* progress_;
  RunOutputs& outputs_;
  core::ReplacementBatch& batch_;
  const std::function<void()>& entriesAdded_;
  std::vector<WaitingScript> waiting_;
};

// Puts in place and logs what the scripts before a failure gave. The failure is what the step
// ends with: one of the commit itself is in the log already, with the script it concerns.
void CommitBeforeFailing(WaitingScripts& waiting) {
  if (waiting.empty()) return;
  try {
    waiting.Commit();
  } catch (const std::exception&) {
  }
}

void ConvertScript(const fs::path& script, const CollectedFiles::WalkedScript& walked,
                   std::int32_t idOffset, RunOutputs& outputs, ScriptBuffers& buffers,
                   const core::NamesInTree& namesInTree, ScriptProgress* progress,
                   WaitingScripts& waiting, bool nothingMounted) {
  // Another file under the name since the walk: it is not read into the tree.
  const auto skipReplaced = [&] {
    WaitingScript skipped(script);
    skipped.manualFix = true;
    skipped.entries.push_back(LogLabels().skipped + LogPathText(script) +
                              " (replaced during the run; not converted)"_ansi);
    waiting.Add(std::move(skipped));
  };
  if (!ReadWalkedScript(script, walked, buffers)) return skipReplaced();
  // A fixed file that an earlier step rewrote is read as that step left it.
  if (outputs.HoldsContentsOf(walked.identity)) {
    if (!IsStillWalkedScript(script, walked, buffers)) return skipReplaced();
    const core::AsRead asRead = buffers.reader.lastRead();
    outputs.TakeHeldContents(script, walked.identity, buffers.contents, &asRead);
  }
  const std::string_view contents = buffers.contents;
  if (!MayHoldItemIndexes(contents)) return;
  // The rules go over the lines once for the counters, the log and the new contents, held
  // whole. A large script is gone over once more for each use of its new contents instead, so
  // that they are never held whole beside it.
  WaitingScript done(script);
  ScriptCounters counters;
  const bool heldWhole = contents.size() <= kHeldWhole;
  if (heldWhole) {
    MakeConvertedScript(contents, idOffset, buffers, counters, &done.entries, nullptr);
  } else {
    core::LineCursor lines(contents);
    core::KeywordLines keywordLines = RuleKeywordLines(contents);
    std::string_view line;
    for (int number = 1; lines.Next(line); ++number) {
      if (lines.encoding() == core::TextEncoding::Ansi && !keywordLines.Mentions(line)) continue;
      std::string_view working = core::ToWorkingForm(line, lines.encoding(), buffers.workingLine);
      LineFailureLog failures{done.entries, number, lines.encoding()};
      ConvertScriptLine(working, idOffset, counters, failures, nullptr);
    }
  }
  // A script that is converted or logged must be the file walked: what another file holds is
  // not logged under its name either.
  const bool used = counters.converted > 0 || !done.entries.empty();
  if (used && !IsStillWalkedScript(script, walked, buffers)) return skipReplaced();
  done.toClose = counters;
  done.manualFix = counters.failed > 0;
  done.recordFinished = true;
  // Recorded only for a script that is converted or logged.
  if (progress && used) done.digestLeft = ContentsDigest(contents);
  if (counters.converted > 0) {
    const core::AsRead asRead = buffers.reader.lastRead();
    // The new contents, made again for each use where they are not held.
    const auto produce = [&](core::ContentsSink& out) {
      if (heldWhole) {
        out.Write(buffers.converted);
        return;
      }
      ScriptCounters again;
      MakeConvertedScript(contents, idOffset, buffers, again, nullptr, &out);
    };
    std::string digestAfter;
    if (progress) {
      // The new contents are digested before they are written, so that a resume can tell them
      // from an edit made after the run was killed.
      core::Sha256Stream digest;
      DigestOnlySink digesting(digest);
      produce(digesting);
      digestAfter = digest.Hex();
      std::vector<AnsiString> written = done.entries;
      CloseScriptBlock(script, counters, {}, {}, written);
      progress->Writing(script, done.digestLeft, digestAfter, counters.failed > 0, written);
    }
    // A failed write still closes the script's block of entries, with its path.
    core::ReplacementBatch& batch = waiting.batch();
    const core::WalkedRead walkedRead{walked.folder, walked.name,      walked.isLink,
                                      asRead,        buffers.contents, nothingMounted};
    // Where the scripts before cannot be put in place, the step ends with that failure, and
    // this script is logged all the same, as not written.
    std::exception_ptr notPutInPlace;
    for (bool again = false;; again = true) {
      const std::size_t waitingBefore = batch.size();
      try {
        done.notKept =
            outputs.WriteWith(script, produce, &buffers.contents, &namesInTree, &batch, &walkedRead)
                .bytes();
        done.inBatch = batch.size() > waitingBefore;
        if (progress) done.digestLeft = std::move(digestAfter);
      } catch (const core::FileError& failure) {
        // Whatever failed after the new contents joined the batch (the backup's note of them),
        // they are not put in place.
        batch.AbandonFrom(waitingBefore);
        // A disk that the new files waiting beside their originals filled: in place, they give
        // back the room of the files they replace, and the script is written once more.
        if (!again && waitingBefore > 0 && IsDiskFull(failure)) {
          try {
            waiting.Commit();
            continue;
          } catch (const std::exception&) {
            notPutInPlace = std::current_exception();
          }
        }
        done.notWritten = core::AnsiFromUtf8(Utf8View(failure.what()));
        // A script with names beyond the folders walked is left for the operator, not written
        // through a name that may lie outside the tree.
        if (failure.Because(core::kNamesOutsideTree)) {
          done.manualFix = true;
        } else {
          if (failure.Because(MessageId::FileChangedWhileConverting)) waiting.RecordAsItIsNow(done);
          done.failure = notPutInPlace ? notPutInPlace : std::current_exception();
        }
      } catch (const std::exception& failure) {
        batch.AbandonFrom(waitingBefore);
        done.notWritten = core::AnsiFromUtf8(Utf8View(failure.what()));
        done.failure = std::current_exception();
      }
      break;
    }
  }
  const bool failed = done.failure != nullptr;
  waiting.Add(std::move(done));
  if (failed) waiting.Commit();
}

// Whether a script that an earlier run recorded is finished: then its entries are taken over.
// One that the record shows being written was written if its contents changed since.
bool TakeOverFinishedScript(const fs::path& script, const RecordedScript& recorded,
                            ScriptBuffers& buffers, WaitingScripts& waiting) {
  if (recorded.digestBefore) {
    core::ReadWholeFile(buffers.tree, script, buffers.contents);
    if (ContentsDigest(buffers.contents) == *recorded.digestBefore) return false;
  }
  WaitingScript taken(script);
  taken.manualFix = recorded.manualFix;
  taken.entries = recorded.entries;
  // Its block of entries counts what it converted, as for a script converted now.
  taken.convertedBefore =
      std::any_of(taken.entries.begin(), taken.entries.end(), [](const AnsiString& entry) {
        return entry.bytes().starts_with(LogLabels().converted.bytes());
      });
  waiting.Add(std::move(taken));
  return true;
}

// A file that a killed run left: a temporary file is removed; a rewrite in place that was
// under way is finished from its whole copy (or, when the copy was never whole, the copy is
// removed). All is logged in `log`. Returns the file whose rewrite was finished.
std::optional<core::FinishedRewrite> HandleLeftover(const fs::path& path, core::Leftover kind,
                                                    std::vector<AnsiString>& log,
                                                    RunOutputs& outputs,
                                                    const core::NamesInTree& namesInTree = {}) {
  const core::RootedTree& tree = outputs.Tree();
  if (!core::IsExistingFile(tree, path)) return std::nullopt;  // gone with its copy or marker
  if (kind == core::Leftover::Temporary) {
    outputs.Remove(path);
    log.push_back(LogLabels().removed + LogPathText(path) +
                  " (temporary file left by an interrupted run)"_ansi);
  } else if (kind == core::Leftover::InPlaceMarker) {
    if (core::IsExistingFile(tree, core::InPlaceCopyOf(path))) return std::nullopt;
    outputs.Remove(path);
    log.push_back(LogLabels().removed + LogPathText(path) +
                  " (marker left by an interrupted run)"_ansi);
  } else {
    const core::InterruptedRewrite rewrite = outputs.FinishInterruptedRewrite(path, namesInTree);
    switch (rewrite.outcome) {
      case core::InterruptedRewrite::Outcome::Finished:
        log.push_back(LogLabels().notice + LogPathText(rewrite.finished.target) +
                      " (an interrupted run had left it half rewritten; finished from its whole "
                      "copy, and not converted again)"_ansi);
        return rewrite.finished;
      case core::InterruptedRewrite::Outcome::NeverWhole:
        log.push_back(
            LogLabels().removed + LogPathText(path) +
            " (unfinished copy left by an interrupted run; its file was not touched)"_ansi);
        break;
      case core::InterruptedRewrite::Outcome::Stray:
        log.push_back(LogLabels().removed + LogPathText(path) +
                      " (stray leftover with its marker, not used: "_ansi +
                      core::AnsiFromUtf8(core::EscapeForDisplay(Utf8View(rewrite.why))) + ")"_ansi);
        break;
    }
  }
  return std::nullopt;
}

// The leftovers of a killed run in `folder`; those below it are met by the walk.
std::vector<core::FinishedRewrite> HandleLeftoversIn(const fs::path& folder,
                                                     std::vector<AnsiString>& log,
                                                     RunOutputs& outputs) {
  std::vector<core::FinishedRewrite> finished;
  for (const core::DirectoryEntry& entry : core::ListDirectory(outputs.Tree(), folder)) {
    core::Leftover kind = core::LeftoverKindOf(entry.name);
    if (entry.isDirectory || kind == core::Leftover::None) continue;
    if (auto rewrite = HandleLeftover(folder / entry.name, kind, log, outputs)) {
      finished.push_back(*rewrite);
    }
  }
  return finished;
}

// How often the listing tells the host how far it is and lets it handle its events: every so
// many entries, and whenever this much time has passed, however slow each entry is.
constexpr std::size_t kListingReportEntries = 256;
constexpr std::chrono::milliseconds kListingReportInterval{100};

// Takes the scripts that a folder walk finds, and logs what it leaves alone.
class ScriptCollector : public core::FolderWalkVisitor {
 public:
  ScriptCollector(RunResults& state, CollectedFiles& collected, RunOutputs& outputs, FrontEnd* host)
      : state_(state),
        collected_(collected),
        outputs_(outputs),
        host_(host),
        foldersKept_(FoldersKept()),
        lastReport_(std::chrono::steady_clock::now()) {}

  bool KeepWalking() override {
    if (host_ == nullptr) return true;
    ++entries_;
    const auto now = std::chrono::steady_clock::now();
    if (entries_ % kListingReportEntries != 0 && now - lastReport_ < kListingReportInterval) {
      return true;
    }
    lastReport_ = now;
    host_->ScriptsListed(collected_.filesSeen);
    host_->ProcessPendingEvents();
    return !host_->StopRequested();
  }

  void OnFile(const fs::path& path, const fs::path& name, const core::WalkedEntry& entry,
              const core::WalkedFolder& folder) override {
    const core::FileKind kind = entry.kind;
    const core::FileIdentity& identity = entry.identity;
    const bool isLink = entry.isLink;
    ++collected_.filesSeen;
    if (core::Leftover leftover = core::LeftoverKindOf(name);
        leftover != core::Leftover::None && kind == core::FileKind::Regular) {
      if (leftover == core::Leftover::InPlaceCopy) {
        collected_.pendingCopies.push_back({path, state_.ConvertLog.size()});
      } else if (auto finished = HandleLeftover(path, leftover, state_.ConvertLog, outputs_)) {
        collected_.finished.insert(finished->identity);
      }
      return;
    }
    if (!IsScriptName(name)) return;
    if (kind != core::FileKind::Regular) {
      Log(LogLabels().skipped, path, " (not a regular file)"_ansi);
      return;
    }
    // A link is no name of the file: only names count against the file's own count of them.
    if (!isLink) ++collected_.names[identity];
    auto [taken, added] = collected_.scripts.try_emplace(identity, state_.ScriptFiles.size());
    if (!added) {
      Log(LogLabels().skipped, path,
          " (same file as "_ansi + LogPathText(fs::path(state_.ScriptFiles[taken->second])) +
              ")"_ansi);
      return;
    }
    state_.ScriptFiles.push_back(path.native());
    collected_.walked.push_back({identity, KeptFolder(folder), name, isLink, entry.readsWhole});
  }

  void OnFolderAbove(const fs::path& path) override {
    Log(LogLabels().skipped, path, " (link to a folder that holds it)"_ansi);
  }

  void OnLinkOutside(const fs::path& path) override {
    Log(LogLabels().skipped, path, " (link leading outside the Envir directory)"_ansi);
  }

 private:
  // The walk's folder, while few are kept: a tree of many folders has the later ones opened
  // again by their paths. The walk meets the files of a folder in a row.
  core::WalkedFolder KeptFolder(const core::WalkedFolder& folder) {
    if (!collected_.walked.empty() && collected_.walked.back().folder == folder) return folder;
    if (collected_.foldersKept >= foldersKept_) return nullptr;
    ++collected_.foldersKept;
    return folder;
  }

  void Log(AnsiView label, const fs::path& path, AnsiView why) {
    state_.ConvertLog.push_back(label + LogPathText(path) + why);
  }

  RunResults& state_;
  CollectedFiles& collected_;
  RunOutputs& outputs_;
  FrontEnd* host_;
  const std::size_t foldersKept_;
  std::size_t entries_ = 0;
  std::chrono::steady_clock::time_point lastReport_;
};

}  // namespace

bool FinishLeftoversBesideFixedFiles(RunResults& state, RunOutputs& outputs) {
  bool finishedAny = false;
  for (const fs::path& folder : {state.EnvirDir, outputs.Layout().marketDef}) {
    if (outputs.Tree().LeadsOutside(folder)) continue;
    finishedAny = !HandleLeftoversIn(folder, state.FileNotices, outputs).empty() || finishedAny;
  }
  return finishedAny;
}

bool CollectScriptFiles(const fs::path& folder, RunResults& state, CollectedFiles& collected,
                        RunOutputs& outputs, FrontEnd* host) {
  if (state.EnvirDir.empty()) return true;
  ScriptCollector collector(state, collected, outputs, host);
  return collected.folders.Walk(outputs.Tree(), folder, collector);
}

// The names of each script that the walk saw; one for a file it did not see.
core::NamesInTree NamesSeen(const CollectedFiles& collected) {
  return [&collected](const core::FileIdentity& identity) {
    auto found = collected.names.find(identity);
    return found == collected.names.end() ? std::uint64_t{1} : found->second;
  };
}

// Finishes the rewrites in place that the walk found copies of, now that the names of each
// script are known, and puts their log entries where the walk met them.
void FinishPendingCopies(RunResults& state, CollectedFiles& collected, RunOutputs& outputs) {
  const core::NamesInTree namesInTree = NamesSeen(collected);
  // From the last, so that the places of the earlier ones stay where they were.
  for (auto pending = collected.pendingCopies.rbegin(); pending != collected.pendingCopies.rend();
       ++pending) {
    std::vector<AnsiString> entries;
    if (auto finished = HandleLeftover(pending->copy, core::Leftover::InPlaceCopy, entries, outputs,
                                       namesInTree)) {
      collected.finished.insert(finished->identity);
    }
    state.ConvertLog.insert(state.ConvertLog.begin() + static_cast<std::ptrdiff_t>(pending->logAt),
                            entries.begin(), entries.end());
  }
  collected.pendingCopies.clear();
}

bool RenumberScriptItems(RunResults& state, FrontEnd& host, std::int32_t idOffset,
                         RunOutputs& outputs, const std::function<void()>& entriesAdded,
                         ScriptProgress* progress) {
  host.ClearManualFixList();
  state.ScriptFiles.clear();
  state.ConvertLog.clear();
  state.ConvertedScripts = 0;
  state.ManualFixScripts = 0;
  if (!state.EnvirDir.empty()) HandleLeftoversIn(state.EnvirDir, state.ConvertLog, outputs);
  CollectedFiles collected;
  for (const fs::path& folder : outputs.Layout().scriptFolders) {
    if (!CollectScriptFiles(folder, state, collected, outputs, &host)) {
      // The copies that a killed run left stay for the next run, which lists every name again.
      state.ScriptFiles.clear();
      state.ConvertLog.push_back(
          LogLabels().stopped + "stopped while listing the scripts, before any was converted"_ansi);
      return false;
    }
  }
  host.ScriptsListed(collected.filesSeen);
  FinishPendingCopies(state, collected, outputs);
  const std::vector<AnsiString>* earlierWalk = progress ? progress->EarlierWalk() : nullptr;
  // A script whose rewrite was finished from its copy holds its converted contents already;
  // when a record tells which scripts are done, the record decides.
  if (!collected.finished.empty() && earlierWalk == nullptr) {
    std::vector<bool> skip(state.ScriptFiles.size(), false);
    for (const core::FileIdentity& identity : collected.finished) {
      if (auto script = collected.scripts.find(identity); script != collected.scripts.end()) {
        skip[script->second] = true;
      }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < state.ScriptFiles.size(); ++i) {
      if (skip[i]) continue;
      // A string moved onto itself is left empty.
      if (i != kept) {
        state.ScriptFiles[kept] = std::move(state.ScriptFiles[i]);
        collected.walked[kept] = std::move(collected.walked[i]);
      }
      ++kept;
    }
    state.ScriptFiles.resize(kept);
    collected.walked.resize(kept);
  }
  if (earlierWalk != nullptr) {
    state.ConvertLog = *earlierWalk;
  } else if (progress) {
    progress->Walked(state.ConvertLog);
  }
  const int count = static_cast<int>(state.ScriptFiles.size());
  host.SetProgress(0, count);
  // What the walk logged, and then the entries of each batch of scripts, reach the log before
  // the next batch is changed.
  if (entriesAdded) entriesAdded();
  ScriptBuffers buffers(outputs.Tree());
  const core::NamesInTree namesInTree = NamesSeen(collected);
  std::unique_ptr<core::ReplacementBatch> batch = outputs.NewBatch();
  WaitingScripts waiting(state, host, progress, outputs, *batch, entriesAdded);
  for (int k = 0; k < count; ++k) {
    if (host.StopRequested()) {
      waiting.Commit();
      state.ConvertLog.push_back(LogLabels().stopped + "stopped after "_ansi +
                                 AnsiString::Decimal(k) + " of "_ansi + AnsiString::Decimal(count) +
                                 " scripts"_ansi);
      return false;
    }
    host.SetProgress(k + 1, count);
    fs::path script(state.ScriptFiles[static_cast<std::size_t>(k)]);
    host.ScriptReached(static_cast<std::size_t>(k) + 1, static_cast<std::size_t>(count), script);
    try {
      const RecordedScript* recorded = progress ? progress->EarlierScript(script) : nullptr;
      if (recorded == nullptr || !TakeOverFinishedScript(script, *recorded, buffers, waiting)) {
        ConvertScript(script, collected.walked[static_cast<std::size_t>(k)], idOffset, outputs,
                      buffers, namesInTree, progress, waiting,
                      collected.folders.NothingMountedBelow());
      }
      if (waiting.full()) waiting.Commit();
    } catch (const std::bad_alloc&) {
      buffers.Release();
      // What the scripts before it gave is put in place and logged first.
      CommitBeforeFailing(waiting);
      throw core::FileError(MessageId::CannotConvertFile, script, MessageId::OutOfMemory);
    } catch (...) {
      CommitBeforeFailing(waiting);
      throw;
    }
    host.ProcessPendingEvents();
  }
  waiting.Commit();
  return true;
}

}  // namespace larkspan::core
