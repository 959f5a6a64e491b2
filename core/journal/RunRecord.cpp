#include "core/journal/RunRecord.h"

#include <algorithm>
#include <charconv>

#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"
#include "core/files/Sha256.h"
#include "core/lines/FieldEscaping.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

// The format: one entry a line, its fields apart by tabs, text escaped so that no field holds
// a tab or a line break. The first line names the format and its version: version 1 kept a
// 64-bit hash of a file's contents where later versions keep its SHA-256 digest; version 3
// adds the digest of what the run wrote to each script, the Envir directory's identity and the
// plug-in files' digests, and may give a begun step the digest of what it was about to write.
constexpr std::string_view kFirstLine = "larkspan run record\t3";
constexpr std::string_view kFirstLineOfVersion2 = "larkspan run record\t2";
constexpr std::string_view kFirstLineOfVersion1 = "larkspan run record\t1";
// A plug-in file that was missing, in place of its digest.
constexpr std::string_view kNoDigest = "-";

constexpr std::string_view kStepNames[] = {"drop-effects", "effect-images", "triggers", "scripts"};

std::optional<RecordedStep> StepNamed(std::string_view name) {
  for (int i = 0; i < 4; ++i) {
    if (kStepNames[i] == name) return static_cast<RecordedStep>(i);
  }
  return std::nullopt;
}

// A record is written by this tool alone; a field damaged by hand is taken as it stands.
std::string Unescaped(std::string_view field) {
  return core::UnescapedField(field).value_or(std::string(field));
}

ExactPathText UnescapedPath(std::string_view field) {
  return ExactPathText(Unescaped(field));
}

std::vector<std::string_view> FieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// `count` hexadecimal digits, in the one case that the record's version writes them in.
bool IsHexDigits(std::string_view text, std::size_t count, bool upperCase) {
  const char firstLetter = upperCase ? 'A' : 'a';
  return text.size() == count && std::all_of(text.begin(), text.end(), [&](char c) {
           return (c >= '0' && c <= '9') || (c >= firstLetter && c < firstLetter + 6);
         });
}

// A digest field: a SHA-256 digest in a record of this version, as Sha256Hex writes it, so
// that it is compared as written. A record of version 1 holds hashes that no digest is
// compared with: nothing is taken from them.
std::optional<std::string> DigestFrom(std::string_view text, const RunRecordContents& record) {
  if (record.olderFormat) {
    if (!IsHexDigits(text, 16, true)) return std::nullopt;
    return std::string();
  }
  if (!IsHexDigits(text, 64, false)) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> KnownDigest(std::optional<std::string> digest) {
  if (digest && digest->empty()) return std::nullopt;
  return digest;
}

// Log entries, which a resume writes into its log. The record lies in the tree and is no more
// trusted than the rest of it, so control bytes are written as \xNN, as the log writes them in
// names: no GBK character has such a byte.
std::vector<AnsiString> EntriesFrom(const std::vector<std::string_view>& fields,
                                    std::size_t first) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::vector<AnsiString> entries;
  for (std::size_t i = first; i < fields.size(); ++i) {
    std::string entry;
    for (char c : Unescaped(fields[i])) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        entry += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
      } else {
        entry += c;
      }
    }
    entries.emplace_back(std::move(entry));
  }
  return entries;
}

std::string HeaderText(const RunRecordHeader& header) {
  std::string text(kFirstLine);
  text += "\nversion\t" + core::EscapedField(header.toolVersion);
  text += "\noffset\t" + std::to_string(header.idOffset);
  text += std::string("\nlayout\t") + (header.pluginKind == PluginKind::Esp ? "esp" : "other");
  text += "\nplugins\t" + core::EscapedField(core::ExactTextFromPath(header.effectFile)) + "\t" +
          core::EscapedField(core::ExactTextFromPath(header.bindingFile));
  if (header.envirIdentity) {
    const platform::FileIdentity& identity = *header.envirIdentity;
    text += "\nenvir\t" + std::to_string(identity.volume) + "\t" + std::to_string(identity.file) +
            "\t" + std::to_string(identity.fileHigh);
  }
  text += "\nplugin-digests\t" +
          (header.effectDigest.empty() ? std::string(kNoDigest) : header.effectDigest) + "\t" +
          (header.bindingDigest.empty() ? std::string(kNoDigest) : header.bindingDigest);
  text += "\nstarted\t" + core::EscapedField(header.started);
  if (!header.backupFolder.empty()) {
    text += "\nbackup\t" + core::EscapedField(core::ExactTextFromPath(header.backupFolder));
  }
  return text + "\n";
}

