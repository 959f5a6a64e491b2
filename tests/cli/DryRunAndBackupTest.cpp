// larkspan-cli's preview, diff, backup and restore, run as a user runs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/encoding/AnsiCodePage.h"
#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"
#include "core/files/ProcessLock.h"
#include "core/journal/RunRecord.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using larkspan::testing::DescribeTree;
using larkspan::testing::FilesBelow;
using larkspan::testing::FileTree;
using larkspan::testing::ProgramResult;
using larkspan::testing::ReadBytes;
using larkspan::testing::TempDir;
using larkspan::testing::WriteBytes;
using Arguments = std::vector<std::string>;

// Starts the built program on a private copy of the example tree and judges it by exit status,
// output and the files left on disk. The constructor makes the copy afresh for each test, Run adds
// the options that most conversions share, and restores call RunProgram directly because they take
// no plug-in files. ParsePatch and Apply replay a printed diff in memory, so that it can be
// compared with what a real run writes. Runs change the tree in place, so a test takes its
// snapshot before the run it wants to compare with.
class DryRunAndBackupTest : public ::testing::Test {
 protected:
  // The member work is already constructed when this body runs, so its folder exists for the copy.
  // Without the recursive option the sub-folders of the examples would be left out.
  DryRunAndBackupTest() {
    fs::copy(LARKSPAN_EXAMPLES_DIR, work / "examples", fs::copy_options::recursive);
  }

  // The paths are relative to work.path(), which is handed to RunProgram along with them. The
  // test's own arguments come after the shared ones, and the empty last argument means that nobody
  // answers a question the program asks.
  ProgramResult Run(Arguments arguments) {
    Arguments all = {"--envir",    "examples/Envir",
                     "--effects",  "examples/Plugin/特效ID文件.txt",
                     "--bindings", "examples/Plugin/绑定特效文件.txt",
                     "--esp"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return larkspan::testing::RunProgram(
        LARKSPAN_CLI_PATH, larkspan::testing::WithoutDefaultBackup(all), work.path(), "");
  }

  fs::path Envir() const { return work / "examples" / "Envir"; }

  TempDir work;
};

// Standard output's text with "\n" for the CR LF that Windows writes.
std::string Unix(const std::string& text) {
  std::string unix;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops a CR only when an LF follows, so "a\r\nb\rc" becomes "a\nb\rc". The bound is tested
    // first, which lets a CR as the last byte stay.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    unix += text[i];
  }
  return unix;
}

// Goes through Unix first, so that no line ends in a CR on Windows and the expected texts can be
// the same on each platform. Empty text gives no lines.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(Unix(text));
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST_F(DryRunAndBackupTest, DryRunListsEachFileThatWouldChangeAndChangesNothing) {
  const std::string before = DescribeTree(Envir());
  ProgramResult result = Run({"--dry-run"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(DescribeTree(Envir()), before);
  std::vector<std::string> lines = LinesOf(result.out);
  // Cuts off the summary that follows the eight file lines. With fewer lines printed, resize pads
  // with empty strings, so the comparison below fails instead of reading past the end.
  lines.resize(8);
  const char separator = static_cast<char>(fs::path::preferred_separator);
  // Expected names are written with '/', while the program prints the platform's separator. The
  // path is taken by value so that the swap can be done in place.
  auto named = [&](std::string path) {
    for (char& c : path)
      if (c == '/') c = separator;
    return path;
  };
  // Comparing whole vectors checks the order as well as the content: the trigger file
  // QFunction-0.txt comes last. The two numbers are the lines taken out and put in, so "-4 +2"
  // leaves EffectImageList.txt two lines shorter.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "create   DropEffectList.txt  -0 +5",
                       "create   DropItemEffectList.txt  -0 +4",
                       "replace  " + named("Market_Def/杂货店-3.txt") + "  -1 +1",
                       "replace  " + named("Npc_def/Mission.TXT") + "  -1 +1",
                       "replace  " + named("Npc_def/比奇城/老兵.txt") + "  -3 +3",
                       "replace  " + named("QuestDiary/数据文件/新手任务.txt") + "  -1 +1",
                       "replace  EffectImageList.txt  -4 +2",
                       "replace  " + named("Market_Def/QFunction-0.txt") + "  -6 +6",
                   }));
  EXPECT_NE(result.out.find("8 files would change; nothing was written to the Envir directory"),
            std::string::npos);
  EXPECT_EQ(result.err.find("转换前请确认是否备份好脚本？"), std::string::npos)
      << "a preview asks no question";
}

