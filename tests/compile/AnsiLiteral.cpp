// Built twice by the tests: an ASCII literal as ANSI compiles, a Chinese one must not, as its
// UTF-8 bytes are no GBK text.
#include "core/encoding/TextKinds.h"

using namespace larkspan::core::text_literals;

#ifdef LARKSPAN_NON_ASCII
constexpr auto kLabel = "行号："_ansi;
#else
constexpr auto kLabel = "line: "_ansi;
#endif

int main() {
  return static_cast<int>(kLabel.size()) == 0;
}