bool NumberFrom(std::string_view text, std::uint64_t& number) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// A plug-in file's digest, or "-" for one that was missing (left empty).
bool PluginDigestFrom(std::string_view text, std::string& digest) {
  if (text == kNoDigest) {
    digest.clear();
    return true;
  }
  if (!IsHexDigits(text, 64, false)) return false;
  digest = std::string(text);
  return true;
}

// Takes one whole line into `record`; false when it is no line of a record.
bool TakeLine(const std::vector<std::string_view>& fields, RunRecordContents& record) {
  std::string_view kind = fields[0];
  std::size_t count = fields.size();
  RunRecordHeader& header = record.header;
  if (kind == "version" && count == 2) {
    header.toolVersion = Unescaped(fields[1]);
  } else if (kind == "offset" && count == 2) {
    auto [end, error] =
        std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), header.idOffset);
    return error == std::errc() && end == fields[1].data() + fields[1].size();
  } else if (kind == "layout" && count == 2) {
    header.pluginKind = fields[1] == "esp" ? PluginKind::Esp : PluginKind::Other;
  } else if (kind == "plugins" && count == 3) {
    header.effectFile = core::PathFromExactText(UnescapedPath(fields[1]));
    header.bindingFile = core::PathFromExactText(UnescapedPath(fields[2]));
  } else if (kind == "envir" && count == 4) {
    platform::FileIdentity identity;
    if (!NumberFrom(fields[1], identity.volume) || !NumberFrom(fields[2], identity.file) ||
        !NumberFrom(fields[3], identity.fileHigh)) {
      return false;
    }
    header.envirIdentity = identity;
  } else if (kind == "plugin-digests" && count == 3) {
    return PluginDigestFrom(fields[1], header.effectDigest) &&
           PluginDigestFrom(fields[2], header.bindingDigest);
  } else if (kind == "started" && count == 2) {
    header.started = Unescaped(fields[1]);
  } else if (kind == "backup" && count == 2) {
    header.backupFolder = core::PathFromExactText(UnescapedPath(fields[1]));
    if (record.recordBeforeAdded) record.addedBackupFolder = header.backupFolder;
  } else if ((kind == "begin" || kind == "done") && count >= 2) {
    std::optional<RecordedStep> step = StepNamed(fields[1]);
    if (!step) return false;
    RecordedStepState& state = record.steps[*step];
    if (kind == "begin") {
      state.done = false;
      state.notices.clear();
      state.digestBefore.reset();
      state.digestAfter.reset();
      if (count >= 3) {
        std::optional<std::string> digest = DigestFrom(fields[2], record);
        if (!digest) return false;
        state.digestBefore = KnownDigest(std::move(digest));
      }
      if (count >= 4) {
        std::optional<std::string> digest = DigestFrom(fields[3], record);
        if (!digest) return false;
        state.digestAfter = KnownDigest(std::move(digest));
      }
    } else {
      state.done = true;
      state.digestBefore.reset();
      state.digestAfter.reset();
      state.notices = EntriesFrom(fields, 2);
      record.skipped.erase(*step);
    }
  } else if (kind == "skipped" && count == 2) {
    std::optional<RecordedStep> step = StepNamed(fields[1]);
    if (!step) return false;
    record.skipped.insert(*step);
  } else if (kind == "added" && count >= 2) {
    // A later run adds what this one left out: until it ends, the tree is half converted.
    record.recordBeforeAdded = record.wholeBytes;
    record.addedBackupFolder.clear();
    record.outcome = RecordedOutcome::Unfinished;
    record.failure.clear();
  } else if (kind == "trigger-file" && count == 2) {
    std::optional<std::string> digest = DigestFrom(fields[1], record);
    if (!digest) return false;
    record.triggerFileLeft = KnownDigest(std::move(digest));
  } else if (kind == "left" && count == 3) {
    std::optional<std::string> digest = DigestFrom(fields[2], record);
    if (!digest) return false;
    record.filesLeft[UnescapedPath(fields[1])] = std::move(*digest);
  } else if (kind == "walked") {
    record.walkEntries = EntriesFrom(fields, 1);
  } else if (kind == "writing" && record.withoutWrittenDigests && count >= 4) {
    std::optional<std::string> digest = DigestFrom(fields[2], record);
    if (!digest) return false;
    record.scripts[UnescapedPath(fields[1])] = {fields[3] == "1", EntriesFrom(fields, 4),
                                                KnownDigest(std::move(digest)), std::nullopt};
  } else if (kind == "script" && record.withoutWrittenDigests && count >= 3) {
    record.scripts[UnescapedPath(fields[1])] = {fields[2] == "1", EntriesFrom(fields, 3),
                                                std::nullopt, std::nullopt};
  } else if (kind == "writing" && count >= 5) {
    std::optional<std::string> before = DigestFrom(fields[2], record);
    std::optional<std::string> after = DigestFrom(fields[3], record);
    if (!before || !after) return false;
    record.scripts[UnescapedPath(fields[1])] = {fields[4] == "1", EntriesFrom(fields, 5),
                                                std::move(before), std::move(after)};
  } else if (kind == "script" && count >= 4) {
    std::optional<std::string> left = DigestFrom(fields[3], record);
    if (!left) return false;
    record.scripts[UnescapedPath(fields[1])] = {fields[2] == "1", EntriesFrom(fields, 4),
                                                std::nullopt, std::move(left)};
  } else if (kind == "resumed") {
    record.outcome = RecordedOutcome::Unfinished;
    record.failure.clear();
  } else if (kind == "outcome" && count >= 2) {
    if (fields[1] == "complete") {
      record.outcome = RecordedOutcome::Complete;
    } else if (fields[1] == "interrupted") {
      record.outcome = RecordedOutcome::Interrupted;
    } else {
      record.outcome = RecordedOutcome::Failed;
      record.failure = Utf8String(count >= 3 ? Unescaped(fields[2]) : std::string());
    }
  }
  // Other lines are of a later version of the format, and not needed to finish a run.
  return true;
}

}  // namespace