TEST_F(DryRunAndBackupTest, ChangedFilesAreInTheJsonSummaryOfAPreviewAndOfARealRun) {
  // The preview has to come before the real run, which converts the tree in place. Both reports
  // are comparable only if they start from the same files.
  ProgramResult preview = Run({"--dry-run", "--json"});
  ASSERT_EQ(preview.exitStatus, 0) << preview.err;
  auto previewReport = nlohmann::json::parse(preview.out);
  EXPECT_EQ(previewReport["dryRun"], true);
  ProgramResult real = Run({"--yes", "--json"});
  ASSERT_EQ(real.exitStatus, 0) << real.err;
  auto realReport = nlohmann::json::parse(real.out);
  EXPECT_EQ(realReport["dryRun"], false);
  EXPECT_EQ(realReport["changedFiles"].size(), 8u);
  EXPECT_EQ(previewReport["changedFiles"], realReport["changedFiles"]);
  EXPECT_EQ(previewReport["manualFix"], realReport["manualFix"]);
  // An entry is a full path in UTF-8 with the platform's separators, although --envir was given
  // relative to the work folder.
  EXPECT_EQ(
      realReport["changedFiles"][0],
      larkspan::core::Utf8FromPath((Envir() / "DropEffectList.txt").make_preferred()).bytes());
}

// With an offset of 0 a script may convert to the bytes it holds: a real run, whose report
// carries no contents, lists no more changed files than its preview.
TEST_F(DryRunAndBackupTest, AScriptThatConvertsToItsOwnBytesIsNoChangedFile) {
  const fs::path same = Envir() / "Npc_def" / "same.txt";
  // The number 1 plus an offset of 0 is 1 again, so the converted line equals the original.
  // Without --offset the number would move, as the test with Mission.TXT shows with 10030 and then
  // 20030.
  WriteBytes(same, "<ItemShow:1:a>\r\n");
  ProgramResult preview = Run({"--dry-run", "--json", "--offset", "0"});
  ASSERT_EQ(preview.exitStatus, 0) << preview.err;
  ProgramResult real = Run({"--yes", "--json", "--offset", "0"});
  ASSERT_EQ(real.exitStatus, 0) << real.err;
  const auto previewReport = nlohmann::json::parse(preview.out);
  const auto realReport = nlohmann::json::parse(real.out);
  EXPECT_EQ(previewReport["changedFiles"], realReport["changedFiles"]);
  // Equal lists alone would not do, for both reports could name the file wrongly.
  for (const auto& changed : realReport["changedFiles"]) {
    EXPECT_NE(changed, larkspan::core::Utf8FromPath(fs::path(same).make_preferred()).bytes());
  }
}

// A file's bytes split into lines as a patch holds them: at each LF, which each line keeps.
std::vector<std::string> PatchLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\n') {
      lines.push_back(bytes.substr(start, at + 1 - start));
      start = at + 1;
    }
  }
  // Bytes after the last LF make a line without one: "a\nb" gives "a\n" and "b". Bytes that end in
  // LF add no empty line, and empty input gives no lines. A lone CR does not split.
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// One file's share of a diff. The name has '/' separators and no "b/" prefix, and it stays empty
// unless a plain "+++ b/" line was read for it.
struct FilePatch {
  std::string name;
  bool created = false;
  std::vector<std::string> lines;  // the hunks' lines, with their marks
};

