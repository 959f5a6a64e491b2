#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64 and packs them, with a short read-me in Chinese
# and English and the licence, into dist/larkspan-<version>-windows-x64.zip; the version is
# the programs' own (the project version, and git's description of a checkout that is not
# the release's tag).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

cmake --preset windows-cross >/dev/null
cmake --build --preset windows-cross -j "$(nproc)" --target Larkspan larkspan-cli
version=$(cat build-windows/generated/ProductVersion.txt)
name=larkspan-$version-windows-x64

staging=$root/build-windows/$name
rm -rf "$staging"
mkdir -p "$staging" dist
cp build-windows/window/win32/Larkspan.exe build-windows/cli/larkspan-cli.exe "$staging"/
x86_64-w64-mingw32-strip "$staging"/*.exe
# Windows' Notepad reads a UTF-8 text with its byte-order mark and CR LF line ends.
printf '\xEF\xBB\xBF' >"$staging/README.txt"
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' docs/windows-readme.txt >>"$staging/README.txt"
sed -e 's/$/\r/' LICENSE >"$staging/LICENSE.txt"
rm -f "dist/$name.zip"
(cd "$root/build-windows" && cmake -E tar cf "$root/dist/$name.zip" --format=zip "$name")
echo "dist/$name.zip"
