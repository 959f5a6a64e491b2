#!/usr/bin/env bash
# Installs whatever is missing on a Debian 12 machine, then builds larkspan-cli alone and runs
# the demo conversion on a scratch copy of examples/ ("demo"), or builds everything and runs
# every test ("test"): the test suite, the Debian package checked by lintian, built a second
# time, installed, used and removed again, the Windows build's suites under Wine with a
# comparison of its output against the Linux build's, the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets for a bounded time.
set -euo pipefail

mode=${1:-}
if [[ $mode != demo && $mode != test ]]; then
  echo "usage: tools/setup.sh demo|test" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
root=$(pwd)

# What the command line program needs, which is all that the demo builds.
packages=(g++ cmake ninja-build libcli11-dev nlohmann-json3-dev libfmt-dev)
# strace counts the system calls per script in tools/bench.sh.
if [[ $mode == demo ]]; then packages+=(strace); fi
if [[ $mode == test ]]; then
  # The tests, the window and the benchmarks; a CJK font, so that the window's Chinese texts
  # show on a machine that had none, and Qt's own translations, so that its dialog buttons
  # read Chinese too.
  packages+=(libgtest-dev libgmock-dev qt6-base-dev libbenchmark-dev fonts-wqy-microhei qt6-translations-l10n)
  # The Debian package: cpack finds the programs' library dependencies with file and
  # dpkg-shlibdeps, dpkg-buildflags gives its compiler flags; its menu entry is checked with
  # desktop-file-validate, and the whole package with lintian.
  packages+=(dpkg-dev file desktop-file-utils lintian)
  packages+=(clang libclang-rt-14-dev)
  # The Windows build and Wine to run it; Wine 8 takes code page 936 from a zh_CN locale, and
  # 65001 from hi_IN, which tools/wine-tests.sh compiles from the sources in locales.
  packages+=(g++-mingw-w64-x86-64-posix wine wine64 locales)
  # A virtual display and a keyboard for driving the Windows window under Wine.
  packages+=(xvfb xdotool x11-apps)
  # libfuse3 for unsynced-fs, the file system of the power-cut test, and fusermount3 to unmount it.
  packages+=(libfuse3-dev fuse3)
  # git applies the preview's patch to a copy of a tree, as an operator would.
  packages+=(git)
  # The shells whose completion scripts the tests load (bash is there already).
  packages+=(zsh fish)
fi
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [[ $mode == test ]] && ! locale -a | grep -qix 'zh_CN.utf-\?8'; then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  echo "Generating the locale zh_CN.UTF-8"
  "${sudo[@]}" sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo[@]}" locale-gen >/dev/null
fi

build=$root/build
if [[ $mode == demo ]]; then
  # A build folder made for the demo holds the command line program alone; one made before
  # keeps what it was configured with, and the demo still builds only that program.
  options=()
  if [[ ! -f $build/CMakeCache.txt ]]; then
    options=(-DLARKSPAN_BUILD_WINDOW=OFF -DLARKSPAN_BUILD_TESTS=OFF -DLARKSPAN_BUILD_BENCHMARKS=OFF)
  fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  exec cmake --build "$build" -j "$(nproc)" --target demo
fi
# Debian's build flags are named, not left to their default: a build folder that the demo made
# before dpkg-buildflags was installed would keep them off, and the package with them.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARKSPAN_BUILD_WINDOW=ON \
  -DLARKSPAN_BUILD_TESTS=ON -DLARKSPAN_BUILD_BENCHMARKS=ON -DLARKSPAN_DEBIAN_BUILD_FLAGS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")

echo "== The Debian package, installed, used and removed =="
bash tools/debian-package-test.sh

echo "== The Windows build under Wine =="
bash tools/wine-tests.sh
echo "== The Windows window under Wine, driven by keyboard =="
bash tools/wine-window-test.sh
echo "== The Qt window under Xvfb, driven by mouse and keyboard =="
bash tools/qt-window-test.sh

echo "== The tests again, with AddressSanitizer and UndefinedBehaviorSanitizer =="
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLARKSPAN_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$(nproc)"
(cd build-sanitize && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")

echo "== Fuzzing =="
bash tools/fuzz.sh "${LARKSPAN_FUZZ_SECONDS:-60}"