// Each "--- " line begins a new patch and the lines after it go to the patch begun last, so the
// text has to open with such a line.
std::vector<FilePatch> ParsePatch(const std::string& text) {
  std::vector<FilePatch> patches;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // Keeps the LF on the line, as PatchLines does, so that Apply can compare whole lines. When no
    // LF is left, the count is npos and substr takes the rest.
    std::string line = text.substr(start, end == std::string::npos ? end : end + 1 - start);
    start = end == std::string::npos ? text.size() : end + 1;
    if (line.starts_with("--- ")) {
      patches.push_back({});
      // A diff names /dev/null as the old side of a file that did not exist. The literal includes
      // the LF because the line still has it.
      patches.back().created = line == "--- /dev/null\n";
    } else if (line.starts_with("+++ b/")) {
      // Six characters go for "+++ b/" and one for the closing LF: "+++ b/a.txt\n" has 12
      // characters, and 12 - 7 leaves the 5 of "a.txt".
      patches.back().name = line.substr(6, line.size() - 7);
    } else {
      patches.back().lines.push_back(line);
    }
  }
  return patches;
}

// Applies the hunks to `original`, checking that every kept and removed line stands at the
// line number its hunk gives; the numbers of the removed lines go to `removedAt`.
std::vector<std::string> Apply(const FilePatch& patch, const std::vector<std::string>& original,
                               std::set<std::size_t>& removedAt) {
  std::vector<std::string> result;
  std::size_t next = 0;  // the next original line not yet copied
  // Zero-based index of the original line that the next kept or removed patch line must match.
  std::size_t oldLine = 0;
  for (const std::string& line : patch.lines) {
    if (line.starts_with("@@ -")) {
      // stoul stops at the first character that is no digit, so "@@ -12,3 +12,4 @@" gives 12 here
      // and 3 after the first comma. The old count has to be written out for this to work.
      std::size_t oldStart = std::stoul(line.substr(4));
      std::size_t comma = line.find(',');
      std::size_t oldCount = std::stoul(line.substr(comma + 1));
      // Hunks count lines from 1, so a start of 12 is index 11. With an old count of 0 the number
      // names the line after which text is inserted: "@@ -3,0 +4,2 @@" first copies three lines.
      // It also keeps the "-0,0" of a new file from wrapping below zero.
      oldLine = oldCount == 0 ? oldStart : oldStart - 1;
      // Hunks must come in ascending order without overlapping. A larger next would mean that this
      // hunk reaches back to lines already used.
      EXPECT_LE(next, oldLine) << line;
      while (next < oldLine) result.push_back(original.at(next++));
      continue;
    }
    char mark = line[0];
    std::string content = line.substr(1);
    // An added line has no counterpart in the original, so neither oldLine nor next moves.
    if (mark == '+') {
      result.push_back(content);
      continue;
    }
    EXPECT_LT(oldLine, original.size()) << patch.name << ": " << line;
    // EXPECT_LT records a failure but does not leave the function, so this return is what prevents
    // a read past the end. The ASSERT macros cannot be used in a function that returns a value.
    if (oldLine >= original.size()) return result;
    EXPECT_EQ(content, original[oldLine]) << patch.name << " line " << oldLine + 1;
    if (mark == ' ') result.push_back(content);
    if (mark == '-') removedAt.insert(oldLine);
    // A kept and a removed line both use up one original line. For a, b, c and the hunk "@@ -2,1
    // +2,1 @@" with -b and +x, a is copied first, b is noted at index 1 and skipped, x is added,
    // and c is copied after the loop: a, x, c.
    next = ++oldLine;
  }
  while (next < original.size()) result.push_back(original[next++]);
  return result;
}

