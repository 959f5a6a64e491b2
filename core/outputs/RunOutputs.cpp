/*
 * Puts a run's outputs through an EnvirWriter and tells an observer what changed. A tree has to be
 * opened first, by Begin or Direct. Begin notes the identity of the shared files that exist; reads
 * and writes of these use a copy held in memory, so a later step sees what an earlier one wrote,
 * and Finish reports the net change. Other files are reported when written or, if they wait in a
 * batch, when Commit puts them in place.
 */
#include "core/outputs/RunOutputs.h"

#include <algorithm>

#include "core/encoding/AsciiCase.h"
#include "core/encoding/PathText.h"
#include "core/files/Sha256.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

// Passes what is written on, and tells whether it is `before` again.
class ComparingSink : public core::ContentsSink {
 public:
  ComparingSink(core::ContentsSink& next, std::string_view before) : next_(next), before_(before) {}
  void Write(std::string_view bytes) override {
    // Compares the piece with the stretch of `before_` at the same offset. Against "abc", the
    // pieces "ab" and "cd" fail at the second, where "c" meets "cd". std::min keeps substr from
    // throwing once the output has grown longer than `before_`.
    same_ = same_ && before_.substr(std::min(at_, before_.size()), bytes.size()) == bytes;
    at_ += bytes.size();
    next_.Write(bytes);
  }
  // The length catches an output that ends early: "ab" matches the start of "abc", but `at_` is 2,
  // not 3.
  bool Same() const { return same_ && at_ == before_.size(); }

 private:
  core::ContentsSink& next_;
  std::string_view before_;
  std::size_t at_ = 0;
  bool same_ = true;
};

}  // namespace

RunOutputs::RunOutputs(EnvirWriter& writer, FileChangeObserver* observer)
    : writer_(writer), observer_(observer) {}

RunOutputs RunOutputs::Direct(const fs::path& envirDir, core::FileCalls& calls) {
  // Static because the result goes on using the writer after this call returns.
  static DiskWriter disk;
  RunOutputs outputs(disk, nullptr);
  outputs.Open(EnvirLayout::Of(envirDir, calls), calls, {});
  return outputs;
}

void RunOutputs::Begin(const fs::path& envirDir, core::FileCalls& calls) {
  const EnvirLayout layout = EnvirLayout::Of(envirDir, calls);
  Open(layout, calls, layout.SharedFiles());
}

void RunOutputs::Open(const EnvirLayout& layout, core::FileCalls& calls,
                      const std::vector<fs::path>& sharedFiles) {
  layout_ = layout;
  tree_.emplace(layout_.envirDir, calls);
  // Files held for a tree opened earlier must not answer for this one.
  held_.clear();
  for (const fs::path& file : sharedFiles) {
    // A file that does not exist yet is created once, and reported when it is.
    if (auto identity = core::IdentityOf(*tree_, file))
      held_.push_back({*identity, file, {}, {}, {}});
  }
}

const core::RootedTree& RunOutputs::Tree() const {
  if (!tree_)
    throw core::FileError(MessageId::CannotWriteFile, layout_.envirDir,
                          MessageId::NoEnvirDirectoryNamed);
  return *tree_;
}

// Finds a held file by identity rather than by path, so another name of the same file leads to the
// same copy. The contents are loaded on the first call that needs them. Null means that the file
// is missing or not held; the pointer leads into `held_` and ends with the next Open or Finish.
RunOutputs::HeldFile* RunOutputs::HeldAt(const fs::path& path) {
  if (held_.empty()) return nullptr;
  auto identity = core::IdentityOf(Tree(), path);
  if (!identity) return nullptr;
  for (HeldFile& held : held_) {
    if (held.identity != *identity) continue;
    if (!held.original) {
      // Read as the file named at the start: another put under its name since (a link to a
      // file anywhere) is not read into the tree.
      std::string contents;
      core::WholeFileReader reader(Tree());
      const core::FileIdentity read = reader.Read(path, contents);
      if (read != core::FileIdentity{} && read != held.identity) {
        throw core::FileError(MessageId::CannotReadFile, path, MessageId::ReplacedDuringRun);
      }
      // An empty identity means that the reader could tell none: the contents are still held, but
      // without a state on disk for Write to compare.
      if (read != core::FileIdentity{}) {
        held.onDisk = core::ExpectedAsRead(reader.lastRead(), contents);
      }
      held.original = std::move(contents);
      held.current = *held.original;
    }
    return &held;
  }
  return nullptr;
}

