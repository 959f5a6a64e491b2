/*
 * Holds the text format of the run record fixed from both sides: what RunRecordWriter puts on disk
 * is compared byte for byte with one constant, and the same constant is fed to ReadRunRecord.
 * Other tests start from text written straight to disk: records cut short, continued, malformed,
 * oversized or in the earlier formats 1 and 2. A change to the format means changing the header
 * constant, the text constant and the writing helper together. The last test reads no file and
 * checks the sentences shown to the user.
 */
#include "core/journal/RunRecord.h"

#include "core/run/EarlierRunMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "core/files/FileSystem.h"
#include "core/messages/MessageWording.h"
#include "support/TempDir.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The tabs inside two of the paths exercise the escaping, since a tab also separates fields. The
// empty last digest stands for a missing binding file and is written as `-`, so the field is not
// blank.
const RunRecordHeader kHeader{"1.2.3",
                              10000,
                              PluginKind::Esp,
                              "/p/e\tx.txt",
                              "/p/b.txt",
                              "2026-12-15 10:30:00",
                              "/srv/back\tup",
                              platform::FileIdentity{7, 42, 0},
                              "3f79bb7b435b05321651daefd374cdc681dc06faa65e374e38337b88ca046dea",
                              ""};

std::optional<RunRecordContents> ReadRecord(const fs::path& path) {
  return ReadRunRecord(core::RootedTree(path.parent_path(), core::NativeFileCalls()), path);
}

// A whole record as the README describes it, byte for byte.
const std::string kRecordText =
    "larkspan run record\t3\n"
    "version\t1.2.3\n"
    "offset\t10000\n"
    "layout\tesp\n"
    "plugins\t/p/e\\tx.txt\t/p/b.txt\n"
    "envir\t7\t42\t0\n"
    "plugin-digests\t3f79bb7b435b05321651daefd374cdc681dc06faa65e374e38337b88ca046dea\t-\n"
    "started\t2026-12-15 10:30:00\n"
    "backup\t/srv/back\\tup\n"
    "begin\ttriggers\t3e23e8160039594a33894f6564e1b1348bbd7a0088d42c4acb73eeaed59c009d\n"
    "left\tMarket_Def/QFunction-0.txt\t"
    "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb\n"
    "done\ttriggers\tnotice\\\\one\n"
    "begin\tscripts\n"
    "walked\t\t\xCC\xF8\xB9\xFD\xA3\xBA\\x01\\r\\n\n"
    "writing\tNpc_def/a.txt\tca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb\t"
    "559aead08264d5795d3909718cdd05abd49572e84fe55590eef31a88a08fdffd\t1\tentry\n"
    "script\tNpc_def/a.txt\t1\t559aead08264d5795d3909718cdd05abd49572e84fe55590eef31a88a08fdffd\t"
    "entry\tmore\n"
    "writing\tNpc_def/b.txt\te3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\t"
    "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb\t0\n"
    "outcome\tfailed\tcannot write file 'x'\n";

// Makes the calls whose lines are kRecordText, in the same order; Start writes the header lines
// from kHeader. A `writing` line has its two digests before the flag, but a `script` line has the
// flag before its digest.
void WriteTheRecord(const fs::path& path) {
  const core::RootedTree tree(path.parent_path(), core::NativeFileCalls());
  RunRecordWriter writer = RunRecordWriter::Start(tree, path, kHeader);
  writer.StepBegun(RecordedStep::Triggers, ContentsDigest("b"));
  writer.FileLeft("Market_Def/QFunction-0.txt", ContentsDigest("a"));
  writer.StepDone(RecordedStep::Triggers, {AnsiString("notice\\one")});
  writer.StepBegun(RecordedStep::Scripts);
  // An empty entry still takes a field, which gives the two tabs in a row. Control bytes are
  // escaped, so the line break inside the entry cannot end the record's line; the bytes above
  // ASCII are written raw.
  writer.Walked({AnsiString(""), AnsiString("\xCC\xF8\xB9\xFD\xA3\xBA\x01\r\n")});
  writer.ScriptWriting("Npc_def/a.txt", ContentsDigest("a"), ContentsDigest("A"), true,
                       {AnsiString("entry")});
  writer.ScriptDone("Npc_def/a.txt", true, ContentsDigest("A"),
                    {AnsiString("entry"), AnsiString("more")});
  // No ScriptDone follows, as when a run fails in the middle of a write; the reading test relies
  // on this script staying half finished. With no entries the line ends at the flag.
  writer.ScriptWriting("Npc_def/b.txt", ContentsDigest(""), ContentsDigest("a"), false, {});
  writer.Ended(RecordedOutcome::Failed, "cannot write file 'x'"_utf8);
}