TEST_F(DryRunAndBackupTest, TheDiffHoldsExactlyTheLinesThatChangeAtTheirLineNumbers) {
  // Read before any run, because the patches are applied to these bytes after the real run has
  // replaced the files.
  const FileTree originals = FilesBelow(Envir());
  ProgramResult preview = Run({"--dry-run", "--diff"});
  ASSERT_EQ(preview.exitStatus, 0) << preview.err;
  EXPECT_EQ(preview.out.find("\x1b["), std::string::npos) << "no colour off a terminal";
  // Converts the same tree for real. Its files are the result that each patch of the preview must
  // reproduce.
  ASSERT_EQ(Run({"--yes"}).exitStatus, 0);

  std::vector<FilePatch> patches = ParsePatch(preview.out);
  std::set<std::string> names;
  for (const FilePatch& patch : patches) {
    if (patch.name.empty()) continue;
    names.insert(patch.name);
    // The patch holds names in UTF-8. Building the path from a u8string says so, whereas a plain
    // string would be read in the system's code page on Windows and the Chinese names would not be
    // found.
    fs::path relative = fs::path(std::u8string(patch.name.begin(), patch.name.end()));
    relative.make_preferred();
    // A created file has no original to look up, so its patch is applied to no lines at all.
    std::vector<std::string> before =
        patch.created ? std::vector<std::string>{} : PatchLines(originals.at(relative));
    std::vector<std::string> after = PatchLines(ReadBytes(Envir() / relative));
    std::set<std::size_t> removedAt;
    EXPECT_EQ(Apply(patch, before, removedAt), after) << patch.name;
    // Lines can be paired by index only when their number is unchanged, since one inserted line
    // would shift all that follow. The check catches a diff that removes a line and adds it back
    // unchanged, which Apply alone would accept.
    if (before.size() == after.size()) {
      std::set<std::size_t> changedAt;
      for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) changedAt.insert(i);
      EXPECT_EQ(removedAt, changedAt) << patch.name;
    }
  }
  // The same eight files that the plain preview lists. A missing patch would go unnoticed in the
  // loop, which visits only the patches that are there.
  EXPECT_EQ(names.size(), 8u);
  EXPECT_EQ(names.count("Market_Def/QFunction-0.txt"), 1u);
}