std::string_view RecordedStepName(RecordedStep step) {
  return kStepNames[static_cast<int>(step)];
}

std::string ContentsDigest(std::string_view contents) {
  return Sha256Hex(contents);
}

ExactPathText RecordedPathText(const fs::path& script) {
  return core::ExactTextFromPath(script);
}

namespace {

std::optional<RunRecordContents> RecordFrom(const fs::path& path, const std::string& contents) {
  std::string_view rest = contents;
  RunRecordContents record;
  bool first = true;
  while (true) {
    std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) break;  // none, or a line a kill cut short
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (first) {
      if (line == kFirstLineOfVersion1) {
        record.olderFormat = true;
        record.withoutWrittenDigests = true;
      } else if (line == kFirstLineOfVersion2) {
        record.withoutWrittenDigests = true;
      } else if (line != kFirstLine) {
        throw core::FileError(MessageId::CannotReadFile, path, MessageId::NotARunRecord);
      }
      first = false;
    } else if (!TakeLine(FieldsOf(line), record)) {
      throw core::FileError(MessageId::CannotReadFile, path, MessageId::NotARunRecord);
    }
    record.wholeBytes = contents.size() - rest.size();
  }
  // The header is written in one piece: without it the run changed nothing.
  if (first || record.header.started.empty()) return std::nullopt;
  return record;
}

}  // namespace

std::optional<RunRecordContents> ReadRunRecord(const core::RootedTree& tree, const fs::path& path) {
  if (core::FileKindOf(tree, path) == core::FileKind::Missing) return std::nullopt;
  return RecordFrom(path, ReadRecordBytes(tree, path));
}

std::string ReadRecordBytes(const core::RootedTree& tree, const fs::path& path) {
  core::WholeFileReader reader(tree);
  reader.LimitTo(kMaxRecordBytes, MessageId::NotARunRecord);
  std::string contents;
  reader.Read(path, contents);
  return contents;
}

fs::path PrepareRecordFolder(const core::RootedTree& tree, const fs::path& envirDir) {
  const fs::path folder = envirDir / kRecordFolderName;
  core::RequireOwnFolder(tree, folder, MessageId::CannotCreateFolder);
  if (core::FileKindOf(tree, folder) == core::FileKind::Missing) {
    core::CreateDirectories(tree, folder);
  }
  core::RequireOwnFile(tree, folder / kRecordFileName, MessageId::CannotOpenFile);
  core::RequireOwnFile(tree, folder / kLockFileName, MessageId::CannotLockFile);
  return folder;
}

RunRecordWriter RunRecordWriter::Start(const core::RootedTree& tree, const fs::path& path,
                                       const RunRecordHeader& header) {
  std::string text = HeaderText(header);
  core::ReplaceOwnFile(tree, path, text);
  return RunRecordWriter(core::AppendingFile::Continue(tree, path, text.size()));
}

