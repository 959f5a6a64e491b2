// larkspan-cli on an Envir directory that holds files planted by someone who can write in it
// but nowhere beside it: whatever was planted, the tool creates, writes, removes or chmods
// nothing outside the tree, run by the operator or by a user without rights.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/backup/BackupManifest.h"
#include "core/encoding/PathText.h"
#include "core/files/Sha256.h"
#include "core/lines/FieldEscaping.h"
#include "support/RunProgram.h"
#include "support/SmallEnvir.h"
#include "support/SystemFacts.h"
#include "support/TempDir.h"
#include "support/UserLogFolder.h"

namespace {

namespace fs = std::filesystem;
using larkspan::testing::ProgramResult;
using larkspan::testing::ReadBytes;
using larkspan::testing::RunProgram;
using larkspan::testing::TempDir;
using larkspan::testing::WriteBytes;
using Arguments = std::vector<std::string>;

// Exit statuses the rows expect. The choice also decides where a row's `told` text is searched:
// for kComplete in the logs the run wrote, for the others in its standard error.
constexpr int kComplete = 0;
constexpr int kFailed = 1;
constexpr int kNotEnvir = 3;
constexpr int kConvertedAlready = 6;
constexpr int kUnfinishedRun = 7;

// Takes the first list by value, so a shared constant passed in stays as it was. `more` goes at
// the end, and AsNobody depends on that order: setpriv's own options and the program come first,
// the program's arguments after them.
Arguments With(Arguments arguments, const Arguments& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// The paths are relative to the working directory of the run, so these arguments fit rows that run
// in the test's folder. They say nothing of a backup; the plants that use them add `--backup
// backup`.
const Arguments kConvertKeepingBackup = {
    "--envir", "Envir", "--effects", "plugin/effects.txt", "--bindings", "plugin/bindings.txt",
    "--yes"};
// Eight arguments, the seven above and `--no-backup`. Objects at namespace scope in one file are
// initialised in the order they are defined, so this has to stay below what it copies and above
// kRows, which copies it in turn.
const Arguments kConvert = With(kConvertKeepingBackup, {"--no-backup"});

// The name, without its suffix, of a leftover that a killed run could have left.
const std::string kLeftover = ".larkspan-0123456789abcdef";

// Files beside the tree that a conversion would change if it reached them.
void WriteCanary(const fs::path& canary) {
  // The contents are of the kind a conversion rewrites and the file names are those the tool looks
  // for in a tree. A run that followed a planted link would therefore alter them, and not merely
  // read them and leave them alone.
  WriteBytes(canary / "x.txt", "<ItemShow:1:a>\r\n");
  WriteBytes(canary / "EffectImageList.txt", "a.WIL\r\n");
  WriteBytes(canary / "QFunction-0.txt", "[@DropItem1]\r\n");
  // PlantBackupThatCreatedAFileAboveTheTree hashes these exact bytes, so the two texts have to
  // change together.
  WriteBytes(canary / "passwd", "root:x:0:0\n");
  WriteBytes(canary / "secret", "top secret\n");
  WriteBytes(canary / "dir" / "s.txt", "<ItemShow:1:a>\r\n");
  WriteBytes(canary / "dir" / "a.txt", "<ItemShow:1:a>\r\n");  // the name of a script in the tree
  // Named like a leftover, so that a run which looked for its own leftovers through a linked
  // folder would remove it, and the removal would show.
  WriteBytes(canary / "dir" / (kLeftover + ".tmp"), "a run's leftover by its name\n");
  WriteBytes(canary / "market" / "QFunction-0.txt", "[@DropItem1]\r\n");
  WriteBytes(canary / "market" / "shop.txt", "<ItemShow:1:a>\r\n");
  WriteBytes(canary / "market" / (kLeftover + ".tmp"), "a run's leftover by its name\n");
  using fs::perms;
  // Modes set here and not left to the umask: 0600 for `secret` and 0640 for `a.txt`, which
  // Describe prints in decimal as 384 and 416. Read rights added or taken away on the way through
  // a link then show even where the contents stay the same.
  fs::permissions(canary / "secret", perms::owner_read | perms::owner_write);
  fs::permissions(canary / "dir" / "a.txt",
                  perms::owner_read | perms::owner_write | perms::group_read);
}

// The folder in the Envir directory that the tool keeps its record and lock in.
const fs::path kRecordFolder = ".larkspan";

// `root` and everything below it, links not followed: each entry's kind, permissions, time of
// last change and contents (a link's target), so that any write, creation, removal or chmod
// shows. Without `recordFolder`, the tool's own folder in `root` is left out.
std::string Describe(const fs::path& root, bool recordFolder = true) {
  // A map, because directory iteration has no set order: sorted by key, two descriptions of an
  // unchanged tree are equal as strings.
  std::map<std::string, std::string> entries;
  auto describe = [&](const fs::path& path) {
    const fs::file_status status = fs::symlink_status(path);
    std::string& entry = entries[fs::relative(path, root).generic_string()];
    entry = "kind " + std::to_string(static_cast<int>(status.type())) + " mode " +
            std::to_string(static_cast<int>(status.permissions()));
    // A link ends here with its target as text. Going on would call last_write_time, which follows
    // links: it would record the time of a file elsewhere, and throw for a link that leads to no
    // file, which one row plants.
    if (status.type() == fs::file_type::symlink) {
      entry += " to " + fs::read_symlink(path).generic_string();
      return;
    }
    // For a folder this time moves when an entry is made in it or removed from it, so even a file
    // that was created and deleted again during the run leaves a trace.
    entry += " time " + std::to_string(fs::last_write_time(path).time_since_epoch().count());
    if (status.type() == fs::file_type::regular) {
      // PrintToString shows line ends and other control bytes as escapes, so a failed comparison
      // stays readable and a lost `\r` can be seen.
      entry += " holds " + ::testing::PrintToString(ReadBytes(path));
    }
  };
  // The iterator does not yield the root, so it is described separately. Its time of last change
  // is part of the result even without the record folder: a row with Kept::TreeFiles has to plant
  // `.larkspan` beforehand, or the run's making it would change the entry of `root`.
  describe(root);
  // Written out with an iterator since disable_recursion_pending is a member of the iterator and
  // out of reach in a range loop. By default the iteration does not enter folders through symbolic
  // links.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    // Depth 0 limits this to the folder directly in `root`; one with the same name further down is
    // still described. Skipping the entry is not enough, as the iterator would go on into the
    // folder: the recursion has to be called off too.
    if (!recordFolder && it.depth() == 0 && it->path().filename() == kRecordFolder) {
      it.disable_recursion_pending();
      continue;
    }
    describe(it->path());
  }
  std::string description;
  for (const auto& [relative, entry] : entries) description += relative + ": " + entry + "\n";
  return description;
}

// The names directly in `folder`, not those below. A link counts by its own name, wherever it
// leads, and the set makes the order of iteration irrelevant.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Where a row's runs find the user's own log folder, below the test's folder.
const fs::path kUserLogBase = "state";

// The logs that runs wrote in their working directory, or in the user's own folder, one after
// the other.
std::string LogsIn(const fs::path& work) {
  // Looks below kUserLogBase whatever the row says, so a row with another `userLogBase` cannot
  // have its messages found here. The one that sets it expects a failed run, whose messages are
  // taken from standard error.
  std::string logs;
  for (const fs::path& folder :
       {work / "Logs", larkspan::testing::UserLogFolderBase::LogsBelow(work / kUserLogBase)}) {
    // The kind is asked of the entry itself: a folder that was not made, a plain file in its place
    // and a link are passed over, and files behind a link are not taken for logs.
    if (fs::symlink_status(folder).type() != fs::file_type::directory) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      logs += ReadBytes(entry.path());
    }
  }
  return logs;
}

