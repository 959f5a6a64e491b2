// The kinds of 8-bit text the tool handles, each its own type: bytes in the ANSI code page
// (the data files, the conversion log), UTF-8 (what a person reads) and the exact text of a
// path (what the tool's own files keep to name a file again). None turns into another by
// itself; each is converted only where text enters or leaves, through the functions of
// AnsiCodePage.h and PathText.h.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace larkspan::core {

struct AnsiKind {};
struct Utf8Kind {};
struct ExactPathKind {};

template <class Kind>
class OwnedText;

// Text of one kind that lives elsewhere, as std::string_view is to std::string.
template <class Kind>
class TextView {
 public:
  constexpr TextView() = default;
  constexpr explicit TextView(std::string_view bytes) : bytes_(bytes) {}

  constexpr std::string_view bytes() const { return bytes_; }
  constexpr bool empty() const { return bytes_.empty(); }
  constexpr std::size_t size() const { return bytes_.size(); }

  friend constexpr bool operator==(TextView left, TextView right) {
    return left.bytes_ == right.bytes_;
  }
  friend constexpr std::strong_ordering operator<=>(TextView left, TextView right) {
    return left.bytes_ <=> right.bytes_;
  }
  friend OwnedText<Kind> operator+(TextView left, TextView right) {
    std::string joined;
    joined.reserve(left.size() + right.size());
    joined.append(left.bytes_).append(right.bytes_);
    return OwnedText<Kind>(std::move(joined));
  }

 private:
  std::string_view bytes_;
};

// Text of one kind that owns its bytes.
template <class Kind>
class OwnedText {
 public:
  using View = TextView<Kind>;

  OwnedText() = default;
  explicit OwnedText(std::string bytes) : bytes_(std::move(bytes)) {}
  explicit OwnedText(View text) : bytes_(text.bytes()) {}

  // The decimal digits of `number`, which read the same in every kind.
  static OwnedText Decimal(std::int64_t number) { return OwnedText(std::to_string(number)); }

  const std::string& bytes() const& { return bytes_; }
  std::string bytes() && { return std::move(bytes_); }
  View view() const { return View(bytes_); }
  operator View() const { return view(); }

  bool empty() const { return bytes_.empty(); }
  std::size_t size() const { return bytes_.size(); }
  void clear() { bytes_.clear(); }

  OwnedText& operator+=(View text) {
    bytes_ += text.bytes();
    return *this;
  }

  friend bool operator==(const OwnedText&, const OwnedText&) = default;
  friend std::strong_ordering operator<=>(const OwnedText& left, const OwnedText& right) {
    return left.bytes_ <=> right.bytes_;
  }
  friend OwnedText operator+(const OwnedText& left, View right) {
    OwnedText joined;
    joined.bytes_.reserve(left.size() + right.size());
    joined.bytes_.append(left.bytes_).append(right.bytes());
    return joined;
  }
  friend OwnedText operator+(OwnedText&& left, View right) {
    left.bytes_ += right.bytes();
    return std::move(left);
  }

 private:
  std::string bytes_;
};

using AnsiView = TextView<AnsiKind>;
using AnsiString = OwnedText<AnsiKind>;
using Utf8View = TextView<Utf8Kind>;
using Utf8String = OwnedText<Utf8Kind>;
// A path as 8-bit text without loss: the name bytes where names are bytes, WTF-8 on Windows.
using ExactPathText = OwnedText<ExactPathKind>;

namespace detail {
// Not constexpr: reaching it in a literal stops the build.
inline void NonAsciiByteInAnsiLiteral() {}
}  // namespace detail

inline namespace text_literals {

// ASCII text as ANSI: the source is UTF-8, so any other character would be the wrong bytes.
consteval AnsiView operator""_ansi(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) detail::NonAsciiByteInAnsiLiteral();
  }
  return AnsiView(std::string_view(text, size));
}

// The source is UTF-8, so every literal is.
consteval Utf8View operator""_utf8(const char* text, std::size_t size) {
  return Utf8View(std::string_view(text, size));
}

}  // namespace text_literals

}  // namespace larkspan::core

template <class Kind>
struct std::hash<larkspan::core::TextView<Kind>> {
  std::size_t operator()(larkspan::core::TextView<Kind> text) const noexcept {
    return std::hash<std::string_view>()(text.bytes());
  }
};

template <class Kind>
struct std::hash<larkspan::core::OwnedText<Kind>> {
  std::size_t operator()(const larkspan::core::OwnedText<Kind>& text) const noexcept {
    return std::hash<std::string_view>()(text.bytes());
  }
};
