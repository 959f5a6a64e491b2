// The product's messages in English and in Chinese.
#include "core/messages/ProductMessages.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "core/files/FileSystem.h"

namespace larkspan::core {
namespace {

namespace fs = std::filesystem;

TEST(ProductMessages, AFileFailureIsRenderedInTheFrontEndsLanguage) {
  // Action and reason are given as English text, not as ids, so the Chinese wording has to be
  // found by comparing text.
  struct Case {
    const char* action;
    const char* reason;
    const char* english;
    const char* chinese;
  };
  // Action and reason are looked up separately. The first reason is not in the table and stays
  // English inside a Chinese sentence, while the other two are translated. The punctuation around
  // the path changes with the language too.
  const Case cases[] = {
      {"cannot open file", "No such file or directory",
       "cannot open file 'Envir/a.txt': No such file or directory",
       "无法打开文件 'Envir/a.txt'：No such file or directory"},
      {"cannot replace file", "the file is read-only",
       "cannot replace file 'Envir/a.txt': the file is read-only",
       "无法替换文件 'Envir/a.txt'：文件为只读"},
      {"cannot convert file", "not a regular file",
       "cannot convert file 'Envir/a.txt': not a regular file",
       "无法转换文件 'Envir/a.txt'：不是普通文件"},
  };
  for (const Case& c : cases) {
    core::FileError failure(c.action, fs::path("Envir") / "a.txt", c.reason);
    std::string english = c.english;
    std::string chinese = c.chinese;
#ifdef _WIN32
    // Each text holds exactly one slash, the one in the path, so replacing the first is enough.
    english.replace(english.find('/'), 1, "\\");
    chinese.replace(chinese.find('/'), 1, "\\");
#endif
    EXPECT_EQ(MessageOf(failure, MessageLanguage::English), english);
    EXPECT_EQ(MessageOf(failure, MessageLanguage::Chinese), chinese);
  }
}

// These once stayed English in the window, since they carry a number or a path.
TEST(ProductMessages, AMessageWithANumberOrAPathInsideIsTranslatedAroundIt) {
  // Each message has its values filled in already, so it is recognised by the fixed text around
  // them. Numbers and paths are copied: 4294967296 comes out unchanged between the Chinese words.
  // In the second case the reason before the semicolon is a value as well and stays English. In
  // the last one the offsets are copied, but the two layouts are translated.
  const std::pair<const char*, const char*> cases[] = {
      {"out of memory for its 4294967296 bytes", "内存不足，无法读入其 4294967296 字节"},
      {"Input/output error; its new contents are whole in 'Envir/~lk0a.tmp'",
       "Input/output error；新内容完整保存在 'Envir/~lk0a.tmp'"},
      {"an interrupted run had left a file half rewritten; it is whole again (see the log "
       "Logs/20261215101500.log), but that run had already changed this Envir directory: nothing "
       "was converted",
       "上次中断的转换留下了一个改写到一半的文件，现已恢复完整（见日志 Logs/20261215101500.log），"
       "但那次转换已改动过此Envir目录：本次未转换任何内容"},
      {"cannot finish rewriting", "无法完成改写"},
      {"another run is converting this Envir directory: larkspan-cli (process 4242). Nothing was "
       "changed",
       "另一个转换正在处理此Envir目录：larkspan-cli (process 4242)。未作任何改动"},
      {"cannot resume: the unfinished conversion of this Envir directory uses offset 10000 and the "
       "ESP plug-in's layout, this run asks for offset 10000 and the other plug-ins' layout. "
       "Nothing was changed",
       "无法继续：此Envir目录未完成的转换使用偏移10000和ESP插件的布局，本次转换要求偏移10000和其他"
       "插件的布局。未作任何改动"},
  };
  for (const auto& [english, chinese] : cases) {
    EXPECT_EQ(Translated(english, MessageLanguage::Chinese), chinese);
    // For English the text must come back untouched, whether or not it holds values.
    EXPECT_EQ(Translated(english, MessageLanguage::English), english);
  }
  // The same matching has to work for a reason inside a file failure, where action, path and
  // reason are put together and the 12 is kept.
  core::FileError failure("cannot read file", fs::path("a.txt"), "out of memory for its 12 bytes");
  EXPECT_EQ(MessageOf(failure, MessageLanguage::Chinese),
            "无法读取文件 'a.txt'：内存不足，无法读入其 12 字节");
}

TEST(ProductMessages, TextThatOnlyBeginsOrEndsLikeAMessageStaysAsItIs) {
  // A match must cover the whole text and find a value in each gap. The first text lacks its
  // number, the second and fourth have a character too many at the end, and the third has nothing
  // before the semicolon and no path after its last word.
  for (const char* text : {"out of memory for its bytes", "out of memory for its 12 bytes!",
                           "; its new contents are whole in", "the file is read-only!"}) {
    EXPECT_EQ(Translated(text, MessageLanguage::Chinese), text);
  }
}

TEST(ProductMessages, AMessageTheTableDoesNotHoldStaysAsItIs) {
  // An exception of any type is looked up by its text: "out of memory" is found although this is
  // no std::bad_alloc. Text that is not found is returned unchanged, so the user still sees it.
  EXPECT_EQ(MessageOf(std::runtime_error("out of memory"), MessageLanguage::Chinese), "内存不足");
  EXPECT_EQ(MessageOf(std::runtime_error("something else"), MessageLanguage::Chinese),
            "something else");
  EXPECT_EQ(Translated("cannot sync", MessageLanguage::English), "cannot sync");
}

}  // namespace
}  // namespace larkspan::core