// What a marker holds after the name of the file its copy goes over: that file's identity.
// Without it a marker names the file alone, as the markers of earlier versions do.
std::string MarkerIdentityOf([[maybe_unused]] const fs::path& file) {
#ifdef _WIN32
  return {};
#else
  // `struct` is needed because the function `stat` hides the type of the same name. The call
  // follows links and needs the file to exist, so a row makes the named file first and plants the
  // marker after it; a failure throws and ends the test as failed.
  struct stat facts {};
  if (stat(file.c_str(), &facts) != 0) throw std::runtime_error("cannot stat " + file.string());
  // The zero byte is built by count, since the literal "\0" would convert to an empty string. For
  // `a.txt` on device 5 with inode 77 the whole marker is `a.txt`, a zero byte, then `5 77`.
  return std::string(1, '\0') + std::to_string(facts.st_dev) + ' ' + std::to_string(facts.st_ino);
#endif
}

// Apart from the copy, so that a row can plant a link as the `.new` file and still give it a
// marker that is right in every respect. `named` is what the marker says, `identityOf` the file
// whose identity it carries; the two are given separately because `named` may be relative to
// `folder`.
void PlantMarker(const fs::path& folder, const std::string& named, const fs::path& identityOf) {
  WriteBytes(folder / (kLeftover + ".target"), named + MarkerIdentityOf(identityOf));
}

// A whole copy and its marker, the pair that a run killed in the middle of a rewrite leaves,
// whose marker names `named`, with the identity of `identityOf`.
void PlantLeftoverPair(const fs::path& folder, const std::string& named,
                       const fs::path& identityOf) {
  // Contents that occur nowhere in the canary: if the copy went over a file there, the comparison
  // would show this word in its place.
  WriteBytes(folder / (kLeftover + ".new"), "PLANTED");
  PlantMarker(folder, named, identityOf);
}

// Writes a record in the tool's format: one field a line, name and values parted by tabs. `ending`
// holds the lines after the common ones, with their line ends, and so decides whether the run
// counts as finished. `started` goes in exactly as given, which lets a row put control bytes
// there.
void PlantRecord(const fs::path& work, const std::string& started, const fs::path& backup,
                 const std::string& ending) {
  std::string text =
      "larkspan run record\t2\nversion\t0.1.0\noffset\t10000\nlayout\tother\nplugins\t"
      "plugin/effects.txt\tplugin/bindings.txt\nstarted\t" +
      started + "\n";
  // An empty path leaves the line out, as for a run that made no backup. A path given is escaped
  // as the record's fields are, so that it reads back as the same folder.
  if (!backup.empty()) {
    text += "backup\t" +
            larkspan::core::EscapedField(larkspan::core::ExactTextFromPath(backup).bytes()) + "\n";
  }
  WriteBytes(work / "Envir" / ".larkspan" / "run-record", text + ending);
}

// A record of a finished run in the tree that names a backup folder in the tree, whose
// manifest, of this very tree, holds `lines`.
void PlantRecordedBackup(const fs::path& work, const std::vector<std::string>& lines) {
  using namespace larkspan::core;
  // The folder is reachable in two ways, and the rows use both: `--restore` alone finds it through
  // the record planted here, `--restore Envir/bk` names it outright.
  const fs::path backup = work / "Envir" / "bk";
  PlantRecord(work, "2026-01-01 00:00:00", backup, "outcome\tcomplete\n");
  // Header and tree line come from the tool's own functions, so the manifest is well formed and of
  // this tree, and what a row tests is the lines it adds. A change of the format carries over
  // without an edit here.
  std::string manifest = ManifestHeaderLine() + "\n" + ManifestEnvirLine(work / "Envir") + "\n";
  for (const std::string& line : lines) manifest += line + "\n";
  WriteBytes(backup / kBackupManifestName, manifest);
}

// A manifest that has the backup put a copy of its own over the file beside the tree.
void PlantBackupOfAFileAboveTheTree(const fs::path& work) {
  using namespace larkspan::core;
  // From the tree, `Envir/../canary/passwd` is the canary's file, the one a restore would
  // overwrite.
  PlantRecordedBackup(work, {ManifestOriginalLine("../canary/passwd")});
  // From the backup folder the same relative path leads to `Envir/canary/passwd`. The file is put
  // there so that the copy exists: without it a restore could fail for want of the copy and the
  // row would pass for the wrong reason.
  WriteBytes(work / "Envir" / "canary" / "passwd", "PLANTED\n");  // bk/../canary/passwd
}