void RunOutputs::Read(const fs::path& path, std::string& contents) {
  // The held copy comes before the disk because in a preview an earlier step's output exists only
  // there.
  if (HeldFile* held = HeldAt(path)) {
    contents = held->current;
    return;
  }
  core::ReadWholeFile(Tree(), path, contents);
}

bool RunOutputs::HoldsContentsOf(const core::FileIdentity& identity) const {
  return std::any_of(held_.begin(), held_.end(), [&identity](const HeldFile& held) {
    // An unknown identity may be that of a held file, so it counts as one; with no files held the
    // answer is still false.
    return identity == core::FileIdentity{} || held.identity == identity;
  });
}

// For a caller that has read the file itself. The first read of a held file fills the copy from
// `contents`; after that `contents` is overwritten with the copy, which may hold an earlier step's
// output. For a file that is not held, `contents` stays as it was read.
void RunOutputs::TakeHeldContents(const fs::path& path, const core::FileIdentity& identity,
                                  std::string& contents, const core::AsRead* read) {
  if (held_.empty()) return;
  core::FileIdentity known = identity;
  if (known == core::FileIdentity{}) {
    // A reader that tells no identity: the file's own is asked for, only when it is named as
    // a held file is, so that the other scripts cost nothing more.
    const core::ExactPathText name = core::ExactTextFromPath(path.filename());
    const bool named = std::any_of(held_.begin(), held_.end(), [&](const HeldFile& held) {
      return core::EqualsIgnoringAsciiCase(name.bytes(),
                                           core::ExactTextFromPath(held.path.filename()).bytes());
    });
    if (!named) return;
    std::optional<core::FileIdentity> asked = core::IdentityOf(Tree(), path);
    if (!asked) return;
    known = *asked;
  }
  for (HeldFile& held : held_) {
    if (held.identity != known) continue;
    if (!held.original) {
      // Only a read known to be of this very file may set the state that a later write checks
      // against.
      if (read && read->facts.identity == held.identity) {
        held.onDisk = core::ExpectedAsRead(*read, contents);
      }
      held.original = contents;
      held.current = contents;
    } else {
      contents = held.current;
    }
    return;
  }
}

fs::path RunOutputs::RelativeOf(const fs::path& path) const {
  if (layout_.envirDir.empty()) return path;
  // A trailing separator leaves the path without a filename, and parent_path then drops just the
  // separator: "/srv/Envir/" gives "/srv/Envir", below which "/srv/Envir/Npc_def/a.txt" is
  // "Npc_def/a.txt".
  fs::path base =
      layout_.envirDir.has_filename() ? layout_.envirDir : layout_.envirDir.parent_path();
  return path.lexically_relative(base);
}

Utf8String RunOutputs::Write(const fs::path& path, const std::vector<AnsiString>& lines,
                             const std::string* before) {
  const std::string_view lineBreak = core::LineBreakOf(core::TextEncoding::Ansi);
  std::string contents;
  // The last line gets a break too, and no lines at all make an empty file.
  for (const AnsiString& line : lines) contents.append(line.bytes()).append(lineBreak);
  return Write(path, contents, before);
}

// Given as the callback to the batches made here, so that what the writer keeps, such as a
// backup's originals, is on disk before files change.
void RunOutputs::BeforeChanges() {
  if (putOnDisk_) putOnDisk_();
  writer_.PutKeptOnDisk();
}

std::unique_ptr<core::ReplacementBatch> RunOutputs::NewBatch() {
  // The callback captures `this`, so this object must neither move nor end while the batch can
  // still call it.
  return std::make_unique<core::ReplacementBatch>(
      Tree().calls(), [this] { BeforeChanges(); }, batchLimits_);
}