// The preview's patch, applied by git (and by patch, where it is installed) to a copy of the
// tree, gives the converted tree byte for byte: every encoding, every kind of line break, names
// with a space, and names that are no UTF-8 (once shown decoded, so that the patch named a file
// that does not exist, and a GBK name and the UTF-8 name it decodes to came out as one).
TEST_F(DryRunAndBackupTest, GitApplyTurnsACopyOfTheTreeIntoTheConvertedTree) {
  if (std::system("git --version > " LARKSPAN_NULL_DEVICE " 2>&1") != 0) {
    GTEST_SKIP() << "no git to check the diff with";
  }
  // The label is printed when a check fails, and the text "unchanged" is also compared further
  // down, so that row must keep its label.
  struct Script {
    const char* what;
    fs::path relative;
    std::string bytes;
  };
  const Script scripts[] = {
      {"the trigger file, CR LF", "Market_Def/QFunction-0.txt",
       "[@DropItem1]\r\n[@PickUpItem2]\r\n"},
      {"LF", "Npc_def/a.txt", "[@main]\n<ItemShow:7:gem>\nlast\n"},
      {"no break at the end", "Npc_def/b.txt", "x\r\nSOCKETABLEITEM 1 2 3 4 5 6 7 8 9"},
      {"UTF-8 with its mark", "Npc_def/utf8.txt",
       "\xEF\xBB\xBF[@main]\r\n<ItemShow:8:\xE5\xAE\x9D>\r\n"},
      {"GBK", "Npc_def/gbk.txt",
       "[@main]\r\n<ItemShow:9:\xB1\xA6\xCA\xAF>\r\n\xC0\xEB\xBF\xAA\r\n"},
      {"CR alone", "Npc_def/cr.txt", "[@main]\r<ItemShow:10:a>\rone\rtwo\rthree\rfour\r"},
      {"every break mixed", "Npc_def/mixed.txt",
       "a\r\n<ItemShow:11:a>\nb\rc\n\rd\r\r\ne\n1\n2\n3\n4\n5\nSOCKETABLEITEM 1 2 3 4 5 6 7 8 "
       "12\r"},
      {"UTF-16", "QuestDiary/utf16.txt",
       std::string("\xFF\xFE<\0I\0t\0e\0m\0S\0h\0o\0w\0:\0"
                   "1\0003\0:\0a\0>\0\r\0\n\0",
                   34)},
      {"unchanged", "QuestDiary/same.txt", "nothing\n"},
      {"a name with a space", "Npc_def/a b.txt", "<ItemShow:17:a>\n"},
#ifndef _WIN32
      // 甲 in GBK, and the UTF-8 name it decodes to: two files.
      {"a GBK name", fs::path("Npc_def") / "\xBC\xD7.txt", "<ItemShow:14:a>\n"},
      {"the UTF-8 name it decodes to", fs::path("Npc_def") / "\xE7\x94\xB2.txt",
       "<ItemShow:15:a>\n"},
      {"a GBK folder", fs::path("QuestDiary") / "\xCA\xFD" / "x.txt", "<ItemShow:16:a>\r\n"},
#endif
  };
  fs::path envir = work / "tree";
  for (const Script& script : scripts) WriteBytes(envir / script.relative, script.bytes);
  // Both copies are made before the conversion, since a patch fits only the original bytes. There
  // are two because git and patch each change the copy they work on.
  fs::copy(envir, work / "applied", fs::copy_options::recursive);
  fs::copy(envir, work / "patched", fs::copy_options::recursive);
  ProgramResult preview = larkspan::testing::RunProgram(
      LARKSPAN_CLI_PATH, {"--envir", "tree", "--dry-run", "--diff"}, work.path(), "");
  ASSERT_EQ(preview.exitStatus, 0) << preview.err;
  // The output is stored as it came, without passing through Unix: a CR before an LF inside a hunk
  // is part of the file's content, and the patch would no longer match without it.
  WriteBytes(work / "changes.patch", preview.out);
  ASSERT_EQ(larkspan::testing::RunProgram(
                LARKSPAN_CLI_PATH, {"--envir", "tree", "--yes", "--no-backup"}, work.path(), "")
                .exitStatus,
            0);
  // The real run's tree is the expected result for both tools.
  const FileTree converted = FilesBelow(envir);
  for (const Script& script : scripts) {
    const std::string was = script.bytes;
    // Makes sure that each row but one really is converted. A script that the program left alone
    // would prove nothing about the patch.
    const bool changes = converted.at(fs::path(script.relative).make_preferred()) != was;
    EXPECT_EQ(changes, std::string_view(script.what) != "unchanged") << script.what;
  }
#ifndef _WIN32
  // The name's bytes BC D7 are no valid UTF-8 and appear as octal 274 and 327 inside quotes. The
  // name that is valid UTF-8, checked next, stays as it is, which keeps the two files apart.
  EXPECT_NE(preview.out.find("\n+++ \"b/Npc_def/\\274\\327.txt\"\n"), std::string::npos)
      << "a GBK name in octal, as git quotes it";
  EXPECT_NE(preview.out.find("\n+++ b/Npc_def/\xE7\x94\xB2.txt\n"), std::string::npos);
  EXPECT_NE(preview.out.find("\n+++ \"b/QuestDiary/\\312\\375/x.txt\"\n"), std::string::npos);
#endif
  // The command changes folder first because the names in the patch are relative to the tree's
  // root. The quotes allow for a temporary path with spaces. Git counts the CR of a CR LF break as
  // trailing whitespace, hence nowarn.
  const std::string apply =
      "cd \"" + (work / "applied").string() + "\" && git apply --whitespace=nowarn ";
  const std::string patch = "\"" + (work / "changes.patch").string() + "\"";
  // Tries the patch without writing, so that a patch that does not fit is reported, with its text,
  // before the copy is touched.
  ASSERT_EQ(std::system((apply + "--check " + patch).c_str()), 0) << preview.out;
  ASSERT_EQ(std::system((apply + patch).c_str()), 0);
  EXPECT_EQ(FilesBelow(work / "applied"), converted);
  if (std::system("patch --version > " LARKSPAN_NULL_DEVICE " 2>&1") == 0) {
    // -p1 strips the leading "a/" or "b/" from names, -t and -N keep patch from stopping to ask,
    // and "-r -" leaves no reject files behind that would show up in the tree comparison.
    const std::string patchTool =
        "cd \"" + (work / "patched").string() + "\" && patch -p1 -s -t -N -r - < " + patch;
    ASSERT_EQ(std::system(patchTool.c_str()), 0) << preview.out;
    EXPECT_EQ(FilesBelow(work / "patched"), converted) << "the same patch by patch -p1";
  }
}