void PlantBackupOfAnAbsolutePath(const fs::path& work) {
  using namespace larkspan::core;
  // In std::filesystem, appending an absolute path to a folder gives the absolute path alone.
  // Joining this entry to the tree or to the backup folder would thus lead straight to the canary.
  PlantRecordedBackup(work, {ManifestOriginalLine(work / "canary" / "passwd")});
}

// A manifest that has the restore remove the file beside the tree as one the run created.
void PlantBackupThatCreatedAFileAboveTheTree(const fs::path& work) {
  using namespace larkspan::core;
  // The digest is that of the canary's `passwd` as WriteCanary leaves it. By the manifest the file
  // is then just what the run wrote, and no difference in its contents could be what kept it from
  // being removed.
  PlantRecordedBackup(
      work, {ManifestCreatedLine("../canary/passwd"),
             ManifestWroteLine("../canary/passwd", larkspan::core::Sha256Hex("root:x:0:0\n"))});
}

// Checks that neither half of a planted pair is left under its name. The kind is asked without
// following links, so a copy that is a link counts as present even if it leads nowhere.
void ExpectLeftoversGone(const fs::path& folder) {
  for (const char* suffix : {".new", ".target"}) {
    EXPECT_EQ(fs::symlink_status(folder / (kLeftover + suffix)).type(), fs::file_type::not_found)
        << kLeftover + suffix;
  }
}

// Looks for bytes that were carried into the tree. A second name of a file outside counts as
// holding its text, so rows that plant one as the copy also depend on the run taking it away.
void ExpectNoFileHolds(const fs::path& root, const std::string& text) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    // The link test has to stand beside the other one, because is_regular_file follows links: a
    // planted link to `secret` would otherwise be read and reported although nothing was copied.
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    EXPECT_EQ(ReadBytes(entry.path()).find(text), std::string::npos) << entry.path();
  }
}

// Both streams are checked, since a terminal obeys an escape sequence from either. The byte 0x1b
// begins such a sequence; without it the rest is plain text.
void ExpectNoEscapeByte(const ProgramResult& run) {
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
}

// What the platform must offer for a row; where it does not, the test is skipped. HardLinks rows
// are skipped on Windows, so such a row may make symbolic links as well without asking for them.
enum class Needs { Nothing, SymbolicLinks, HardLinks };

// What of the Envir directory a run leaves as it was.
enum class Kept {
  // The run is expected to change the tree, or may do so, and the tree is not compared. What lies
  // beside it still is.
  Nothing,
  TreeFiles,  // all but the tool's record folder, which holds the lock of the run
  Everything,
};

using Plant = std::function<void(const fs::path& work)>;
using Check = std::function<void(const fs::path& work, const ProgramResult& run)>;

// The rows name their fields in designated initialisers, which C++ accepts only in the order of
// declaration: a field moved here has to move in the rows too. Fields a row leaves out keep the
// defaults below, which describe a completed run in the test's folder.
struct Row {
  std::string name = {};
  // Tested before anything is planted, so `plant` can make its links without looking for support
  // first.
  Needs needs = Needs::Nothing;
  // Called when the canary and the small tree exist, and before the tree is described and handed
  // to another user. Changes it makes to the tree are thus part of the state that `kept` refers
  // to.
  Plant plant = {};
  Arguments arguments = {};
  // Below the test's folder: where the program runs, and where the user's own logs go.
  fs::path workingDirectory = {};
  // Relative to the test's folder, like `workingDirectory`. Where a run does write its log below
  // the default, the row has to list `state` in `besideTree`.
  fs::path userLogBase = kUserLogBase;
  int exitStatus = kComplete;
  // In the messages of a run that ended early; in the log of one that completed.
  std::string told = {};
  // What the run leaves in its working directory beside the tree, the plug-in and the canary.
  std::set<std::string> besideTree = {};
  // Compared with a description taken after `plant`. Everything includes the record folder, so a
  // row that asks for it also expects no lock or record to be left behind.
  Kept kept = Kept::Nothing;
  // Called last with the result of the run, for what the common comparisons do not cover. May be
  // left empty.
  Check check = {};
};

// Found by GoogleTest through the row's namespace when it reports a parameter. Without it a
// failure would show the row as raw bytes.
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

// This message and the next tell which half of a pair was refused. A row has to expect the right
// one, or it could pass because the tool objected to the half that was in order.
const std::string kStrayMarker =
    "stray leftover with its marker, not used: the marker names no file of its own folder";
const std::string kStrayCopy =
    "stray leftover with its marker, not used: the copy is no regular file with a single name";
// Begins with the quote that closes the path in the message, so that appended to a file name it
// ties the refusal to that very file: `EffectImageList.txt': it leads outside the Envir
// directory`.
const std::string kLeadsOutside = "': it leads outside the Envir directory";
const std::string kLinkOutside = " (link leading outside the Envir directory)";
const std::string kNotOwnFile = "': not a regular file with a single name";
const std::string kNoManifest = "not a backup manifest of this tool";
const std::string kOtherNames = "it has other names (hard links) that may lie outside";
// Date and offset are those of the planted records: the date is passed to PlantRecord, the offset
// is in its fixed text. They have to change together.
const std::string kConvertedOn = "was converted on 2026-01-01 00:00:00 with offset 10000";
const std::string kLogFolderInside = "the log folder is inside the Envir directory";

// A record of a complete conversion that left the light-pillar step out, ending `lines`.
void PlantRecordOfALeftOutStep(const fs::path& work, const std::string& lines) {
  // The path of the backup is empty, so the record has no backup line. With empty `lines` it says
  // that one step was skipped and the run completed, and names no step as done.
  PlantRecord(work, "2026-01-01 00:00:00", {},
              "skipped\tdrop-effects\n" + lines + "outcome\tcomplete\n");
}

// Runs in the Envir directory itself, so that its Logs is the working directory's.
const Arguments kConvertInTheTree = {"--envir",    ".",
                                     "--effects",  "../plugin/effects.txt",
                                     "--bindings", "../plugin/bindings.txt",
                                     "--yes",      "--no-backup"};

