/*
 * Checks that EscapedField and UnescapedField undo each other, so that any text can be one field
 * of a tab-separated line. Malformed escapes must give an empty optional and not a partly decoded
 * text.
 */
#include "core/lines/FieldEscaping.h"

#include <gtest/gtest.h>

#include <string>

namespace larkspan::core {
namespace {

using namespace std::string_literals;

TEST(FieldText, EscapesWhatWouldBreakALineOrAFieldAndNothingElse) {
  struct Case {
    std::string text;
    std::string field;
  };
  // The s suffix matters for the text with a zero byte: a plain literal would be taken to end
  // there, leaving only "nul".
  const Case cases[] = {
      {"plain 文字", "plain 文字"},
      {"a\tb", "a\\tb"},
      {"C:\\Envir\\x.txt", "C:\\\\Envir\\\\x.txt"},
      {"line\r\nnext", "line\\r\\nnext"},
      {"\x01\x1f\x7f"s, "\\x01\\x1F\\x7F"},
      {"nul\0byte"s, "nul\\x00byte"},
      {"\xd6\xd0", "\xd6\xd0"},  // GBK bytes stay bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(EscapedField(c.text), c.field);
    EXPECT_EQ(UnescapedField(c.field), c.text);
  }
}

TEST(FieldText, EveryByteComesBackAsItWas) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::string field = EscapedField(all);
  // These three bytes are what would end a field or a line, so none may be left in the escaped
  // form.
  EXPECT_EQ(field.find_first_of("\t\r\n"), std::string::npos);
  EXPECT_EQ(UnescapedField(field), all);
}

TEST(FieldText, AnEscapeItDoesNotWriteIsNoField) {
  // A lone backslash at the end, an unknown letter, one digit where two are needed, and digits
  // that are not hexadecimal.
  for (const char* field : {"end\\", "\\q", "\\x4", "\\x4g", "\\xZZ"}) {
    SCOPED_TRACE(field);
    EXPECT_EQ(UnescapedField(field), std::nullopt);
  }
  // A control byte written as it stands, as an earlier manifest did, is taken as it stands.
  EXPECT_EQ(UnescapedField("a\x01z"), "a\x01z");
}

}  // namespace
}  // namespace larkspan::core
