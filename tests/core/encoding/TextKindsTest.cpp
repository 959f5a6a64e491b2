/*
 * Pins down, mostly at compile time, that the text types for ANSI, UTF-8 and exact path bytes
 * cannot be mixed up. The static assertions cover which conversions exist and which must be asked
 * for by name, so a constructor that loses its explicit stops the build. The tests that run then
 * cover joining, comparing, ordering, hashing and moving the bytes out and in.
 */
#include "core/encoding/TextKinds.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>

namespace larkspan::core {
namespace {

// Neither way between two kinds, nor between a kind and a plain string, without a word.
template <class From, class To>
constexpr bool kNoConversion =
    !std::is_convertible_v<From, To> && !std::is_constructible_v<To, From>;
// kNoConversion looks at one direction only, implicit and explicit, so both orders are needed.
template <class A, class B>
constexpr bool kApart = kNoConversion<A, B>&& kNoConversion<B, A>;

static_assert(kApart<AnsiString, Utf8String>);
static_assert(kApart<AnsiString, ExactPathText>);
static_assert(kApart<Utf8String, ExactPathText>);
static_assert(kApart<AnsiView, Utf8View>);
// An owned text must not lend a view of another kind, which would relabel its bytes unnoticed.
static_assert(kApart<AnsiView, Utf8String>);
static_assert(kApart<Utf8View, AnsiString>);
static_assert(kApart<AnsiView, ExactPathText>);
static_assert(kApart<Utf8View, ExactPathText>);

// From raw bytes only when asked for; never back to raw bytes by themselves.
template <class Text>
constexpr bool kBytesOnlyByName =
    !std::is_convertible_v<std::string, Text> && !std::is_convertible_v<Text, std::string> &&
    !std::is_convertible_v<Text, std::string_view> && !std::is_convertible_v<const char*, Text> &&
    !std::is_convertible_v<std::string_view, Text>;
static_assert(kBytesOnlyByName<AnsiString> && kBytesOnlyByName<AnsiView>);
static_assert(kBytesOnlyByName<Utf8String> && kBytesOnlyByName<Utf8View>);
static_assert(kBytesOnlyByName<ExactPathText>);
// Constructible here but not convertible above means that these constructors are explicit.
static_assert(std::is_constructible_v<AnsiString, std::string> &&
              std::is_constructible_v<Utf8View, std::string_view> &&
              std::is_constructible_v<ExactPathText, std::string>);

// An owned text lends a view of its own kind, as std::string does; a view stays a view.
static_assert(std::is_convertible_v<const AnsiString&, AnsiView>);
static_assert(std::is_convertible_v<const Utf8String&, Utf8View>);
// Making an owned text from a view copies the bytes, so it has to be written out.
static_assert(!std::is_convertible_v<AnsiView, AnsiString>);
// A view can therefore be passed by value as cheaply as a std::string_view.
static_assert(std::is_trivially_copyable_v<AnsiView> &&
              sizeof(AnsiView) == sizeof(std::string_view));
static_assert(sizeof(AnsiString) == sizeof(std::string));

// The literals must work in constant expressions, or these two lines do not compile.
static_assert(" (ASCII)"_ansi.bytes() == " (ASCII)");
static_assert("特效"_utf8.bytes() == "\xE7\x89\xB9\xE6\x95\x88");

TEST(TextKinds, JoinCompareAndHashByTheirBytes) {
  const AnsiString label(std::string("\xD0\xD0\xBA\xC5\xA3\xBA"));  // 行号： in GBK
  AnsiString entry = label + AnsiString::Decimal(42) + " of "_ansi;
  entry += AnsiView(std::string_view("\xC4\xE3"));
  // The literal is split before "42" because a hex escape takes all the hex digits that follow it,
  // and "\xBA42" would be one escape.
  EXPECT_EQ(entry.bytes(),
            "\xD0\xD0\xBA\xC5\xA3\xBA"
            "42 of \xC4\xE3");
  EXPECT_EQ(("a"_ansi + "b"_ansi).bytes(), "ab");

  EXPECT_EQ(entry, AnsiString(entry.view()));
  EXPECT_EQ(label.view(), AnsiView(label.bytes()));
  EXPECT_LT(ExactPathText(std::string("a/b")), ExactPathText(std::string("a/c")));
  // The larger key is inserted first, so begin() shows the ordering and not the order of
  // insertion.
  std::map<ExactPathText, int> byPath{{ExactPathText(std::string("b")), 2},
                                      {ExactPathText(std::string("a")), 1}};
  EXPECT_EQ(byPath.begin()->second, 1);
  std::unordered_set<Utf8String> seen{Utf8String(std::string("x")), Utf8String(std::string("x"))};
  EXPECT_EQ(seen.size(), 1u);
}

TEST(TextKinds, GivesItsBytesAwayWithoutACopy) {
  // 1000 characters exceed the small buffer inside a std::string. A short text would be copied on
  // a move and its address would change.
  AnsiString text(std::string(1000, 'x'));
  const char* held = text.bytes().data();
  // Called on an rvalue, bytes() hands over the string itself; the unchanged address shows that
  // the buffer moved.
  std::string bytes = std::move(text).bytes();
  EXPECT_EQ(bytes.data(), held);
  text = AnsiString(std::move(bytes));
  EXPECT_EQ(text.bytes().data(), held);
}

}  // namespace
}  // namespace larkspan::core
