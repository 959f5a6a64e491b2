// The product's messages in English and in Chinese.
#include "conversion/ProductMessages.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "text/FileSystem.h"

namespace larkspan::conversion {
namespace {

namespace fs = std::filesystem;

TEST(ProductMessages, AFileFailureIsRenderedInTheFrontEndsLanguage) {
  struct Case {
    const char* action;
    const char* reason;
    const char* english;
    const char* chinese;
  };
  // The action, the path and the reason go into one sentence, and action and reason are translated
  // apart from each other. The first case has a reason that is expected to stay in English inside
  // the Chinese sentence.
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
    text::FileError failure(c.action, fs::path("Envir") / "a.txt", c.reason);
    std::string english = c.english;
    std::string chinese = c.chinese;
#ifdef _WIN32
    // The failure holds a path joined with the platform's own separator. The first '/' in each
    // expected text is the one inside the path, so replacing one is enough.
    english.replace(english.find('/'), 1, "\\");
    chinese.replace(chinese.find('/'), 1, "\\");
#endif
    EXPECT_EQ(MessageOf(failure, MessageLanguage::English), english);
    EXPECT_EQ(MessageOf(failure, MessageLanguage::Chinese), chinese);
  }
}

TEST(ProductMessages, AMessageTheTableDoesNotHoldStaysAsItIs) {
  // The contrast to the next check: this text has a Chinese form, while the next one comes back
  // word for word.
  EXPECT_EQ(MessageOf(std::runtime_error("out of memory"), MessageLanguage::Chinese), "内存不足");
  EXPECT_EQ(MessageOf(std::runtime_error("something else"), MessageLanguage::Chinese),
            "something else");
  // Asking for English gives the key itself back.
  EXPECT_EQ(Translated("cannot sync", MessageLanguage::English), "cannot sync");
}

}  // namespace
}  // namespace larkspan::conversion