TEST(RunRecord, IsWrittenOneEscapedLineAtATime) {
  TempDir folder;
  WriteTheRecord(folder / "run-record");
  EXPECT_EQ(ReadBytes(folder / "run-record"), kRecordText);
}

TEST(RunRecord, IsReadBackWithTheLatestLineOfEachScript) {
  TempDir folder;
  WriteBytes(folder / "run-record", kRecordText);
  std::optional<RunRecordContents> record = ReadRecord(folder / "run-record");
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->header.toolVersion, "1.2.3");
  EXPECT_EQ(record->header.idOffset, 10000);
  EXPECT_EQ(record->header.pluginKind, PluginKind::Esp);
  EXPECT_EQ(record->header.effectFile, fs::path("/p/e\tx.txt"));
  EXPECT_EQ(record->header.started, "2026-12-15 10:30:00");
  EXPECT_EQ(record->header.backupFolder, fs::path("/srv/back\tup"));
  EXPECT_EQ(record->header.envirIdentity, (platform::FileIdentity{7, 42, 0}));
  EXPECT_EQ(record->header.effectDigest,
            "3f79bb7b435b05321651daefd374cdc681dc06faa65e374e38337b88ca046dea");
  EXPECT_EQ(record->header.bindingDigest, "") << "the binding file was missing";
  EXPECT_FALSE(record->withoutWrittenDigests);
  EXPECT_EQ(record->outcome, RecordedOutcome::Failed);
  EXPECT_EQ(record->failure, Utf8String("cannot write file 'x'"));
  EXPECT_TRUE(record->steps[RecordedStep::Triggers].done);
  EXPECT_EQ(record->steps[RecordedStep::Triggers].notices,
            std::vector<AnsiString>{AnsiString("notice\\one")});
  EXPECT_FALSE(record->steps[RecordedStep::Scripts].done);
  EXPECT_EQ(record->filesLeft.at(ExactPathText("Market_Def/QFunction-0.txt")),
            "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb");
  // The record lies in the tree, as untrusted as the rest: no control byte of it reaches the log.
  EXPECT_EQ(*record->walkEntries,
            (std::vector<AnsiString>{AnsiString(""),
                                     AnsiString("\xCC\xF8\xB9\xFD\xA3\xBA\\x01\\x0D\\x0A")}));
  // The `script` line takes the place of the `writing` line before it: the entries are `entry` and
  // `more`, not `entry` twice, and the digest before the write is gone.
  const RecordedScript& a = record->scripts.at(ExactPathText("Npc_def/a.txt"));
  EXPECT_EQ(a.entries, (std::vector<AnsiString>{AnsiString("entry"), AnsiString("more")}));
  EXPECT_TRUE(a.manualFix);
  EXPECT_FALSE(a.digestBefore.has_value()) << "finished after it was written";
  EXPECT_EQ(a.digestLeft, "559aead08264d5795d3909718cdd05abd49572e84fe55590eef31a88a08fdffd");
  // With only a `writing` line both digests stay, so the file on disk can be compared with each to
  // tell whether the write happened.
  const RecordedScript& b = record->scripts.at(ExactPathText("Npc_def/b.txt"));
  EXPECT_EQ(b.digestBefore, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")
      << "its end was not recorded";
  EXPECT_EQ(b.digestLeft, "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb")
      << "what it was being given";
  EXPECT_TRUE(b.entries.empty());
  EXPECT_EQ(record->wholeBytes, kRecordText.size());
}

