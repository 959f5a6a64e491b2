#!/usr/bin/env bash
# Starts the window on a virtual X display, saves a screenshot of it to docs/window.png, presses
# the start button and saves the confirmation question over the window to docs/confirm.png,
# and closes it; then the same for the Windows window under Wine (docs/window-win32.png,
# docs/confirm-win32.png) when the cross build (tools/setup.sh test) has made Larkspan.exe.
# Needs a build first.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(xvfb xauth x11-utils xdotool imagemagick fonts-wqy-microhei qt6-translations-l10n)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

mkdir -p docs
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  set -euo pipefail
  QT_QPA_PLATFORM=xcb build/window/qt/Larkspan &
  app=$!
  for _ in $(seq 50); do
    window=$(xwininfo -root -tree | grep -m1 "Veyra" | awk "{print \$1}") || true
    [[ -n $window ]] && break
    sleep 0.2
  done
  [[ -n $window ]] || { echo "the window did not appear" >&2; kill $app; exit 1; }
  sleep 0.5
  import -window "$window" docs/window.png
  # The start button, at the middle of its place in the layout; the question opens over the
  # window, and the screen cut to what is on it shows both.
  xdotool mousemove --window "$window" 603 127 click 1
  sleep 1
  import -window root -trim +repage docs/confirm.png
  kill $app
  wait $app || true
'
echo "docs/window.png docs/confirm.png"

windows_exe=build-windows/window/win32/Larkspan.exe
if [[ -x $windows_exe ]] && command -v wine >/dev/null; then
  export WINEPREFIX=$PWD/build-windows/wineprefix
  xvfb-run -a -s "-screen 0 800x600x24" bash -c '
    set -euo pipefail
    tools/wine-run.sh '"$windows_exe"' >/dev/null 2>&1 &
    for _ in $(seq 150); do
      window=$(xwininfo -root -tree | grep -m1 "Veyra" | awk "{print \$1}") || true
      [[ -n $window ]] && break
      sleep 0.2
    done
    [[ -n $window ]] || { echo "the Windows window did not appear" >&2; wineserver -k; exit 1; }
    sleep 1
    import -window "$window" docs/window-win32.png
    xdotool mousemove --window "$window" 603 127 click 1
    sleep 2
    import -window root -trim +repage docs/confirm-win32.png
    wineserver -k
  '
  echo "docs/window-win32.png docs/confirm-win32.png"
fi