TEST_F(DryRunAndBackupTest, BackupThenRestoreGivesTheTreeBack) {
  const FileTree before = FilesBelow(Envir());
  ProgramResult run = Run({"--yes", "--backup", "backup"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("Backup: " + larkspan::core::Utf8FromPath(work / "backup").bytes()),
            std::string::npos)
      << run.out;
  // Without this check a run that converted nothing would let the restore below pass for free.
  ASSERT_NE(FilesBelow(Envir()), before);

  ProgramResult restore = larkspan::testing::RunProgram(
      LARKSPAN_CLI_PATH, {"--restore", "backup", "--envir", "examples/Envir"}, work.path(), "");
  ASSERT_EQ(restore.exitStatus, 0) << restore.err;
  std::vector<std::string> lines = LinesOf(restore.out);
  ASSERT_FALSE(lines.empty());
  // The eight changed files split into six that existed and get their old bytes back, and two that
  // the run created and the restore deletes. The folder is shown as it was typed.
  EXPECT_EQ(lines.back(), "6 restored, 2 removed, from backup");
  EXPECT_NE(Unix(restore.out).find("removed   DropEffectList.txt\n"), std::string::npos);
  EXPECT_NE(Unix(restore.out).find("restored  EffectImageList.txt\n"), std::string::npos);
  EXPECT_EQ(FilesBelow(Envir()), before);
}

// Without --backup or --no-backup a run keeps its originals beside the Envir directory, the
// record names that folder, and --restore alone gives the tree back byte for byte. A preview
// and --no-backup keep none.
TEST_F(DryRunAndBackupTest, ARunWithoutOptionsKeepsABackupBesideTheEnvirDirectoryForRestore) {
  const std::string before = DescribeTree(Envir());
  // Collects names as UTF-8 so that the Chinese part of the backup folder's name does not depend
  // on the system's code page.
  auto namesBeside = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work / "examples"))
      names.insert(larkspan::core::Utf8FromPath(entry.path().filename()).bytes());
    return names;
  };
  const std::set<std::string> alone = {"Envir", "Plugin"};
  const Arguments plugin = {"--effects", "examples/Plugin/特效ID文件.txt", "--bindings",
                            "examples/Plugin/绑定特效文件.txt", "--esp"};
  // Run is not used here, because it passes its arguments through WithoutDefaultBackup and this
  // test is about the default.
  auto runWith = [&](Arguments more) {
    Arguments all = {"--envir", "examples/Envir"};
    all.insert(all.end(), plugin.begin(), plugin.end());
    all.insert(all.end(), more.begin(), more.end());
    return larkspan::testing::RunProgram(LARKSPAN_CLI_PATH, all, work.path(), "");
  };
  ASSERT_EQ(runWith({"--dry-run"}).exitStatus, 0);
  EXPECT_EQ(namesBeside(), alone) << "a preview keeps no backup";

  ProgramResult result = runWith({"--yes", "--json"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::string backup = nlohmann::json::parse(result.out)["backup"].get<std::string>();
  const std::string beside = larkspan::core::Utf8FromPath(work / "examples").bytes() +
                             char(fs::path::preferred_separator) + "Envir-备份-";
  ASSERT_TRUE(backup.starts_with(beside)) << backup;
  // What follows the prefix must be exactly 14 digits, since regex_match covers the whole rest of
  // the name.
  EXPECT_TRUE(std::regex_match(backup.substr(beside.size()), std::regex("[0-9]{14}"))) << backup;
  EXPECT_EQ(namesBeside().size(), 3u);
  const std::optional<larkspan::core::RunRecordContents> record = larkspan::core::ReadRunRecord(
      larkspan::core::RootedTree(Envir(), larkspan::core::NativeFileCalls()),
      Envir() / ".larkspan" / "run-record");
  // Stops the test before the record is dereferenced.
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(larkspan::core::Utf8FromPath(record->header.backupFolder).bytes(), backup)
      << "the record names the backup";
  ASSERT_NE(DescribeTree(Envir()), before);

  // Another option follows --restore directly, so it has no folder of its own and the backup must
  // come from the record.
  result = larkspan::testing::RunProgram(
      LARKSPAN_CLI_PATH, {"--restore", "--envir", "examples/Envir"}, work.path(), "");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(DescribeTree(Envir()), before);
  EXPECT_FALSE(fs::exists(Envir() / ".larkspan" / "run-record"));

  ASSERT_EQ(runWith({"--yes", "--no-backup"}).exitStatus, 0);
  // The three names are Envir, Plugin and the backup of the first run, which the restore left in
  // place. A fourth would be a new backup.
  EXPECT_EQ(namesBeside().size(), 3u) << "--no-backup keeps none";
}

TEST_F(DryRunAndBackupTest, ARestoreOverAnEditedTreeIsRefusedUntilForced) {
  const FileTree before = FilesBelow(Envir());
  ASSERT_EQ(Run({"--yes", "--backup", "backup"}).exitStatus, 0);
  // Edits a file that the run itself had changed, so that restoring it would throw the edit away.
  WriteBytes(Envir() / "EffectImageList.txt", "edited after the run\r\n");
  // Taken after the edit, to show that the refused restore wrote nothing at all, not even the
  // files that nobody had edited.
  const std::string edited = DescribeTree(Envir());
  Arguments restore = {"--restore", "backup", "--envir", "examples/Envir", "--json"};
  ProgramResult refused =
      larkspan::testing::RunProgram(LARKSPAN_CLI_PATH, restore, work.path(), "");
  EXPECT_EQ(refused.exitStatus, 9) << refused.err;
  EXPECT_NE(refused.err.find("EffectImageList.txt"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  auto report = nlohmann::json::parse(refused.out);
  EXPECT_EQ(report["result"], "refused");
  // Names only the edited file, relative to the Envir directory, unlike the full paths in
  // changedFiles.
  EXPECT_EQ(report["changedAfterRun"], nlohmann::json::array({"EffectImageList.txt"}));
  EXPECT_EQ(DescribeTree(Envir()), edited);

  restore.push_back("--force");
  ProgramResult forced = larkspan::testing::RunProgram(LARKSPAN_CLI_PATH, restore, work.path(), "");
  EXPECT_EQ(forced.exitStatus, 0) << forced.err;
  EXPECT_EQ(FilesBelow(Envir()), before);
}

TEST_F(DryRunAndBackupTest, ARestoreWhileARunHoldsTheLockOrOfNoEnvirDirectoryHasTheRunsStatus) {
  ASSERT_EQ(Run({"--yes", "--backup", "backup"}).exitStatus, 0);
  const std::string afterRun = DescribeTree(Envir());
  std::string heldBy;
  // The test takes the lock in its own process and holds it as long as the optional has a value.
  // The restore is then turned away even with --force, which covers edited files but not a run in
  // progress.
  std::optional<larkspan::core::ProcessLock> run = larkspan::core::ProcessLock::TryTake(
      Envir() / ".larkspan" / "lock", "process 1 (larkspan-cli)", heldBy);
  ASSERT_TRUE(run) << heldBy;
  ProgramResult locked = larkspan::testing::RunProgram(
      LARKSPAN_CLI_PATH, {"--restore", "backup", "--envir", "examples/Envir", "--force"},
      work.path(), "");
  EXPECT_EQ(locked.exitStatus, 8) << locked.err;
  EXPECT_NE(locked.err.find("a run is converting it"), std::string::npos) << locked.err;
  EXPECT_EQ(DescribeTree(Envir()), afterRun);
  // Releases the lock, so that the next restore can fail only for its missing directory.
  run.reset();

  ProgramResult missing = larkspan::testing::RunProgram(
      LARKSPAN_CLI_PATH, {"--restore", "backup", "--envir", "no-such-folder"}, work.path(), "");
  EXPECT_EQ(missing.exitStatus, 3) << missing.err;
  EXPECT_NE(missing.err.find("no-such-folder"), std::string::npos) << missing.err;
}

TEST_F(DryRunAndBackupTest, ARestoreWithoutAFolderTakesTheBackupOfTheRecordAndClearsTheRecord) {
  // --restore stands last, so no value follows it. The same arguments are used before and after a
  // run: first there is no record to name a backup, then there is one.
  const Arguments restore = {"--envir", "examples/Envir", "--restore"};
  ProgramResult none = larkspan::testing::RunProgram(LARKSPAN_CLI_PATH, restore, work.path(), "");
  EXPECT_EQ(none.exitStatus, 1);
  EXPECT_NE(none.err.find("names no backup"), std::string::npos) << none.err;

  const FileTree before = FilesBelow(Envir());
  ASSERT_EQ(Run({"--yes", "--backup", "backup"}).exitStatus, 0);
  ProgramResult restored =
      larkspan::testing::RunProgram(LARKSPAN_CLI_PATH, restore, work.path(), "");
  ASSERT_EQ(restored.exitStatus, 0) << restored.err;
  // The folder comes from the record, so the summary shows its full path, where a folder given on
  // the command line is shown as typed.
  EXPECT_EQ(LinesOf(restored.out).back(),
            "6 restored, 2 removed, from " + larkspan::core::Utf8FromPath(work / "backup").bytes());
  EXPECT_EQ(FilesBelow(Envir()), before);
  EXPECT_FALSE(fs::exists(Envir() / ".larkspan")) << "the record went with the run";
  // The tree is as before the run, so converting it is no second conversion.
  EXPECT_EQ(Run({"--yes"}).exitStatus, 0);
}

// A restore undoes one run, its record too: after converting again and restoring that run,
// the tree holds the first conversion and its record, so a plain run is refused as before.
TEST_F(DryRunAndBackupTest, ARestoreOfARunConvertingAgainPutsBackTheRecordOfTheRunBefore) {
  const fs::path record = Envir() / ".larkspan" / "run-record";
  const fs::path mission = Envir() / "Npc_def" / "Mission.TXT";
  auto restore = [&](const char* backup) {
    return larkspan::testing::RunProgram(
        LARKSPAN_CLI_PATH, {"--restore", backup, "--envir", "examples/Envir"}, work.path(), "");
  };
  // Leaves the lock file out of the comparison, as it is no part of the converted content. Erasing
  // a name that is not there does nothing.
  auto withoutLock = [](FileTree tree) {
    tree.erase(".larkspan/lock");
    return tree;
  };
  const FileTree original = FilesBelow(Envir());
  ASSERT_EQ(Run({"--yes", "--backup", "bk1"}).exitStatus, 0);
  const std::string firstRecord = ReadBytes(record);
  const FileTree once = withoutLock(FilesBelow(Envir()));
  ASSERT_NE(ReadBytes(mission).find("<ItemShow:10030:"), std::string::npos);

  // --again lets the run convert a converted tree, so 10030 becomes 20030. Its backup bk2
  // therefore holds the state after the first run, not the original.
  ASSERT_EQ(Run({"--yes", "--again", "--backup", "bk2"}).exitStatus, 0);
  ASSERT_NE(ReadBytes(mission).find("<ItemShow:20030:"), std::string::npos);
  ProgramResult undone = restore("bk2");
  ASSERT_EQ(undone.exitStatus, 0) << undone.err;
  // The record has to return byte for byte, because it is what makes the plain run below stop with
  // status 6.
  EXPECT_EQ(ReadBytes(record), firstRecord);
  EXPECT_EQ(withoutLock(FilesBelow(Envir())), once);

  ProgramResult plain = Run({"--yes"});
  EXPECT_EQ(plain.exitStatus, 6) << plain.err;
  EXPECT_NE(ReadBytes(mission).find("<ItemShow:10030:"), std::string::npos)
      << "converted once, not twice";

  // The first run found no record, and its restore leaves none.
  ProgramResult first = restore("bk1");
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  EXPECT_FALSE(fs::exists(record));
  // Compared without withoutLock: after the last restore not even the lock file may remain.
  EXPECT_EQ(FilesBelow(Envir()), original);
}

TEST_F(DryRunAndBackupTest, RejectsOptionsThatDoNotGoTogether) {
  // Combinations that contradict each other: a diff without a preview or mixed into JSON output, a
  // backup for a preview that writes nothing, --force with no restore to force, and a restore that
  // is also told to keep a backup.
  const Arguments cases[] = {
      {"--diff"},  {"--dry-run", "--diff", "--json"},   {"--dry-run", "--backup", "b"},
      {"--force"}, {"--restore", "b", "--backup", "c"},
  };
  for (const Arguments& arguments : cases) {
    EXPECT_EQ(Run(arguments).exitStatus, 2) << ::testing::PrintToString(arguments);
  }
}

}  // namespace
