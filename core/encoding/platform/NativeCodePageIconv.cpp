// Linux has no system ANSI code page: the data sets served come from Chinese Windows
// systems, so their code page, GBK (code page 936), is used through iconv, completed to
// decode every byte pair exactly as Windows does.
#include "core/encoding/platform/NativeCodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace larkspan::core::platform {
namespace {

constexpr const char* kAnsiCodePageName = "GBK";

// Code page 936 on Windows gives the user-defined areas (AAA1-AFFE, F8A1-FEFE, A140-A7A0) and
// the pairs that GBK leaves unassigned in its symbol rows characters of the private use area,
// which iconv's GBK does not. Scripts use them for the game's own glyphs, so they must come
// through. Runs of consecutive pairs and characters, taken from Windows' own table.
struct PrivateUseRun {
  std::uint16_t firstPair;
  char16_t firstCharacter;
  std::uint16_t count;
};
constexpr PrivateUseRun kPrivateUseRuns[] = {
    {0xA140, 0xE4C6, 63}, {0xA180, 0xE505, 33}, {0xA240, 0xE526, 63}, {0xA280, 0xE565, 33},
    {0xA2AB, 0xE766, 6},  {0xA2E3, 0xE76C, 2},  {0xA2EF, 0xE76E, 2},  {0xA2FD, 0xE770, 2},
    {0xA340, 0xE586, 63}, {0xA380, 0xE5C5, 33}, {0xA440, 0xE5E6, 63}, {0xA480, 0xE625, 33},
    {0xA4F4, 0xE772, 11}, {0xA540, 0xE646, 63}, {0xA580, 0xE685, 33}, {0xA5F7, 0xE77D, 8},
    {0xA640, 0xE6A6, 63}, {0xA680, 0xE6E5, 33}, {0xA6B9, 0xE785, 8},  {0xA6D9, 0xE78D, 7},
    {0xA6EC, 0xE794, 2},  {0xA6F3, 0xE796, 1},  {0xA6F6, 0xE797, 9},  {0xA740, 0xE706, 63},
    {0xA780, 0xE745, 33}, {0xA7C2, 0xE7A0, 15}, {0xA7F2, 0xE7AF, 13}, {0xA896, 0xE7BC, 11},
    {0xA8BC, 0xE7C7, 1},  {0xA8BF, 0xE7C8, 1},  {0xA8C1, 0xE7C9, 4},  {0xA8EA, 0xE7CD, 21},
    {0xA958, 0xE7E2, 1},  {0xA95B, 0xE7E3, 1},  {0xA95D, 0xE7E4, 3},  {0xA989, 0xE7E7, 13},
    {0xA997, 0xE7F4, 13}, {0xA9F0, 0xE801, 15}, {0xAAA1, 0xE000, 94}, {0xABA1, 0xE05E, 94},
    {0xACA1, 0xE0BC, 94}, {0xADA1, 0xE11A, 94}, {0xAEA1, 0xE178, 94}, {0xAFA1, 0xE1D6, 94},
    {0xD7FA, 0xE810, 5},  {0xF8A1, 0xE234, 94}, {0xF9A1, 0xE292, 94}, {0xFAA1, 0xE2F0, 94},
    {0xFBA1, 0xE34E, 94}, {0xFCA1, 0xE3AC, 94}, {0xFDA1, 0xE40A, 94}, {0xFE50, 0xE815, 47},
    {0xFE80, 0xE844, 33}, {0xFEA1, 0xE468, 94},
};

bool DecodePrivateUse(unsigned pair, char32_t& character) {
  for (const PrivateUseRun& run : kPrivateUseRuns) {
    if (pair >= run.firstPair && pair < run.firstPair + run.count) {
      character = run.firstCharacter + (pair - run.firstPair);
      return true;
    }
  }
  return false;
}

iconv_t DecoderFromAnsi() {
  static iconv_t decoder = [] {
    iconv_t handle = iconv_open("UTF-32LE", kAnsiCodePageName);
    if (handle == reinterpret_cast<iconv_t>(-1)) {
      throw NoCodePageConverter();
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
  if (iconv(decoder, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
    return length == 2 &&
           DecodePrivateUse(static_cast<unsigned>(bytes[0]) << 8 | bytes[1], character);
  }
  if (inLeft != 0 || sizeof output - outLeft != 4) return false;
  character = static_cast<char32_t>(output[0] | output[1] << 8 | output[2] << 16 |
                                    static_cast<char32_t>(output[3]) << 24);
  return true;
}

}  // namespace larkspan::core::platform