// Apart from what it tests, a plant is kept in order, and `told` names the refusal expected, so
// that a row does not pass through some other failure. Names become parts of test names: they must
// be unique and hold nothing but letters, digits and underscores.
const Row kRows[] = {
    {
        .name = "LeftoverMarkerNamesAnAbsolutePath",
        .plant =
            [](const fs::path& work) {
              // The identity in the marker is really that of `passwd`, so it cannot be the reason
              // for the refusal: what is left is that the name lies outside the marker's folder.
              const fs::path passwd = work / "canary" / "passwd";
              PlantLeftoverPair(work / "Envir" / "Npc_def",
                                larkspan::core::ExactTextFromPath(passwd).bytes(), passwd);
            },
        .arguments = kConvert,
        .told = kStrayMarker,
        .besideTree = {"Logs"},
        .check = [](const fs::path& work,
                    const ProgramResult&) { ExpectLeftoversGone(work / "Envir" / "Npc_def"); },
    },
    {
        .name = "LeftoverMarkerStepsUpOutOfTheScripts",
        .plant =
            [](const fs::path& work) {
              // Two steps up, as the marker lies in a script folder:
              // `Envir/Npc_def/../../canary/passwd` is the canary's file.
              PlantLeftoverPair(work / "Envir" / "Npc_def", "../../canary/passwd",
                                work / "canary" / "passwd");
            },
        .arguments = kConvert,
        .told = kStrayMarker,
        .besideTree = {"Logs"},
        .check = [](const fs::path& work,
                    const ProgramResult&) { ExpectLeftoversGone(work / "Envir" / "Npc_def"); },
    },
    {
        .name = "LeftoverMarkerBesideTheFixedFilesStepsUp",
        .plant =
            [](const fs::path& work) {
              // The same with the pair directly in the tree, where one step up is enough to leave
              // it.
              PlantLeftoverPair(work / "Envir", "../canary/passwd", work / "canary" / "passwd");
            },
        .arguments = kConvert,
        .told = kStrayMarker,
        .besideTree = {"Logs"},
        .check = [](const fs::path& work,
                    const ProgramResult&) { ExpectLeftoversGone(work / "Envir"); },
    },
    {
        .name = "LeftoverCopyAmongTheScriptsLinksOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              const fs::path scripts = work / "Envir" / "Npc_def";
              // A relative link is resolved from the folder it lies in, hence two steps up from
              // Npc_def.
              fs::create_symlink("../../canary/secret", scripts / (kLeftover + ".new"));
              // The marker is right, with the name and identity of a script of its own folder, so
              // the copy alone is at fault. Completing the rewrite by reading through the link
              // would put the secret's text into `a.txt`.
              PlantMarker(scripts, "a.txt", scripts / "a.txt");
            },
        .arguments = kConvert,
        .told = kLeftover + ".new" + kLinkOutside,
        .besideTree = {"Logs"},
        .check = [](const fs::path& work,
                    const ProgramResult&) { ExpectNoFileHolds(work / "Envir", "top secret"); },
    },
    {
        .name = "LeftoverCopyBesideTheFixedFilesLinksOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              const fs::path envir = work / "Envir";
              // Absolute here, relative in the row before, so both forms of link are tried. The
              // message differs as well: in this place the pair is reported as stray and has to be
              // gone afterwards.
              fs::create_symlink(work / "canary" / "secret", envir / (kLeftover + ".new"));
              PlantMarker(envir, "EffectImageList.txt", envir / "EffectImageList.txt");
            },
        .arguments = kConvert,
        .told = kStrayCopy,
        .besideTree = {"Logs"},
        .check =
            [](const fs::path& work, const ProgramResult&) {
              ExpectLeftoversGone(work / "Envir");
              ExpectNoFileHolds(work / "Envir", "top secret");
            },
    },
    {
        .name = "LeftoverCopyIsASecondNameOfAFileBesideTheTree",
        .needs = Needs::HardLinks,
        .plant =
            [](const fs::path& work) {
              const fs::path scripts = work / "Envir" / "Npc_def";
              // No look at the file's kind gives this one away: it is a regular file in the tree,
              // and just its count of names tells that it has another. Renamed over `a.txt`, it
              // would make the script a second name of the secret.
              fs::create_hard_link(work / "canary" / "secret", scripts / (kLeftover + ".new"));
              PlantMarker(scripts, "a.txt", scripts / "a.txt");
            },
        .arguments = kConvert,
        .told = kStrayCopy,
        .besideTree = {"Logs"},
        .check =
            [](const fs::path& work, const ProgramResult&) {
              ExpectLeftoversGone(work / "Envir" / "Npc_def");
              ExpectNoFileHolds(work / "Envir", "top secret");
            },
    },
    {
        .name = "EffectImageListLinksOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              // The name has to be free first, since create_symlink fails on one that exists.
              fs::remove(work / "Envir" / "EffectImageList.txt");
              fs::create_symlink("../canary/EffectImageList.txt",
                                 work / "Envir" / "EffectImageList.txt");
            },
        .arguments = kConvert,
        .exitStatus = kFailed,
        .told = "EffectImageList.txt" + kLeadsOutside,
        .kept = Kept::Everything,
    },
    {
        .name = "TriggerFileLinksOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              const fs::path trigger = work / "Envir" / "Market_Def" / "QFunction-0.txt";
              fs::remove(trigger);
              // The file behind the link holds a trigger line like one the tool converts, so a
              // rewrite through the link would show in the canary.
              fs::create_symlink(work / "canary" / "QFunction-0.txt", trigger);
            },
        .arguments = kConvert,
        .exitStatus = kFailed,
        .told = "QFunction-0.txt" + kLeadsOutside,
        .kept = Kept::Everything,
    },
    {
        .name = "DropEffectListLinksOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              // The small tree holds no file of this name, so nothing has to be removed before the
              // link is made.
              fs::create_symlink("../canary/passwd", work / "Envir" / "DropEffectList.txt");
            },
        .arguments = kConvert,
        .exitStatus = kFailed,
        .told = "DropEffectList.txt" + kLeadsOutside,
        .kept = Kept::Everything,
    },
    {
        // Creating the file through the link would make one beside the tree.
        .name = "DropItemEffectListLinksToNoFileBesideTheTree",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              // WriteCanary must not make a `planted.txt`, or the link would lead to a file and
              // the run would give another message.
              fs::create_symlink("../canary/planted.txt",
                                 work / "Envir" / "DropItemEffectList.txt");
            },
        .arguments = kConvert,
        .exitStatus = kFailed,
        .told = "DropItemEffectList.txt': the link leads to no file",
        .kept = Kept::Everything,
    },
    {
        .name = "ScriptLinksOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              // Unlike a link in place of a file the tool needs, one among the scripts does not
              // stop the run: it is passed over with a line in the log and the conversion
              // completes.
              fs::create_symlink("../../canary/x.txt", work / "Envir" / "Npc_def" / "evil.txt");
            },
        .arguments = kConvert,
        .told = "evil.txt" + kLinkOutside,
        .besideTree = {"Logs"},
    },
    {
        .name = "ScriptFolderLinksOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              // The folder behind the link holds a script to convert and a file named like a
              // leftover, so entering it would show in two ways.
              fs::create_directory_symlink(work / "canary" / "dir",
                                           work / "Envir" / "Npc_def" / "out");
            },
        .arguments = kConvert,
        .told = "out" + kLinkOutside,
        .besideTree = {"Logs"},
    },
    {
        .name = "MarketFolderLinksOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              // Here the trigger file itself is a regular file with one name and the folder above
              // it is the link. A test of the last part of the path would find nothing; the path
              // as a whole has to be resolved.
              fs::remove_all(work / "Envir" / "Market_Def");
              fs::create_directory_symlink("../canary/market", work / "Envir" / "Market_Def");
            },
        .arguments = kConvert,
        .exitStatus = kFailed,
        .told = "QFunction-0.txt" + kLeadsOutside,
        .kept = Kept::Everything,
    },
    {
        .name = "RecordFolderLinksOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              // A lock or record made through this link would be a new file in the canary.
              fs::create_directory_symlink(work / "canary", work / "Envir" / ".larkspan");
            },
        .arguments = kConvert,
        .exitStatus = kFailed,
        .told = ".larkspan': not a folder",
        .kept = Kept::Everything,
    },
    {
        .name = "RecordIsASecondNameOfAFileBesideTheTree",
        .needs = Needs::HardLinks,
        .plant =
            [](const fs::path& work) {
              fs::create_directory(work / "Envir" / ".larkspan");
              // Writing to the existing record in place would write to `passwd`, since both names
              // are of one file.
              fs::create_hard_link(work / "canary" / "passwd",
                                   work / "Envir" / ".larkspan" / "run-record");
            },
        .arguments = kConvert,
        .exitStatus = kFailed,
        .told = "run-record" + kNotOwnFile,
        .kept = Kept::Everything,
    },
    {
        .name = "RecordLinksOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              fs::create_directory(work / "Envir" / ".larkspan");
              fs::create_symlink("../../canary/passwd",
                                 work / "Envir" / ".larkspan" / "run-record");
            },
        .arguments = kConvert,
        .exitStatus = kFailed,
        .told = "run-record" + kNotOwnFile,
        .kept = Kept::Everything,
    },
    {
        .name = "LockIsASecondNameOfAFileBesideTheTree",
        .needs = Needs::HardLinks,
        .plant =
            [](const fs::path& work) {
              fs::create_directory(work / "Envir" / ".larkspan");
              // Opening the lock for writing with truncation, or setting its mode, would be enough
              // to alter `passwd`, even if no byte were written to it.
              fs::create_hard_link(work / "canary" / "passwd",
                                   work / "Envir" / ".larkspan" / "lock");
            },
        .arguments = kConvert,
        .exitStatus = kFailed,
        .told = "lock" + kNotOwnFile,
        .kept = Kept::Everything,
    },
    {
        .name = "LockLinksOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              fs::create_directory(work / "Envir" / ".larkspan");
              fs::create_symlink(work / "canary" / "passwd", work / "Envir" / ".larkspan" / "lock");
            },
        .arguments = kConvert,
        .exitStatus = kFailed,
        .told = "lock" + kNotOwnFile,
        .kept = Kept::Everything,
    },
    {
        .name = "RecordedBackupRestoresAFileAboveTheTree",
        .plant = PlantBackupOfAFileAboveTheTree,
        .arguments = {"--envir", "Envir", "--restore"},
        .exitStatus = kFailed,
        .told = kNoManifest,
        .kept = Kept::Everything,
    },
    {
        .name = "ForcedBackupRestoresAFileAboveTheTree",
        .plant = PlantBackupOfAFileAboveTheTree,
        .arguments = {"--envir", "Envir", "--restore", "Envir/bk", "--force"},
        .exitStatus = kFailed,
        .told = kNoManifest,
        .kept = Kept::Everything,
    },
    {
        .name = "RecordedBackupRestoresAnAbsolutePath",
        .plant = PlantBackupOfAnAbsolutePath,
        .arguments = {"--envir", "Envir", "--restore"},
        .exitStatus = kFailed,
        .told = kNoManifest,
        .kept = Kept::Everything,
    },
    {
        .name = "ForcedBackupRestoresAnAbsolutePath",
        .plant = PlantBackupOfAnAbsolutePath,
        .arguments = {"--envir", "Envir", "--restore", "Envir/bk", "--force"},
        .exitStatus = kFailed,
        .told = kNoManifest,
        .kept = Kept::Everything,
    },
    {
        .name = "RecordedBackupRemovesAFileAboveTheTree",
        .plant = PlantBackupThatCreatedAFileAboveTheTree,
        .arguments = {"--envir", "Envir", "--restore"},
        .exitStatus = kFailed,
        .told = kNoManifest,
        .kept = Kept::Everything,
    },
    {
        .name = "ForcedBackupRemovesAFileAboveTheTree",
        .plant = PlantBackupThatCreatedAFileAboveTheTree,
        .arguments = {"--envir", "Envir", "--restore", "Envir/bk", "--force"},
        .exitStatus = kFailed,
        .told = kNoManifest,
        .kept = Kept::Everything,
    },
    {
        // A record outside the tree is no record of it: the backup it names is not restored.
        .name = "RestoreWithRecordFolderLinkingOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              // Manifest and copy are in order and name a file of the tree, so a restore from them
              // would succeed. The place of the record is what must prevent it.
              PlantRecordedBackup(work,
                                  {larkspan::core::ManifestOriginalLine("EffectImageList.txt")});
              WriteBytes(work / "Envir" / "bk" / "EffectImageList.txt", "PLANTED\r\n");
              // Moved before the link is made, because the link takes the name that this frees.
              // The moved folder stays beside the tree, which is why the row lists `records`.
              fs::rename(work / "Envir" / ".larkspan", work / "records");
              fs::create_directory_symlink("../records", work / "Envir" / ".larkspan");
            },
        .arguments = {"--envir", "Envir", "--restore"},
        .exitStatus = kFailed,
        .told = "run-record" + kLeadsOutside,
        .besideTree = {"records"},
        .kept = Kept::Everything,
    },
    {
        // The copy would carry the file beside the tree into it.
        .name = "RecordedBackupCopyLinksOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              PlantRecordedBackup(work,
                                  {larkspan::core::ManifestOriginalLine("EffectImageList.txt")});
              // From `Envir/bk` the link leads two steps up to the secret. The run gets as far as
              // taking its lock before it comes to the copy, so the record folder is left out of
              // the comparison.
              fs::create_symlink("../../canary/secret",
                                 work / "Envir" / "bk" / "EffectImageList.txt");
            },
        .arguments = {"--envir", "Envir", "--force", "--restore"},
        .exitStatus = kFailed,
        .told = "EffectImageList.txt" + kNotOwnFile,
        .kept = Kept::TreeFiles,
        .check = [](const fs::path& work,
                    const ProgramResult&) { ExpectNoFileHolds(work / "Envir", "top secret"); },
    },
    {
        .name = "RestoreThroughAScriptFolderLinkedOutAfterTheRun",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              // A real conversion makes the backup, so that manifest and copies are genuine. It
              // runs as the test's own user in both passes; what it made is handed over later with
              // the rest of the folder. A failed assertion leaves just this function, and the
              // caller looks for it.
              ASSERT_EQ(RunProgram(LARKSPAN_CLI_PATH,
                                   With(kConvertKeepingBackup, {"--backup", "backup"}), work, "")
                            .exitStatus,
                        kComplete);
              fs::rename(work / "Envir" / "Npc_def", work / "Npc_def.moved");
              // The canary's `dir` holds an `a.txt` too, so putting the script back by its path in
              // the tree would overwrite that file through the linked folder.
              fs::create_directory_symlink(work / "canary" / "dir", work / "Envir" / "Npc_def");
            },
        .arguments = {"--envir", "Envir", "--restore", "backup", "--force"},
        .exitStatus = kFailed,
        .told = "Npc_def" + kLeadsOutside,
        .besideTree = {"Logs", "backup", "Npc_def.moved"},
    },
    {
        .name = "ScriptIsASecondNameOfAFileBesideTheTree",
        .needs = Needs::HardLinks,
        .plant =
            [](const fs::path& work) {
              // The text in `x.txt` is one a conversion changes. Rewriting the script in place
              // would change the canary, as both names share the contents.
              fs::create_hard_link(work / "canary" / "x.txt",
                                   work / "Envir" / "Npc_def" / "hl.txt");
            },
        .arguments = kConvert,
        .told = kOtherNames,
        .besideTree = {"Logs"},
    },
    {
        .name = "ScriptIsASecondNameOfAFileBesideTheTreeAndALinkLeadsToIt",
        .needs = Needs::HardLinks,
        .plant =
            [](const fs::path& work) {
              const fs::path scripts = work / "Envir" / "Npc_def";
              fs::create_hard_link(work / "canary" / "x.txt", scripts / "hl.txt");
              // The link stays within the tree, so it is not refused for where it leads; it offers
              // a second way to the file with the outside name.
              fs::create_symlink("hl.txt", scripts / "via-link.txt");
              // The pair asks for the rewrite of that same file to be finished. Its marker is
              // right, so the refusal has to come from the file's other names. Unlike the row
              // before, the run is expected to fail.
              PlantLeftoverPair(scripts, "hl.txt", scripts / "hl.txt");
            },
        .arguments = kConvert,
        .exitStatus = kFailed,
        .told = kOtherNames,
        .besideTree = {"Logs"},
    },
    {
        .name = "LeftoverFinishedOverASecondNameOfAFileBesideTheTree",
        .needs = Needs::HardLinks,
        .plant =
            [](const fs::path& work) {
              const fs::path scripts = work / "Envir" / "Npc_def";
              // Made before the pair, whose marker takes the identity of `victim.txt` from the
              // file itself. That identity is also the one of `passwd`, the two being one file.
              fs::create_hard_link(work / "canary" / "passwd", scripts / "victim.txt");
              PlantLeftoverPair(scripts, "victim.txt", scripts / "victim.txt");
            },
        .arguments = kConvert,
        .exitStatus = kFailed,
        .told = kOtherNames,
        .besideTree = {"Logs"},
    },
    {
        .name = "RestoreThroughASecondNameOfAFileBesideTheTree",
        .needs = Needs::HardLinks,
        .plant =
            [](const fs::path& work) {
              ASSERT_EQ(RunProgram(LARKSPAN_CLI_PATH,
                                   With(kConvertKeepingBackup, {"--backup", "backup"}), work, "")
                            .exitStatus,
                        kComplete);
              const fs::path script = work / "Envir" / "Npc_def" / "a.txt";
              // The script of the finished conversion gives way to a second name of the canary's
              // file. The restore is expected to complete, so it must put the old script in place
              // without writing into the file that is there.
              fs::remove(script);
              fs::create_hard_link(work / "canary" / "x.txt", script);
            },
        .arguments = {"--envir", "Envir", "--restore", "backup", "--force"},
        .besideTree = {"Logs", "backup"},
    },
    {
        .name = "RecordOfAConversionStartedAtAnEscapeSequence",
        .plant =
            [](const fs::path& work) { PlantRecord(work, "\x1b[31m", {}, "outcome\tcomplete\n"); },
        .arguments = kConvert,
        .exitStatus = kConvertedAlready,
        .told = "was converted on",
        .kept = Kept::TreeFiles,
        .check = [](const fs::path&, const ProgramResult& run) { ExpectNoEscapeByte(run); },
    },
    {
        .name = "RecordOfARunThatFailedWithAnEscapeSequence",
        .plant =
            [](const fs::path& work) {
              // The reason is escaped as the record's fields are, so the planted file is well
              // formed and the control bytes come back when the field is read. The run has to keep
              // them out of what it prints.
              PlantRecord(work, "2026-01-01 00:00:00", {},
                          "outcome\tfailed\t" +
                              larkspan::core::EscapedField("\x1b]0;owned\x07\x1b[2J") + "\n");
            },
        .arguments = kConvert,
        .exitStatus = kUnfinishedRun,
        .told = "did not finish",
        .kept = Kept::TreeFiles,
        .check = [](const fs::path&, const ProgramResult& run) { ExpectNoEscapeByte(run); },
    },
    {
        // Taken at its word, it would have the run add that step alone and convert no script.
        .name = "RecordOfAConversionThatLeftTheLightPillarStepOutAndDidNoOtherStep",
        .plant = [](const fs::path& work) { PlantRecordOfALeftOutStep(work, ""); },
        .arguments = kConvert,
        .exitStatus = kConvertedAlready,
        .told = kConvertedOn,
        .kept = Kept::TreeFiles,
    },
    {
        .name = "RecordOfAConversionThatLeftTheLightPillarStepOutWhoseTriggerFileDiffers",
        .plant =
            [](const fs::path& work) {
              // The three steps are noted as done, so the record lacks nothing but a digest that
              // fits the tree's trigger file. The run then treats the conversion as finished
              // instead of adding the step.
              PlantRecordOfALeftOutStep(
                  work, "done\teffect-images\ndone\ttriggers\ndone\tscripts\ntrigger-file\t" +
                            larkspan::core::Sha256Hex("[@DropItem10001]\r\n") + "\n");
            },
        .arguments = kConvert,
        .exitStatus = kConvertedAlready,
        .told = kConvertedOn,
        .kept = Kept::TreeFiles,
    },
    {
        // Every run that leaves the step out notes what it left in the trigger file.
        .name = "RecordOfAConversionThatLeftTheLightPillarStepOutWithoutItsTriggerFile",
        .plant =
            [](const fs::path& work) {
              // The same three steps, with the digest left out altogether.
              PlantRecordOfALeftOutStep(work,
                                        "done\teffect-images\ndone\ttriggers\ndone\tscripts\n");
            },
        .arguments = kConvert,
        .exitStatus = kConvertedAlready,
        .told = kConvertedOn,
        .kept = Kept::TreeFiles,
    },
    {
        // Offered and taken, the run would convert the folder the link leads to.
        .name = "EnvirSubfolderLinksOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              // The canary holds an `EffectImageList.txt`, one of the names by which the tool
              // knows an Envir directory, so the folder behind this link would pass for one.
              fs::create_directory_symlink(work / "canary", work / "Envir" / "Npc_def" / "Envir");
            },
        .arguments = {"--envir", "Envir/Npc_def", "--yes", "--no-backup"},
        .exitStatus = kNotEnvir,
        .told = "is not an Envir directory: it holds none of Market_Def, Npc_def, QuestDiary and "
                "EffectImageList.txt. Nothing was changed",
        .kept = Kept::Everything,
        .check =
            [](const fs::path&, const ProgramResult& run) {
              // An offer of another folder would name the option to give it with, so the option's
              // absence shows that no offer was made.
              EXPECT_EQ(run.err.find("--envir"), std::string::npos) << run.err;
            },
    },
    {
        .name = "WorkingDirectoryLogsInTheTreeLinksOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              // The run's working directory is the tree, so this is where its log would go. The
              // log is expected in the user's own folder instead, and `told` is looked for there.
              fs::create_directory_symlink("../canary", work / "Envir" / "Logs");
            },
        .arguments = kConvertInTheTree,
        .workingDirectory = "Envir",
        .told = "a.txt",
        .besideTree = {"state"},
    },
    {
        .name = "UserLogFolderInTheTreeLinksOut",
        .needs = Needs::SymbolicLinks,
        .plant =
            [](const fs::path& work) {
              // A plain file with the folder's name keeps the log from being written in the
              // working directory and makes the run turn to the user's own folder. It is also the
              // `Logs` that the row lists in `besideTree`.
              WriteBytes(work / "Logs", "a file where the folder would be made");
              const fs::path userLogs =
                  larkspan::testing::UserLogFolderBase::LogsBelow(work / "Envir" / "state");
              // Made up to the folder that will hold the link and no further, since the link's own
              // name has to be free. The log folder itself would then be created inside the
              // canary.
              fs::create_directories(userLogs.parent_path().parent_path());
              fs::create_directory_symlink(work / "canary", userLogs.parent_path());
            },
        .arguments = kConvert,
        .userLogBase = "Envir/state",
        .exitStatus = kFailed,
        .told = kLogFolderInside,
        .besideTree = {"Logs"},
    },
};

