// Prints the ANSI code page the system runs at, so that a run under Wine can tell that the
// locale or the registry setting it asked for took effect.
#include <windows.h>

#include <cstdio>

int main() {
  std::printf("%u\n", GetACP());
  return 0;
}