TEST(RunRecord, ALineCutShortIsLeftOutAndCutOffWhenTheRunGoesOn) {
  TempDir folder;
  const fs::path path = folder / "run-record";
  // Ends just after the `walked` line. The piece added next has no newline, which makes it a line
  // cut short.
  const std::string whole = kRecordText.substr(0, kRecordText.find("writing\tNpc_def/a"));
  WriteBytes(path, whole + "writing\tNpc_def/a.txt\tca97");
  std::optional<RunRecordContents> record = ReadRecord(path);
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(record->scripts.empty());
  EXPECT_EQ(record->outcome, RecordedOutcome::Unfinished);
  // This is the length up to the end of the last complete line, the point Continue cuts back to.
  EXPECT_EQ(record->wholeBytes, whole.size());

  const core::RootedTree tree(path.parent_path(), core::NativeFileCalls());
  // Without the cut the `resumed` line would be joined to `ca97`. The writer is a temporary, gone
  // at the end of this statement, before the file is read back.
  RunRecordWriter::Continue(tree, path, *record, "2026-12-16 09:00:00")
      .Ended(RecordedOutcome::Complete);
  EXPECT_EQ(ReadBytes(path), whole + "resumed\t2026-12-16 09:00:00\noutcome\tcomplete\n");
  EXPECT_EQ(ReadRecord(path)->outcome, RecordedOutcome::Complete);
}

TEST(RunRecord, AResumedLineMakesAnEndedRecordUnfinishedAgain) {
  TempDir folder;
  WriteBytes(folder / "run-record", kRecordText + "resumed\t2026-12-16 09:00:00\n");
  // The last of `outcome` and `resumed` decides: the text ends in a failed outcome, and the line
  // after it takes that back.
  EXPECT_EQ(ReadRecord(folder / "run-record")->outcome, RecordedOutcome::Unfinished);
}

TEST(RunRecord, NoRecordOrAHeaderCutShortIsNoEarlierRun) {
  TempDir folder;
  EXPECT_FALSE(ReadRecord(folder / "run-record").has_value());
  // The third text has a good first line but stops before the rest of the header, so it counts as
  // cut short and gives no record, without a throw.
  for (std::string cut : {"", "larkspan run rec", "larkspan run record\t2\nversion\t1.2.3\n"}) {
    WriteBytes(folder / "run-record", cut);
    EXPECT_FALSE(ReadRecord(folder / "run-record").has_value()) << cut;
  }
}

TEST(RunRecord, AFileThatIsNoRecordRaises) {
  TempDir folder;
  // Malformed values raise even where the header is incomplete too, unlike the cut texts above.
  // What is valid depends on the version in the first line: the `script` line here is refused
  // under 3, where a digest must follow the flag, though format 2 has none there. Version 4 is
  // refused by its number alone.
  for (std::string text :
       {"hello\n", "larkspan run record\t2\noffset\tmany\n",
        "larkspan run record\t2\nwriting\tx\tnot-a-digest\t0\n",
        "larkspan run record\t2\nwriting\tx\tAF63DC4C8601EC8C\t0\n",
        // A digest in upper case is none that the run writes: it would never match.
        "larkspan run record\t2\nwriting\tx\t"
        "CA978112CA1BBDCAFAC231B39A23DC4DA786EFF8147C4E72B9807785AFEE48BB\t0\n",
        "larkspan run record\t2\nbegin\ttriggers\tAF63DC4C8601EC8C\n",
        "larkspan run record\t3\nwriting\tx\t"
        "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb\tnot-a-digest\t0\n",
        "larkspan run record\t3\nscript\tx\t0\tentry\n",
        "larkspan run record\t3\nenvir\t7\tforty-two\t0\n",
        "larkspan run record\t3\nbegin\ttriggers\t"
        "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb\tnot-a-digest\n",
        "larkspan run record\t3\nplugin-digests\tAF63DC4C8601EC8C\t-\n",
        "larkspan run record\t4\n"}) {
    WriteBytes(folder / "run-record", text);
    EXPECT_THROW(ReadRecord(folder / "run-record"), core::FileError) << text;
  }
}

// A record far larger than any run writes is refused as damaged before it is read, also where
// it is kept in a backup; one of the largest size is read.
TEST(RunRecord, ARecordTooLargeForAnyRunIsRefusedUnread) {
  TempDir folder;
  const fs::path path = folder / "run-record";
  const core::RootedTree tree(folder.path(), core::NativeFileCalls());
  const std::string start = "larkspan run record\t3\nstarted\tnow\n";
  for (std::uint64_t size : {kMaxRecordBytes, kMaxRecordBytes + 1}) {
    SCOPED_TRACE(size);
    WriteBytes(path, start);
    fs::resize_file(path, size);  // sparse: no disk taken
    if (size == kMaxRecordBytes) {
      // Only the raw bytes are read at the limit; the zeros that resize_file appends are no record
      // lines to parse.
      EXPECT_EQ(ReadRecordBytes(tree, path).size(), size);
      continue;
    }
    // The refusal must hold for the parsing read and the raw one, with the same reason.
    for (const auto& read : std::initializer_list<std::function<void()>>{
             [&] { ReadRecord(path); }, [&] { ReadRecordBytes(tree, path); }}) {
      try {
        read();
        ADD_FAILURE() << "read";
      } catch (const core::FileError& error) {
        EXPECT_EQ(error.path(), path);
        EXPECT_TRUE(error.Because(MessageId::NotARunRecord));
      }
    }
  }
}

