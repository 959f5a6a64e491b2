// larkspan-cli killed at several moments of a long run: every file is still whole, either
// as it was or as the run converts it.
#ifdef _WIN32
#include <gtest/gtest.h>

// The run is killed with POSIX signals; on Windows the same guarantee comes from the same
// replacement through a temporary file, which the file layer's tests cover there.
TEST(KillTest, EveryFileIsWholeAfterAKillAtAnyMoment) {
  GTEST_SKIP() << "killing a run at chosen moments uses POSIX processes and signals";
}

TEST(KillTest, AnInterruptFinishesTheFileInHandAndWritesTheLog) {
  GTEST_SKIP() << "interrupting a run at a chosen moment uses POSIX processes and signals";
}

TEST(ResumeAfterKillTest, AKilledRunResumedEndsAsOneNeverKilled) {
  GTEST_SKIP() << "killing a run at chosen moments uses POSIX processes and signals";
}

TEST(KillTest, ARestoreStoppedOrKilledAnywhereIsFinishedByTheSameRestoreAgain) {
  GTEST_SKIP() << "stopping a restore at chosen moments uses POSIX processes and signals";
}

TEST(KillTest, ARunStartedToOutliveItsTerminalGoesOnAfterAHangUp) {
  GTEST_SKIP() << "a hang-up is a POSIX signal";
}
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "DocumentedJson.h"
#include "EnvirGenerator.h"
#include "core/steps/TriggerLabels.h"
#include "support/StepsAlone.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using larkspan::testing::ReadBytes;
using larkspan::testing::TempDir;

using larkspan::testing::FilesBelow;
using Tree = larkspan::testing::FileTree;

// The write times of the files below `root`, while the program may be replacing them: the
// files FilesBelow compares, so without the run's own record and lock.
std::map<fs::path, fs::file_time_type> WriteTimes(const fs::path& root) {
  std::map<fs::path, fs::file_time_type> times;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code gone;
    if (it.depth() == 0 && it->path().filename() == ".larkspan") {
      it.disable_recursion_pending();
      continue;
    }
    bool file = it->is_regular_file(gone);
    auto time = it->last_write_time(gone);
    if (file && !gone && it->path().filename().string().find(".larkspan-") == std::string::npos) {
      times[it->path()] = time;
    }
  }
  return times;
}

// Waits for the program; its exit status, or -1 when a signal ended it.
int ExitStatusOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a file of a run's tree holds: its original, what the run makes of it, or, for the
// trigger file, which two steps write, what the first of them leaves.
struct WholeFile {
  WholeFile(const Tree& original, const Tree& converted, const std::string& afterLabelStep,
            const fs::path& relative, const std::string& bytes) {
    auto was = original.find(relative);
    auto becomes = converted.find(relative);
    isOriginal = was != original.end() && was->second == bytes;
    isConverted = becomes != converted.end() && becomes->second == bytes;
    isBetweenSteps =
        relative == fs::path("Market_Def") / "QFunction-0.txt" && bytes == afterLabelStep;
  }
  explicit operator bool() const { return isOriginal || isConverted || isBetweenSteps; }

  bool isOriginal;
  bool isConverted;
  bool isBetweenSteps;
};

class KillTest : public ::testing::Test {
 protected:
  explicit KillTest(int scripts = 1500) {
    larkspan::bench::GenerateEnvir(pristine.path(), {.scripts = scripts, .seed = 7});
    fs::create_directories(work / "Logs");
  }

  fs::path FreshCopy(const std::string& name) {
    fs::copy(pristine.path(), work / name, fs::copy_options::recursive);
    return work / name;
  }

