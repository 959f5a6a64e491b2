// Writes Windows' own table of code page 936 (GBK), from which the build makes the program's
// table (core/encoding/WriteGbkTable.cmake). Run once on Windows or under Wine; its output is
// core/encoding/cp936.bin: little-endian 16-bit UTF-16 units, 0 where the bytes are
// no character: first the single bytes 0x80-0xFF, then every lead byte 0x81-0xFE with every trail
// byte 0x40-0xFE.
#include <windows.h>

#include <cstdio>

namespace {

unsigned Decode(const char* bytes, int length) {
  wchar_t wide[2] = {};
  int produced = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes, length, wide, 2);
  return produced == 1 ? static_cast<unsigned>(wide[0]) : 0;
}

void Put(unsigned unit, std::FILE* out) {
  std::fputc(static_cast<int>(unit & 0xFF), out);
  std::fputc(static_cast<int>(unit >> 8), out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dump-code-page-936 OUTPUT\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    char one[1] = {static_cast<char>(byte)};
    Put(Decode(one, 1), out);
  }
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      Put(Decode(two, 2), out);
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