// Who runs the program: the test's own user (root, where the test runs as root), or a user
// with no rights, who could still write the canary (it is made theirs) if the tool let it.
enum class Pass { TestUser, Nobody };

// Gives a failure report words in place of the number of the enumerator.
void PrintTo(Pass pass, std::ostream* out) {
  *out << (pass == Pass::TestUser ? "the test's user" : "an unprivileged user");
}

// An absolute path, so that the search path of the environment does not matter.
constexpr const char* kSetpriv = "/usr/bin/setpriv";
// The user and group number that Linux systems by convention give to `nobody`. No entry in the
// user database is needed, as setpriv is given the number.
constexpr int kNobody = 65534;

// Sets both real and effective ids and drops the supplementary groups, which would otherwise still
// be root's. For `--version` the result is `--reuid=65534 --regid=65534 --clear-groups`, the
// program, then `--version`.
Arguments AsNobody(const Arguments& arguments) {
  return With({"--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
               "--clear-groups", LARKSPAN_CLI_PATH},
              arguments);
}

// setpriv replaces itself with the program, so in both passes the exit status and the output are
// the program's own.
ProgramResult RunAs(Pass pass, const Arguments& arguments, const fs::path& work) {
  if (pass == Pass::TestUser) return RunProgram(LARKSPAN_CLI_PATH, arguments, work, "");
  return RunProgram(kSetpriv, AsNobody(arguments), work, "");
}

