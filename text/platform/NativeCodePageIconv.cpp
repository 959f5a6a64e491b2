// Linux has no system ANSI code page: the data sets served come from Chinese Windows
// systems, so their code page, GBK (code page 936), is used through iconv.
#include "NativeCodePage.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace larkspan::text::platform {
namespace {

constexpr const char* kAnsiCodePageName = "GBK";

iconv_t DecoderFromAnsi() {
  static iconv_t decoder = [] {
    iconv_t handle = iconv_open("UTF-32LE", kAnsiCodePageName);
    if (handle == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error("the system has no converter for code page GBK");
    }
    return handle;
  }();
  return decoder;
}

}  // namespace

bool DecodeAnsiSequence(const unsigned char* bytes, std::size_t length, char32_t& character) {
  iconv_t decoder = DecoderFromAnsi();
  iconv(decoder, nullptr, nullptr, nullptr, nullptr);
  char input[2] = {};
  for (std::size_t i = 0; i < length && i < 2; ++i) input[i] = static_cast<char>(bytes[i]);
  unsigned char output[8] = {};
  char* in = input;
  std::size_t inLeft = length;
  char* out = reinterpret_cast<char*>(output);
  std::size_t outLeft = sizeof output;
  if (iconv(decoder, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) return false;
  if (inLeft != 0 || sizeof output - outLeft != 4) return false;
  character = static_cast<char32_t>(output[0] | output[1] << 8 | output[2] << 16 |
                                    static_cast<char32_t>(output[3]) << 24);
  return true;
}

}  // namespace larkspan::text::platform
