# Writes the C++ source of GbkTable.h's table from Windows' own dump of code page 936,
# cp936.bin (written by tests/tools/DumpCodePage936.cpp): little-endian 16-bit UTF-16 units,
# 0 where the bytes are no character, in the order the table keeps.
#   cmake -DINPUT=cp936.bin -DOUTPUT=GbkTable.cpp -P WriteGbkTable.cmake
# A script, not a program, so that a cross build needs nothing that runs on the build machine.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
set(units 24194)  # 128 single bytes + 126 lead bytes x 191 trail bytes
math(EXPR expected_digits "${units} * 4")
if(NOT digits EQUAL expected_digits)
  math(EXPR bytes "${digits} / 2")
  message(FATAL_ERROR "${INPUT}: ${bytes} bytes, not the ${units} units of code page 936")
endif()
# Little-endian pairs of bytes as C++ literals, 16 to a line.
string(REGEX REPLACE "(..)(..)" "0x\\2\\1," literals "${hex}")
string(REPEAT "0x....," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " literals "${literals}")
string(REGEX REPLACE "\n    $" "" literals "${literals}")
file(WRITE "${OUTPUT}" "// Generated from core/encoding/cp936.bin by core/encoding/WriteGbkTable.cmake.
#include \"core/encoding/GbkTable.h\"

namespace larkspan::core {

const std::uint16_t kGbkTable[kGbkTableSize] = {
    ${literals}
};

}  // namespace larkspan::core
")