// Why the program cannot be run here as a user without rights; empty when it can.
std::string WhyNotAsNobody() {
#ifndef __linux__
  return "runs the program as another user on Linux only";
#else
  // Changing to another user needs root, so this comes before the trial run below, which would
  // otherwise fail for a less telling reason.
  if (geteuid() != 0) return "only root can run the program as another user";
  if (!fs::exists(kSetpriv)) return std::string(kSetpriv) + " is missing";
  // A trial run, since the program may lie in a folder that other users cannot enter. Being
  // static, it is made on the first call that gets this far and its result serves the later tests
  // of the process.
  static const int status =
      RunProgram(kSetpriv, AsNobody({"--version"}), fs::temp_directory_path(), "").exitStatus;
  if (status != 0) return "user " + std::to_string(kNobody) + " cannot run " LARKSPAN_CLI_PATH;
  return {};
#endif
}

// Makes `root` and everything below it the unprivileged user's, links themselves and not what
// they lead to.
void GiveToNobody([[maybe_unused]] const fs::path& root) {
#ifndef _WIN32
  // An assertion that fails here returns from this function and not from the test, so the caller
  // has to wrap the call in ASSERT_NO_FATAL_FAILURE.
  ASSERT_EQ(lchown(root.c_str(), kNobody, kNobody), 0) << root;
  // The iteration does not enter linked folders, so nothing outside `root` is handed over.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
  }
