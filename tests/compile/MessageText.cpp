// Built three times by the tests: a message built from a path and UTF-8 text compiles; one
// given ANSI bytes, or UTF-8 text with the exact bytes of a path in it (a GBK name next to
// its decoded spelling), must not.
#include <filesystem>

#include "core/encoding/PathText.h"
#include "core/messages/Message.h"

using namespace larkspan::core;

int main() {
  const std::filesystem::path copy("\xb1\xb8\xb7\xdd/.larkspan-0.tmp");
#if defined(LARKSPAN_ANSI_ARGUMENT)
  const MessageArgument whole(AnsiString("\xb1\xb8\xb7\xdd"));
#elif defined(LARKSPAN_EXACT_PATH_IN_TEXT)
  const MessageArgument whole(Utf8String("'"_utf8 + ExactTextFromPath(copy)));
#else
  const MessageArgument whole(copy);
#endif
  const Message message(MessageId::NewContentsWholeIn, {Utf8String("x"_utf8), whole});
  return static_cast<int>(message.arguments().size()) == 0;
}