RunRecordWriter RunRecordWriter::Continue(const core::RootedTree& tree, const fs::path& path,
                                          const RunRecordContents& earlier,
                                          std::string_view resumed) {
  RunRecordWriter writer(core::AppendingFile::Continue(tree, path, earlier.wholeBytes));
  writer.Write({"resumed", core::EscapedField(resumed)});
  return writer;
}

RunRecordWriter RunRecordWriter::Add(const core::RootedTree& tree, const fs::path& path,
                                     const RunRecordContents& earlier, std::string_view started,
                                     const fs::path& backupFolder) {
  RunRecordWriter writer(core::AppendingFile::Continue(tree, path, earlier.wholeBytes));
  writer.Write({"added", core::EscapedField(started)});
  if (!backupFolder.empty()) {
    writer.Write({"backup", core::EscapedField(core::ExactTextFromPath(backupFolder))});
  }
  return writer;
}

void RunRecordWriter::Write(const std::vector<std::string>& fields, When when) {
  if (broken_) return;
  std::string& lines = waiting_;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) lines += '\t';
    lines += fields[i];
  }
  lines += '\n';
  if (when == When::Now) WriteWaiting();
}

void RunRecordWriter::WriteWaiting() {
  if (broken_ || waiting_.empty()) return;
  // A line cut short by a failed write must not have another written after it.
  broken_ = true;
  try {
    file_.Append(waiting_);
  } catch (...) {
    brokenBy_ = std::current_exception();
    throw;
  }
  waiting_.clear();
  broken_ = false;
}

void RunRecordWriter::StepSkipped(RecordedStep step) {
  Write({"skipped", std::string(RecordedStepName(step))});
}

void RunRecordWriter::StepBegun(RecordedStep step, std::optional<std::string> digestBefore,
                                std::optional<std::string> digestAfter) {
  std::vector<std::string> fields{"begin", std::string(RecordedStepName(step))};
  if (digestBefore) fields.push_back(*digestBefore);
  if (digestBefore && digestAfter) fields.push_back(*digestAfter);
  Write(fields);
}

void RunRecordWriter::StepDone(RecordedStep step, const std::vector<AnsiString>& notices) {
  std::vector<std::string> fields{"done", std::string(RecordedStepName(step))};
  for (const AnsiString& notice : notices) fields.push_back(core::EscapedField(notice));
  Write(fields);
}

void RunRecordWriter::Walked(const std::vector<AnsiString>& entries) {
  std::vector<std::string> fields{"walked"};
  for (const AnsiString& entry : entries) fields.push_back(core::EscapedField(entry));
  Write(fields);
}

void RunRecordWriter::ScriptWriting(const fs::path& script, const std::string& digestBefore,
                                    const std::string& digestAfter, bool manualFix,
                                    const std::vector<AnsiString>& entries) {
  std::vector<std::string> fields{"writing", core::EscapedField(RecordedPathText(script)),
                                  digestBefore, digestAfter, manualFix ? "1" : "0"};
  for (const AnsiString& entry : entries) fields.push_back(core::EscapedField(entry));
  Write(fields, When::BeforeChanges);
}

void RunRecordWriter::ScriptDone(const fs::path& script, bool manualFix,
                                 const std::string& digestLeft,
                                 const std::vector<AnsiString>& entries) {
  std::vector<std::string> fields{"script", core::EscapedField(RecordedPathText(script)),
                                  manualFix ? "1" : "0", digestLeft};
  for (const AnsiString& entry : entries) fields.push_back(core::EscapedField(entry));
  Write(fields, When::BeforeChanges);
}

void RunRecordWriter::FileLeft(const fs::path& relative, const std::string& digest) {
  Write({"left", core::EscapedField(RecordedPathText(relative)), digest});
}

void RunRecordWriter::TriggerFileLeft(const std::string& digest) {
  Write({"trigger-file", digest});
}

void RunRecordWriter::PutOnDisk() {
  WriteWaiting();
  // A record that lost a line cannot stand for the changes after it, which must not be made.
  if (broken_) std::rethrow_exception(brokenBy_);
  try {
    file_.PutOnDisk();
  } catch (...) {
    broken_ = true;
    brokenBy_ = std::current_exception();
    throw;
  }
}

void RunRecordWriter::Ended(RecordedOutcome outcome, Utf8View failure) {
  switch (outcome) {
    case RecordedOutcome::Complete:
      Write({"outcome", "complete"});
      break;
    case RecordedOutcome::Interrupted:
      Write({"outcome", "interrupted"});
      break;
    case RecordedOutcome::Failed:
      Write({"outcome", "failed", core::EscapedField(failure)});
      break;
    case RecordedOutcome::Unfinished:
      break;
  }
}

}  // namespace larkspan::core