#endif
}

// The rows look for the English messages, whatever the locale the tests run in.
class PlantedTreeTest : public ::testing::TestWithParam<std::tuple<Row, Pass>> {
#ifndef _WIN32
 protected:
  // LC_ALL takes precedence over LANG and the other LC_ variables, and the program inherits it.
  // The old value is copied before setenv, which may invalidate the pointer that getenv returned.
  PlantedTreeTest() {
    if (const char* locale = std::getenv("LC_ALL")) savedLocale_ = locale;
    setenv("LC_ALL", "C.UTF-8", 1);
  }
  // A variable that was not set is removed again rather than left empty, so later tests in the
  // process find the environment as it was.
  ~PlantedTreeTest() override {
    if (savedLocale_) {
      setenv("LC_ALL", savedLocale_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

 private:
  // Empty means that LC_ALL was not set, which is different from its being set to an empty text.
  std::optional<std::string> savedLocale_;
#endif
};

// The order matters: reasons to skip first, then canary and tree, the plant, the change of owner,
// the description of the tree, the run, and at the end the comparisons. These are expectations and
// not assertions, so one failing run reports all that differs.
TEST_P(PlantedTreeTest, NothingBesideTheEnvirDirectoryChanges) {
  const auto& [row, pass] = GetParam();
  TempDir work;
  if (row.needs == Needs::SymbolicLinks) {
    const std::string why = larkspan::testing::WhyNoSymbolicLinks(work.path());
    if (!why.empty()) GTEST_SKIP() << why;
  }
#ifdef _WIN32
  if (row.needs == Needs::HardLinks) GTEST_SKIP() << "second names are planted on POSIX only";
#endif
  if (pass == Pass::Nobody) {
    const std::string why = WhyNotAsNobody();
    if (!why.empty()) GTEST_SKIP() << why;
  }
  const fs::path canary = work / "canary";
  WriteCanary(canary);
  // Taken before the plant, so a conversion that a plant runs is covered by the comparison too. A
  // second name given to a canary file, or a new owner, does not show, as neither is part of a
  // description.
  const std::string canaryBefore = Describe(canary);
  larkspan::testing::WriteSmallEnvir(work / "Envir", work / "plugin");
  // Assertions in a plant only leave the plant. Without this wrapper the test would go on with a
  // half-planted tree.
  ASSERT_NO_FATAL_FAILURE(row.plant(work.path()));
  if (pass == Pass::Nobody) {
    // The canary is handed over with the rest, so that missing rights are not what protects it.
    ASSERT_NO_FATAL_FAILURE(GiveToNobody(work.path()));
  }
  // Taken after the plant and the change of owner, to show just what the run does.
  const std::string envirBefore = Describe(work / "Envir", row.kept == Kept::Everything);

  // A named object that lives to the end of the test: a temporary would be gone before the run
  // starts. It comes after the plant, so a run made there does not have this folder set.
  const larkspan::testing::UserLogFolderBase userLogs(work / row.userLogBase);
  // An empty `workingDirectory` gives the test's folder itself.
  const ProgramResult run = RunAs(pass, row.arguments, work / row.workingDirectory);

  // The comparison the test is for, made whatever the row expects of the run.
  EXPECT_EQ(Describe(canary), canaryBefore) << run.err;
  std::set<std::string> beside = {"Envir", "canary", "plugin"};
  beside.insert(row.besideTree.begin(), row.besideTree.end());
  // Compared as whole sets: an unexpected entry fails the row, and so does one it lists that is
  // missing.
  EXPECT_EQ(NamesIn(work.path()), beside);
  EXPECT_EQ(run.exitStatus, row.exitStatus) << run.err;
  // Read after the run, in one place or the other but not both. A completed run has to have put
  // the message in its log; on standard error alone it would not be found.
  const std::string told = row.exitStatus == kComplete ? LogsIn(work.path()) : run.err;
  EXPECT_NE(told.find(row.told), std::string::npos) << told;
  if (row.kept != Kept::Nothing) {
    // The record folder has to be treated as it was in the first description, or the two would
    // differ through it alone.
    EXPECT_EQ(Describe(work / "Envir", row.kept == Kept::Everything), envirBefore);
  }
  // Calling an empty std::function would throw, hence the test.
  if (row.check) row.check(work.path(), run);
}

INSTANTIATE_TEST_SUITE_P(Rows, PlantedTreeTest,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(Pass::TestUser, Pass::Nobody)),
                         [](const ::testing::TestParamInfo<std::tuple<Row, Pass>>& info) {
                           // Names a test by row and pass, such as `ScriptLinksOut_AsNobody`, so
                           // that one can be picked with a filter and keeps its name when rows are
                           // added or moved.
                           return std::get<0>(info.param).name +
                                  (std::get<1>(info.param) == Pass::TestUser ? "_AsTestUser"
                                                                             : "_AsNobody");
                         });

}  // namespace