// A record of the version that kept 64-bit hashes is read, but none of its hashes is taken for
// a digest: what it was writing when it ended cannot be told.
TEST(RunRecord, ARecordOfTheHashVersionIsReadWithoutItsHashes) {
  TempDir folder;
  // Hashes of this length are refused under format 2, as an earlier test shows, but under format 1
  // they are accepted and dropped.
  WriteBytes(folder / "run-record",
             "larkspan run record\t1\nversion\t0.1.0\noffset\t10000\nlayout\tother\n"
             "plugins\ta\tb\nstarted\t2026-12-01 08:00:00\n"
             "begin\ttriggers\tC182523F0BDABD40\nwriting\tNpc_def/a.txt\tAF63DC4C8601EC8C\t0\n");
  std::optional<RunRecordContents> record = ReadRecord(folder / "run-record");
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(record->olderFormat);
  EXPECT_TRUE(record->withoutWrittenDigests);
  EXPECT_FALSE(record->steps[RecordedStep::Triggers].digestBefore.has_value());
  EXPECT_FALSE(record->scripts.at(ExactPathText("Npc_def/a.txt")).digestBefore.has_value());
}

// A record of the version before digests of what was written: its scripts are read, and it
// says that it cannot prove them.
TEST(RunRecord, ARecordWithoutDigestsOfWhatWasWrittenSaysSo) {
  TempDir folder;
  // In format 2 a `writing` line carries one digest, of the bytes before, and a `script` line
  // none, so the fields after it sit one place earlier than in format 3.
  WriteBytes(folder / "run-record",
             "larkspan run record\t2\nversion\t0.2.0\noffset\t10000\nlayout\tother\n"
             "plugins\ta\tb\nstarted\t2026-12-01 08:00:00\n"
             "writing\tNpc_def/a.txt\t"
             "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb\t0\tentry\n"
             "script\tNpc_def/b.txt\t1\tentry\n");
  std::optional<RunRecordContents> record = ReadRecord(folder / "run-record");
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(record->withoutWrittenDigests);
  EXPECT_FALSE(record->olderFormat);
  EXPECT_FALSE(record->header.envirIdentity.has_value());
  const RecordedScript& a = record->scripts.at(ExactPathText("Npc_def/a.txt"));
  EXPECT_EQ(a.digestBefore, "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb");
  EXPECT_EQ(a.entries, std::vector<AnsiString>{AnsiString("entry")});
  EXPECT_FALSE(record->scripts.at(ExactPathText("Npc_def/b.txt")).digestLeft.has_value());
}

// A planted record must not reach a terminal or a window with escape sequences of its own.
TEST(RunRecord, ItsFieldsAreShownWithTheirControlCharactersEscaped) {
  // Filled in directly, not read from disk, so the reader's own escaping plays no part: the
  // functions that build the sentences must do it.
  RunRecordContents record;
  record.header.started = "\x1b[2J2026-12-15";
  record.failure = Utf8String("\x1b]0;owned\x07");
  record.outcome = RecordedOutcome::Failed;
  const Utf8String texts[] = {
      ConvertedAlreadyQuestion(record),
      UnfinishedRunQuestion(record),
      Worded(ConvertedAlreadyReason(record), MessageLanguage::English),
      Worded(UnfinishedRunReason(record), MessageLanguage::Chinese),
  };
  // Looking for the date as well shows that the field is escaped, not dropped.
  for (const Utf8String& text : texts) {
    EXPECT_EQ(text.bytes().find_first_of("\x1b\x07"), std::string::npos) << text.bytes();
    EXPECT_NE(text.bytes().find("2026-12-15"), std::string::npos) << text.bytes();
  }
}

}  // namespace
}  // namespace larkspan::core
