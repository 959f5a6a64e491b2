// larkspan-cli speaks one language in a run: Chinese under a Chinese locale, English otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/run/ConversionRun.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

// Windows takes the user's interface language, which a test cannot set.
#ifndef _WIN32
namespace {

namespace fs = std::filesystem;
using larkspan::testing::ProgramResult;
using larkspan::testing::TempDir;
using larkspan::testing::WriteBytes;
using Arguments = std::vector<std::string>;

// Sets LC_ALL for the programs this test runs, and puts it back.
class LocaleForPrograms {
 public:
  explicit LocaleForPrograms(const char* locale) {
    if (const char* saved = std::getenv("LC_ALL")) saved_ = saved;
    setenv("LC_ALL", locale, 1);
  }
  ~LocaleForPrograms() {
    if (saved_) {
      setenv("LC_ALL", saved_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

 private:
  std::optional<std::string> saved_;
};

// The output without the run's specified texts, which every locale shows alike.
std::string WithoutSpecifiedTexts(std::string output) {
  using namespace larkspan::core;
  for (Utf8View specified :
       {kStatusIdle, kStatusDropEffects, kStatusEffectImages, kStatusTriggers, kStatusScripts,
        kStatusDone, kConfirmText, kConfirmCaption, kMissingEnvirText, kMissingEnvirCaption}) {
    for (std::size_t at; (at = output.find(specified.bytes())) != std::string::npos;) {
      output.erase(at, specified.size());
    }
  }
  return output;
}

// The words of the output that are neither names (a path, a file name: the test gives every
// name a "." or a separator) nor options.
std::vector<std::string> WordsBesideNames(const std::string& output) {
  std::vector<std::string> words;
  std::string token;
  auto take = [&] {
    const bool isName = token.find_first_of("/\\.") != std::string::npos;
    if (!isName && !token.starts_with("--")) words.push_back(token);
    token.clear();
  };
  for (char c : output) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\'') {
      take();
    } else {
      token += c;
    }
  }
  take();
  return words;
}

// English words of three letters or more, beside the names that stay as they are.
std::vector<std::string> EnglishIn(const std::string& output) {
  static const std::regex kWord("[A-Za-z]{3,}");
  std::vector<std::string> english;
  std::string ascii = WithoutSpecifiedTexts(output);
  // A Chinese character or punctuation mark ends a word, as a space does.
  for (char& c : ascii) c = static_cast<unsigned char>(c) >= 0x80 ? ' ' : c;
  for (const std::string& word : WordsBesideNames(ascii)) {
    for (std::sregex_iterator it(word.begin(), word.end(), kWord), end; it != end; ++it) {
      const std::string found = it->str();
      // The fixed folder names Market_Def, Npc_def and QuestDiary stay as they are.
      static const std::set<std::string> kNames = {"Envir", "larkspan", "cli",       "Market",
                                                   "Def",   "Npc",      "QuestDiary"};
      if (!kNames.contains(found) && found != "def") english.push_back(found);
    }
  }
  return english;
}

// Chinese characters (U+3000 and above: CJK, full-width punctuation) outside names and the
// run's specified status and question texts.
std::vector<std::string> ChineseIn(const std::string& output) {
  std::vector<std::string> chinese;
  for (const std::string& word : WordsBesideNames(WithoutSpecifiedTexts(output))) {
    for (unsigned char byte : word) {
      if (byte >= 0xE3) {
        chinese.push_back(word);
        break;
      }
    }
  }
  return chinese;
}

class LanguageTest : public ::testing::Test {
 protected:
  LanguageTest() {
    fs::copy(LARKSPAN_EXAMPLES_DIR, work / "examples", fs::copy_options::recursive);
  }

  // Everything a run printed, on both streams.
  std::string Run(Arguments arguments, int expectedStatus) {
    ProgramResult result = larkspan::testing::RunProgram(
        LARKSPAN_CLI_PATH, larkspan::testing::WithoutDefaultBackup(arguments), work.path(), "");
    EXPECT_EQ(result.exitStatus, expectedStatus) << result.err;
    return result.out + result.err;
  }

  // What a failure, a refusal, a preview and a restore print, in this order.
  std::vector<std::string> OutputsOfEachKind() {
    const Arguments examples = {"--envir",    "examples/Envir",
                                "--effects",  "examples/Plugin/特效ID文件.txt",
                                "--bindings", "examples/Plugin/绑定特效文件.txt",
                                "--esp",      "--yes"};
    auto with = [&](Arguments more) {
      Arguments all = examples;
      all.insert(all.end(), more.begin(), more.end());
      return all;
    };
    // An Envir directory whose trigger file is missing.
    fs::create_directories(work / "empty" / "Envir" / "Market_Def");
    std::vector<std::string> outputs;
    outputs.push_back(Run({"--envir", "empty/Envir", "--yes"}, 1));
    outputs.push_back(Run({"--envir", "examples", "--yes"}, 3));  // the server's folder
    outputs.push_back(Run(with({"--backup", "backup.d", "--offset", "99999999"}), 2));
    outputs.push_back(Run(with({"--dry-run"}), 0));
    Run(with({"--backup", "backup.d"}), 0);
    outputs.push_back(Run(with({}), 6));
    outputs.push_back(Run({"--restore", "--envir", "empty/Envir"}, 1));
    WriteBytes(work / "examples" / "Envir" / "EffectImageList.txt", "edited\r\n");
    outputs.push_back(Run({"--restore", "backup.d", "--envir", "examples/Envir"}, 9));
    outputs.push_back(Run({"--restore", "backup.d", "--envir", "examples/Envir", "--force"}, 0));
    outputs.push_back(Run({"--restore", "backup.d", "--envir", "nowhere.d"}, 3));
    return outputs;
  }

  TempDir work;
};

TEST_F(LanguageTest, UnderAChineseLocaleNoEnglishWordIsPrinted) {
  LocaleForPrograms chinese("zh_CN.UTF-8");
  for (const std::string& output : OutputsOfEachKind()) {
    EXPECT_EQ(EnglishIn(output), std::vector<std::string>{}) << output;
    EXPECT_FALSE(ChineseIn(output).empty()) << output;
  }
}

TEST_F(LanguageTest, UnderTheCLocaleOnlyTheSpecifiedTextsAndNamesAreChinese) {
  LocaleForPrograms plain("C");
  for (const std::string& output : OutputsOfEachKind()) {
    EXPECT_EQ(ChineseIn(output), std::vector<std::string>{}) << output;
    EXPECT_FALSE(EnglishIn(output).empty()) << output;
  }
}

}  // namespace
#endif