  // Starts the program on the tree below `root`, its standard output going to `report`;
  // returns its process id.
  pid_t Start(const fs::path& root, const fs::path& report = "/dev/null",
              const char* option = nullptr) {
    std::string envir = (root / "Envir").string();
    std::string effects = (root / "Plugin" / "特效ID文件.txt").string();
    std::string bindings = (root / "Plugin" / "绑定特效文件.txt").string();
    std::vector<const char*> arguments = {"--envir",       envir.c_str(), "--effects",
                                          effects.c_str(), "--bindings",  bindings.c_str(),
                                          "--yes",         "--json"};
    if (!keepBackup) arguments.push_back("--no-backup");
    if (option != nullptr) arguments.push_back(option);
    return Spawn(arguments, report);
  }

  // Starts the program with `arguments` in the work folder, its standard output going to
  // `report`; returns its process id.
  pid_t Spawn(std::vector<const char*> arguments, const fs::path& report) {
    arguments.insert(arguments.begin(), LARKSPAN_CLI_PATH);
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string logsDir = (work / "").string();
    posix_spawn_file_actions_addchdir_np(&actions, logsDir.c_str());
    pid_t pid = -1;
    int error = posix_spawn(&pid, LARKSPAN_CLI_PATH, &actions, nullptr,
                            const_cast<char**>(arguments.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0);
    return pid;
  }

  // Waits until `changed` files below `envir` have another write time than in `before`;
  // false when the program ended first, its wait status then in `status`.
  bool WaitForChanges(pid_t pid, const fs::path& envir,
                      std::map<fs::path, fs::file_time_type>& before, int changed, int& status) {
    for (;;) {
      int seen = 0;
      for (const auto& [path, time] : WriteTimes(envir))
        seen += before.count(path) == 0 || before[path] != time;
      if (seen >= changed) return true;
      if (waitpid(pid, &status, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The trigger file as the label step alone leaves it.
  std::string TriggerFileAfterLabelStep() {
    fs::path alone = work / "labels-only" / "";
    fs::create_directories(alone / "Market_Def");
    fs::copy_file(pristine / "Envir" / "Market_Def" / "QFunction-0.txt",
                  alone / "Market_Def" / "QFunction-0.txt");
    larkspan::core::RunResults state;
    state.EnvirDir = alone;
    larkspan::core::RenumberTriggerLabels(state, 10000);
    return ReadBytes(alone / "Market_Def" / "QFunction-0.txt");
  }

  TempDir pristine;
  TempDir work;
  // Whether the program keeps its backup beside the Envir directory, as it does by default.
  bool keepBackup = false;
};

TEST_F(KillTest, EveryFileIsWholeAfterAKillAtAnyMoment) {
  fs::path reference = FreshCopy("reference");
  int status = 0;
  waitpid(Start(reference), &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const Tree original = FilesBelow(pristine / "Envir");
  const Tree converted = FilesBelow(reference / "Envir");
  // The trigger file is written twice: by the label step, then by the script step.
  const fs::path triggerFile = fs::path("Market_Def") / "QFunction-0.txt";
  const std::string afterLabelStep = TriggerFileAfterLabelStep();
  ASSERT_NE(afterLabelStep, original.at(triggerFile));
  ASSERT_NE(afterLabelStep, converted.at(triggerFile));

  for (int changedBeforeKill : {0, 1, 50, 300}) {
    SCOPED_TRACE("killed after " + std::to_string(changedBeforeKill) + " changed files");
    fs::path root = FreshCopy("run" + std::to_string(changedBeforeKill));
    auto before = WriteTimes(root / "Envir");
    pid_t pid = Start(root);
    bool exited = false;
    while (changedBeforeKill > 0 && !exited) {
      int changed = 0;
      for (const auto& [path, time] : WriteTimes(root / "Envir"))
        changed += before.count(path) == 0 || before[path] != time;
      if (changed >= changedBeforeKill) break;
      exited = waitpid(pid, &status, WNOHANG) == pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!exited) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }

    int changedFiles = 0;
    for (const auto& [relative, bytes] : FilesBelow(root / "Envir")) {
      if (relative.filename().string().find(".larkspan-") != std::string::npos)
        continue;  // cut off mid-write
      const WholeFile whole(original, converted, afterLabelStep, relative, bytes);
      EXPECT_TRUE(whole) << relative << " is damaged";
      changedFiles += !whole.isOriginal;
    }
    if (changedBeforeKill > 0) {
      EXPECT_GE(changedFiles, changedBeforeKill) << "the kill came in the middle of the run";
    }
  }
}

// SIGINT, SIGTERM and SIGHUP (the terminal closed, a remote session dropped) alike.
TEST_F(KillTest, AnInterruptFinishesTheFileInHandAndWritesTheLog) {
  fs::path reference = FreshCopy("reference");
  int status = 0;
  waitpid(Start(reference), &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const Tree original = FilesBelow(pristine / "Envir");
  const Tree converted = FilesBelow(reference / "Envir");
  const std::string afterLabelStep = TriggerFileAfterLabelStep();

  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    fs::path root = FreshCopy("interrupted" + std::to_string(signal));
    auto before = WriteTimes(root / "Envir");
    pid_t pid = Start(root, work / "report.json");
    if (!WaitForChanges(pid, root / "Envir", before, 20, status)) {
      ADD_FAILURE() << "the run ended before the signal";
      continue;
    }
    kill(pid, signal);
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);

    auto report = nlohmann::json::parse(ReadBytes(work / "report.json"));
    EXPECT_EQ(report["result"], "interrupted");
    EXPECT_TRUE(report["error"].is_string()) << report;
    const auto documented = larkspan::testing::DocumentedShapes().at("a run or a preview");
    EXPECT_EQ(larkspan::testing::KeysOf(report), documented.keys);
    EXPECT_TRUE(documented.results.contains("interrupted"));
    ASSERT_TRUE(report["logPath"].is_string());
    const std::string log = ReadBytes(report["logPath"].get<std::string>());
    EXPECT_NE(log.find("\xD6\xD0\xB6\xCF\xA3\xBA"
                       "stopped after "),
              std::string::npos)  // 中断：
        << "the log says where the run stopped";
    EXPECT_NE(log.find("\xBD\xC5\xB1\xBE\xA3\xBA"), std::string::npos)  // 脚本：
        << "the log holds the scripts converted before the interrupt";

    int unconverted = 0;
    for (const auto& [relative, bytes] : FilesBelow(root / "Envir")) {
      EXPECT_EQ(relative.filename().string().find(".larkspan-"), std::string::npos)
          << "temporary file left: " << relative;
      const WholeFile whole(original, converted, afterLabelStep, relative, bytes);
      EXPECT_TRUE(whole) << relative << " is damaged";
      unconverted += whole.isOriginal && !whole.isConverted;
    }
    EXPECT_GT(unconverted, 0) << "the run stopped before its end";
  }
}

// Started under nohup, which ignores SIGHUP, the run outlives its terminal.
TEST_F(KillTest, ARunStartedToOutliveItsTerminalGoesOnAfterAHangUp) {
  fs::path root = FreshCopy("nohup");
  auto before = WriteTimes(root / "Envir");
  struct sigaction ignore {};
  struct sigaction kept {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGHUP, &ignore, &kept);
  pid_t pid = Start(root, work / "report.json");
  sigaction(SIGHUP, &kept, nullptr);
  int status = 0;
  if (!WaitForChanges(pid, root / "Envir", before, 20, status)) {
    GTEST_SKIP() << "the run ended before the hang-up";
  }
  kill(pid, SIGHUP);
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(nlohmann::json::parse(ReadBytes(work / "report.json"))["result"], "complete");
}

// A restore stopped by a signal, or killed, at points spread over it: the same restore again,
// without --force, gives back the tree from before the run byte for byte, with no temporary
// file left and the record gone.
TEST_F(KillTest, ARestoreStoppedOrKilledAnywhereIsFinishedByTheSameRestoreAgain) {
  keepBackup = true;
  const Tree original = FilesBelow(pristine / "Envir");
  fs::path root = FreshCopy("restored");
  const fs::path envir = root / "Envir";
  const std::string envirText = envir.string();
  const fs::path report = work / "restore.json";
  struct Point {
    int signal;
    int changedBeforeIt;
  };
  int stoppedMidWay = 0;
  for (const Point point :
       {Point{SIGTERM, 20}, Point{SIGINT, 5}, Point{SIGHUP, 100}, Point{SIGKILL, 0},
        Point{SIGKILL, 1}, Point{SIGKILL, 50}, Point{SIGKILL, 300}}) {
    SCOPED_TRACE("signal " + std::to_string(point.signal) + " after " +
                 std::to_string(point.changedBeforeIt) + " files");
    ASSERT_EQ(ExitStatusOf(Start(root)), 0) << "the run to restore";
    auto converted = WriteTimes(envir);
    pid_t pid = Spawn({"--restore", "--envir", envirText.c_str(), "--json"}, report);
    int status = 0;
    if (!WaitForChanges(pid, envir, converted, point.changedBeforeIt, status)) {
      // Done before the signal: nothing to repeat.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      EXPECT_TRUE(FilesBelow(envir) == original);
      continue;
    }
    kill(pid, point.signal);
    waitpid(pid, &status, 0);
    if (point.signal != SIGKILL) {
      ASSERT_TRUE(WIFEXITED(status));
      if (WEXITSTATUS(status) == 0) continue;  // its last file was in hand
      EXPECT_EQ(WEXITSTATUS(status), 130);
      const auto summary = nlohmann::json::parse(ReadBytes(report));
      EXPECT_EQ(summary["result"], "interrupted");
      EXPECT_TRUE(summary["error"].get<std::string>().starts_with("the restore was interrupted"))
          << summary["error"];
      const auto documented = larkspan::testing::DocumentedShapes().at("a restore");
      EXPECT_EQ(larkspan::testing::KeysOf(summary), documented.keys);
      EXPECT_TRUE(documented.results.contains("interrupted"));
      for (const auto& [relative, bytes] : FilesBelow(envir)) {
        EXPECT_EQ(relative.filename().string().find(".larkspan-"), std::string::npos)
            << "temporary file left by the stopped restore: " << relative;
      }
    }
    if (!fs::exists(envir / ".larkspan" / "run-record")) {
      // Killed while it cleared the record: every file was back.
      EXPECT_TRUE(FilesBelow(envir) == original);
      continue;
    }
    ++stoppedMidWay;
    EXPECT_EQ(ExitStatusOf(Spawn({"--restore", "--envir", envirText.c_str(), "--json"}, report)), 0)
        << ReadBytes(report);
    EXPECT_TRUE(FilesBelow(envir) == original) << "the tree differs from the one before the run";
    EXPECT_FALSE(fs::exists(envir / ".larkspan" / "run-record"));
  }
  EXPECT_GE(stoppedMidWay, 4) << "the restore was stopped at many points";
}

// A stop signal while the backup question waits for its answer ends the program at once as
// interrupted, with nothing changed; it is no answer. Under a Chinese locale it says so in
// Chinese (once it did in English).
TEST_F(KillTest, AStopSignalAtTheQuestionInterruptsBeforeAnyChange) {
  fs::path root = FreshCopy("asked");
  const Tree original = FilesBelow(root / "Envir");
  int input[2];
  ASSERT_EQ(pipe(input), 0);  // kept open: the question waits for an answer that never comes
  std::string envir = (root / "Envir").string();
  const char* arguments[] = {LARKSPAN_CLI_PATH, "--envir", envir.c_str(), "--json", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  std::string report = (work / "asked.json").string();
  posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string messages = (work / "asked.err").string();
  posix_spawn_file_actions_addopen(&actions, 2, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> environment = {"LC_ALL=zh_CN.UTF-8"};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string_view(*variable).starts_with("LC_ALL=")) continue;
    environment.emplace_back(*variable);
  }
  std::vector<char*> environmentPointers;
  for (std::string& variable : environment) environmentPointers.push_back(variable.data());
  environmentPointers.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, LARKSPAN_CLI_PATH, &actions, nullptr, const_cast<char**>(arguments),
                        environmentPointers.data()),
            0);
  posix_spawn_file_actions_destroy(&actions);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(pid, SIGTERM);
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
    if (waited == 5000) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      close(input[0]);
      close(input[1]);
      FAIL() << "the question went on waiting after the signal";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  close(input[0]);
  close(input[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const nlohmann::json json = nlohmann::json::parse(ReadBytes(report));
  EXPECT_EQ(json["result"], "interrupted");
  EXPECT_EQ(json["error"], "在转换开始前已中断；未作任何改动");
  EXPECT_EQ(FilesBelow(root / "Envir"), original);
  EXPECT_NE(ReadBytes(messages).find("larkspan-cli: 在转换开始前已中断；未作任何改动\n"),
            std::string::npos)
      << ReadBytes(messages);
}

// What a finished conversion leaves: the tree, its log and its manual-fix list.
struct Conversion {
  Tree tree;
  std::string log;
  nlohmann::json manualFix;
};

class ResumeAfterKillTest : public KillTest {
 protected:
  ResumeAfterKillTest() : KillTest(2000) {}

  // Kills runs on the tree below `root` at points spread over the run, each time resuming,
  // then resumes it to the end; returns how many runs were killed. `wholeRecord` is the size of
  // the record of a run never killed. The kills follow the run's progress in its record, not
  // the clock, so that a busy machine moves them no later in the run.
  int KillAndResume(const fs::path& root, const fs::path& report, double wholeRecord) {
    const fs::path record = root / "Envir" / ".larkspan" / "run-record";
    // Shares of the whole record that each run adds before it is killed; 0 kills it at once.
    // They add up to well below one, so that every run is killed before it could finish.
    const double shares[] = {0.0, 0.03, 0.1, 0.05, 0.15, 0.0, 0.08, 0.12, 0.02, 0.1};
    int kills = 0;
    int status = -1;
    // The record's size, 0 while there is none.
    auto recordSize = [&record] {
      std::error_code missing;
      const std::uintmax_t size = fs::file_size(record, missing);
      return missing ? 0.0 : static_cast<double>(size);
    };
    // A resume where the record tells of an unfinished run; without a record, a run afresh.
    auto next = [&] { return Start(root, report, fs::exists(record) ? "--resume" : nullptr); };
    for (double share : shares) {
      const double sizeAtStart = recordSize();
      pid_t pid = next();
      bool exited = false;
      while (share > 0 && !exited) {
        if (recordSize() - sizeAtStart >= share * wholeRecord) break;
        exited = waitpid(pid, &status, WNOHANG) == pid;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      if (exited) {
        status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The run killed last had recorded its outcome: nothing is left to resume.
        if (status == 10) status = 0;
        break;
      }
      kill(pid, SIGKILL);
      status = ExitStatusOf(pid);
      EXPECT_NE(status, 8) << "a killed run leaves no lock behind";
      if (status == 0) break;
      ++kills;
    }
    if (status != 0) {
      const int last = ExitStatusOf(next());
      EXPECT_TRUE(last == 0 || last == 10) << last << ": " << ReadBytes(report);
    }
    return kills;
  }

  Conversion ConversionAt(const fs::path& root, const fs::path& report) {
    auto summary = nlohmann::json::parse(ReadBytes(report));
    return {FilesBelow(root / "Envir"), ReadBytes(summary["logPath"].get<std::string>()),
            summary["manualFix"]};
  }
};

// Killed again and again at points spread over the run, each time resumed: the end is that
// of a run never killed, byte for byte, its log included.
TEST_F(ResumeAfterKillTest, AKilledRunResumedEndsAsOneNeverKilled) {
  const fs::path report = work / "report.json";
  fs::path root = FreshCopy("tree");
  const fs::path record = root / "Envir" / ".larkspan" / "run-record";
  ASSERT_EQ(ExitStatusOf(Start(root, report)), 0);
  const Conversion uninterrupted = ConversionAt(root, report);
  ASSERT_GT(uninterrupted.manualFix.size(), 0u);
  const auto wholeRecord = static_cast<double>(fs::file_size(record));

  // The same path again, so that the logs name the same files.
  fs::remove_all(root);
  root = FreshCopy("tree");
  EXPECT_GE(KillAndResume(root, report, wholeRecord), 6) << "the run was killed at many points";
  const Conversion resumed = ConversionAt(root, report);
  EXPECT_TRUE(resumed.tree == uninterrupted.tree) << "the tree differs";
  EXPECT_TRUE(resumed.log == uninterrupted.log) << "the log differs";
  EXPECT_EQ(resumed.manualFix, uninterrupted.manualFix);
  EXPECT_EQ(ExitStatusOf(Start(root, report)), 6) << "the tree is converted once";
}

// With the backup at its default, killed again and again, also while it notes a file in its
// manifest: each resume goes on with the first run's backup, and the restore gives back the
// tree from before the first run, byte for byte.
TEST_F(ResumeAfterKillTest, AKilledRunWithItsBackupResumedIsRestoredAsItWasBeforeTheFirstRun) {
  keepBackup = true;
  const fs::path report = work / "report.json";
  fs::path root = FreshCopy("tree");
  const Tree before = FilesBelow(root / "Envir");
  const fs::path record = root / "Envir" / ".larkspan" / "run-record";
  ASSERT_EQ(ExitStatusOf(Start(root, report)), 0);
  const auto wholeRecord = static_cast<double>(fs::file_size(record));
  fs::remove_all(root);
  root = FreshCopy("tree");

  EXPECT_GE(KillAndResume(root, report, wholeRecord), 6) << "the run was killed at many points";
  // A run killed before its record began may have left a folder holding only the start of
  // its manifest; every original is in the one that the resumes went on with.
  const fs::path backup = nlohmann::json::parse(ReadBytes(report))["backup"].get<std::string>();
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path() == backup || !entry.path().filename().string().starts_with("Envir-")) continue;
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.path()), fs::directory_iterator()), 1)
        << entry.path();
  }