Utf8String RunOutputs::Write(const fs::path& path, const std::string& contents,
                             const std::string* before, const core::NamesInTree* namesInTree,
                             core::ReplacementBatch* batch, const core::WalkedRead* walked) {
  const fs::path relative = RelativeOf(path);
  // Serves a write that is not to wait in the caller's batch; its commit below puts the file in
  // place before this method returns.
  core::ReplacementBatch alone(Tree().calls(), [this] { BeforeChanges(); });
  std::string notKept;
  auto lost = [&notKept](std::size_t, std::string more) { notKept += more; };
  if (HeldFile* held = HeldAt(path)) {
    // A file that two steps write is still what the first left when the second writes it.
    if (held->onDisk && !core::IsStillAsExpected(Tree(), path, *held->onDisk)) {
      throw core::FileError::ChangedWhileConverting(path);
    }
    // And still is when the new contents take its place.
    const core::ExpectedOriginal* expected = held->onDisk ? &*held->onDisk : nullptr;
    // `walked` is left null because DiskWriter tests it before `expected`, and a held file must be
    // checked against its state on disk. The caller's batch is passed over too, so the next step
    // finds the file already replaced.
    notKept = writer_.Replace({path, relative, true, Tree(), nullptr, &alone, nullptr, expected},
                              contents);
    // Has to come before the facts are taken below, which must describe the new file. In a preview
    // `onDisk` stays as first read, since the file on disk still has those contents.
    alone.Commit(lost);
    held->current = contents;
    // A replaced file is a new file: the old one's identity is free for the next file made,
    // which must not be taken for this one.
    if (auto facts = core::FactsOf(Tree(), path)) {
      held->identity = facts->identity;
      // Written a moment ago: a change in the same tick would leave its time as it is.
      if (writer_.ChangesTree())
        held->onDisk = core::ExpectedOriginal{*facts, core::Sha256Hex(contents)};
    }
    return Utf8String(std::move(notKept));
  }
  std::string readBefore;
  // No value means that the file is new, while an existing empty file gives an empty view. The
  // view points into `before` or `readBefore`, so a report that waits needs its own copy.
  std::optional<std::string_view> original;
  if (before) {
    original = *before;
  } else if (core::FileKindOf(Tree(), path) != core::FileKind::Missing) {
    core::ReadWholeFile(Tree(), path, readBefore);
    original = readBefore;
  }
  // This is the index the write gets if it waits: with two waiting it is 2, and the size grows to
  // 3. If the size does not grow, as in a preview, whose writer queues nothing, the change is
  // reported at once.
  const std::size_t waitingBefore = batch ? batch->size() : 0;
  notKept = writer_.Replace(
      {path, relative, original.has_value(), Tree(), namesInTree, batch ? batch : &alone, walked},
      contents);
  alone.Commit(lost);
  if (batch && batch->size() > waitingBefore) {
    if (observer_) {
      // The place may be one a write taken out of the batch again had: it reports nothing now.
      waitingReports_.resize(batch->size());
      waitingReports_[waitingBefore].reset();
      // Contents are copied only for an observer that wants them, and Report compares them at
      // Commit. Otherwise the comparison is made here, while both are at hand, and an unchanged
      // file leaves its place empty.
      if (observer_->WantsContents()) {
        waitingReports_[waitingBefore] = WaitingReport{
            path, !original, true, original ? std::optional<std::string>(*original) : std::nullopt,
            contents};
      } else if (!original || *original != contents) {
        waitingReports_[waitingBefore] = WaitingReport{path, !original};
      }
    }
  } else {
    Report(path, original, contents);
  }
  return Utf8String(std::move(notKept));
}