  const std::string envir = (root / "Envir").string();
  const char* restore[] = {LARKSPAN_CLI_PATH, "--restore", "--envir", envir.c_str(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(
      posix_spawn(&pid, LARKSPAN_CLI_PATH, nullptr, nullptr, const_cast<char**>(restore), environ),
      0);
  ASSERT_EQ(ExitStatusOf(pid), 0);
  EXPECT_TRUE(FilesBelow(root / "Envir") == before) << "the tree differs from the first one";
}

// Two runs started at once on one tree: one converts, the other changes nothing.
TEST_F(KillTest, TwoRunsAtOnceConvertTheTreeOnce) {
  fs::path reference = FreshCopy("reference");
  ASSERT_EQ(ExitStatusOf(Start(reference)), 0);
  fs::path root = FreshCopy("shared");
  pid_t first = Start(root, work / "first.json");
  pid_t second = Start(root, work / "second.json");
  std::vector<int> statuses{ExitStatusOf(first), ExitStatusOf(second)};
  std::sort(statuses.begin(), statuses.end());
  EXPECT_EQ(statuses[0], 0);
  // Refused by the lock while the other runs, or by the record once it has finished.
  EXPECT_TRUE(statuses[1] == 8 || statuses[1] == 6) << statuses[1];
  EXPECT_TRUE(FilesBelow(root / "Envir") == FilesBelow(reference / "Envir"));
  for (const char* report : {"first.json", "second.json"}) {
    auto summary = nlohmann::json::parse(ReadBytes(work / report));
    if (summary["error"].is_string() &&
        summary["error"].get<std::string>().starts_with("another run is converting")) {
      EXPECT_NE(summary["error"].get<std::string>().find("(larkspan-cli)"), std::string::npos)
          << summary["error"];
    }
  }
}

}  // namespace
#endif