Utf8String RunOutputs::WriteWith(const fs::path& path, const core::ContentsProducer& produce,
                                 const std::string* before, const core::NamesInTree* namesInTree,
                                 core::ReplacementBatch* batch, const core::WalkedRead* walked) {
  const core::FileIdentity readAs = walked ? walked->read.facts.identity : core::FileIdentity{};
  // An identity known from the walk answers without asking the disk again or loading the held
  // contents, as HeldAt may do.
  const bool held =
      readAs != core::FileIdentity{}
          ? std::any_of(held_.begin(), held_.end(),
                        [&readAs](const HeldFile& file) { return file.identity == readAs; })
          : HeldAt(path) != nullptr;
  // Passing the contents on piece by piece works only when they are not needed whole: by the
  // observer, by a held copy, or for want of `before` to compare with. In those cases they are
  // gathered and Write does the rest.
  if ((observer_ && observer_->WantsContents()) || held || !before) {
    std::string contents;
    core::StringSink gathered(contents);
    produce(gathered);
    return Write(path, contents, before, namesInTree, batch, walked);
  }
  core::ReplacementBatch alone(Tree().calls(), [this] { BeforeChanges(); });
  const std::size_t waitingBefore = batch ? batch->size() : 0;
  bool same = false;
  // `exists` is true because `before` is not null here: the file had contents to read.
  std::string notKept = writer_.ReplaceWith(
      {path, RelativeOf(path), true, Tree(), namesInTree, batch ? batch : &alone, walked},
      [&](core::ContentsSink& sink) {
        // Made anew each time the producer runs, so `same` tells of its latest run.
        ComparingSink comparing(sink, *before);
        produce(comparing);
        same = comparing.Same();
      });
  alone.Commit([&notKept](std::size_t, std::string more) { notKept += more; });
  // Only that it changed, its contents not wanted; new contents that are its own bytes again
  // are no change, as in a report with contents.
  if (batch && batch->size() > waitingBefore) {
    if (observer_) {
      waitingReports_.resize(batch->size());
      waitingReports_[waitingBefore].reset();
      if (!same) waitingReports_[waitingBefore] = WaitingReport{path, false};
    }
  } else if (!same) {
    ReportChange(path, false);
  }
  return Utf8String(std::move(notKept));
}

void RunOutputs::Commit(core::ReplacementBatch& batch,
                        const std::function<void(std::size_t index, std::string notKept)>& placed) {
  // Reports are found by their place in the batch but kept in this object, so only one batch may
  // be filling at a time. Taking them out first leaves the list empty for the next batch, even if
  // this commit throws.
  std::vector<std::optional<WaitingReport>> reports = std::move(waitingReports_);
  waitingReports_.clear();
  batch.Commit([&](std::size_t index, std::string notKept) {
    // A place without a report is a file that did not change, or a run without an observer;
    // `placed` is told of it all the same.
    if (index < reports.size() && reports[index]) {
      const WaitingReport& report = *reports[index];
      if (report.withContents) {
        Report(report.path, report.before, report.after);
      } else {
        ReportChange(report.path, report.created);
      }
    }
    if (placed) placed(index, std::move(notKept));
  });
}

void RunOutputs::Report(const fs::path& path, std::optional<std::string_view> before,
                        std::string_view after) {
  // A file without a `before` is reported even when `after` is empty, since its creation is itself
  // a change.
  if (!observer_ || (before && *before == after)) return;
  const fs::path relative = RelativeOf(path);
  const bool contents = observer_->WantsContents();
  observer_->OnFileChanged({path, relative,
                            before ? FileChangeKind::Replaced : FileChangeKind::Created,
                            contents ? before.value_or(std::string_view()) : std::string_view(),
                            contents ? after : std::string_view()});
}

void RunOutputs::ReportChange(const fs::path& path, bool created) {
  if (!observer_) return;
  const fs::path relative = RelativeOf(path);
  observer_->OnFileChanged(
      {path, relative, created ? FileChangeKind::Created : FileChangeKind::Replaced, {}, {}});
}

// A held file whose contents were never loaded has no original and is passed over. One written
// twice, from "a" to "b" to "c", gives a single report from "a" to "c", and one that ends as it
// began gives none. Clearing the list keeps a second call from reporting again.
void RunOutputs::Finish() {
  for (HeldFile& held : held_) {
    if (held.original) Report(held.path, held.original, held.current);
  }
  held_.clear();
}

}  // namespace larkspan::core
