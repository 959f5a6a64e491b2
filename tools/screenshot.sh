#!/usr/bin/env bash
# Starts the window on a virtual X display and saves a screenshot of it to docs/window.png;
# types the paths of a scratch copy of examples/, presses 预览 and saves the window with the
# preview's list and diff to docs/preview.png; presses the start button and saves the
# confirmation, which names the backup folder, over the window to docs/confirm.png, and closes
# it. On a generated tree of 20,000 scripts it then saves the run under way, with its counts and
# the time left, to docs/progress.png, and the window after it, with its summary, to
# docs/summary.png. Then the same for the Windows window under Wine (docs/window-win32.png,
# docs/preview-win32.png, docs/confirm-win32.png, docs/progress-win32.png,
# docs/summary-win32.png) when the cross build (tools/setup.sh test) has made Larkspan.exe.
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
# The examples under names that XTEST can type: its keymap has no Chinese characters.
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
cp -r examples/Envir examples/Plugin "$shots/"
ln -s 特效ID文件.txt "$shots/Plugin/effects.txt"
ln -s 绑定特效文件.txt "$shots/Plugin/bindings.txt"
build/bench/generate-envir "$shots/big" --scripts 20000 --seed 7 >/dev/null
ln -s 特效ID文件.txt "$shots/big/Plugin/effects.txt"
ln -s 绑定特效文件.txt "$shots/big/Plugin/bindings.txt"
cp -a "$shots/big" "$shots/big-win32"  # each window converts a tree of its own
export shots
# Answers the shown box whose title holds $1 with the key $2, waiting up to $3 seconds for it:
# the key is sent again, with the keyboard given to the box, until the box is gone (a box just
# mapped takes no key yet). False when no such box came.
answer() {
  local box
  for ((i = 0; i < $3 * 5; ++i)); do
    box=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [[ -n $box ]] && break
    sleep 0.2
  done
  [[ -n $box ]] || return 1
  for ((attempt = 0; attempt < 10; ++attempt)); do
    sleep 0.5
    xdotool windowfocus "$box" 2>/dev/null || true
    sleep 0.2
    xdotool key "$2"
    sleep 0.5
    xdotool search --onlyvisible --name "" 2>/dev/null | grep -qx "$box" || return 0
  done
}
# xvfb-run is a POSIX shell script, which passes no exported function on.
answer_definition=$(declare -f answer)
export answer_definition
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -euo pipefail
  eval "$answer_definition"
  (cd "$shots" && QT_QPA_PLATFORM=xcb exec "$OLDPWD"/build/window/qt/Larkspan) &
  app=$!
  for _ in $(seq 50); do
    window=$(xwininfo -root -tree | grep -m1 "Veyra" | awk "{print \$1}") || true
    [[ -n $window ]] && break
    sleep 0.2
  done
  [[ -n $window ]] || { echo "the window did not appear" >&2; kill $app; exit 1; }
  sleep 0.5
  import -window "$window" docs/window.png
  # The path fields, 预览 and the start button, each at the middle of its place in the layout.
  for field in "86 $shots/Plugin/effects.txt" "58 $shots/Plugin/bindings.txt" "30 $shots/Envir"; do
    xdotool mousemove --window "$window" 300 "${field%% *}" click 1
    xdotool key ctrl+a
    xdotool type --delay 5 "${field#* }"
  done
  xdotool mousemove --window "$window" 739 127 click 1
  sleep 2
  # The fifth file of the list, a script with lines removed and added.
  xdotool mousemove --window "$window" 800 227 click 1
  sleep 0.5
  import -window "$window" docs/preview.png
  # The question opens over the window, and the screen cut to what is on it shows both.
  xdotool mousemove --window "$window" 603 127 click 1
  sleep 1
  import -window root -trim +repage docs/confirm.png
  answer "确认信息" Escape 5
  # The generated tree: its run under way, and the window once it has ended.
  for field in "86 $shots/big/Plugin/effects.txt" "58 $shots/big/Plugin/bindings.txt" \
    "30 $shots/big/Envir"; do
    xdotool mousemove --window "$window" 300 "${field%% *}" click 1
    xdotool key ctrl+a
    xdotool type --delay 5 "${field#* }"
  done
  xdotool mousemove --window "$window" 603 127 click 1
  answer "确认信息" Return 10
  sleep "${LARKSPAN_SHOT_PROGRESS_DELAY:-3}"
  import -window "$window" docs/progress.png
  # No program here shows a log: the window names it in a box when the run has ended.
  answer "提示信息" Return 120 || true
  sleep 1
  import -window "$window" docs/summary.png
  kill $app
  wait $app || true
'
echo "docs/window.png docs/preview.png docs/confirm.png docs/progress.png docs/summary.png"

windows_exe=build-windows/window/win32/Larkspan.exe
if [[ -x $windows_exe ]] && command -v wine >/dev/null; then
  export WINEPREFIX=$PWD/build-windows/wineprefix
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -euo pipefail
    eval "$answer_definition"
    tools/wine-run.sh '"$windows_exe"' >/dev/null 2>&1 &
    for _ in $(seq 150); do
      window=$(xwininfo -root -tree | grep -m1 "Veyra" | awk "{print \$1}") || true
      [[ -n $window ]] && break
      sleep 0.2
    done
    [[ -n $window ]] || { echo "the Windows window did not appear" >&2; wineserver -k; exit 1; }
    sleep 1
    import -window "$window" docs/window-win32.png
    # Wine draws the frame itself: the client area starts 3 pixels in and 20 down.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    click() { xdotool mousemove $((X + 3 + $1)) $((Y + 20 + $2)) click 1; }
    for field in "86 $shots/Plugin/effects.txt" "58 $shots/Plugin/bindings.txt" "30 $shots/Envir"; do
      click 300 "${field%% *}"
      xdotool key End shift+Home
      path=${field#* }
      xdotool type --delay 20 "Z:${path//\//\\}"
    done
    click 739 127
    sleep 3
    click 800 233  # the fifth file of the list, its rows a little taller than Qt ones
    sleep 1
    import -window "$window" docs/preview-win32.png
    click 603 127
    sleep 2
    import -window root -trim +repage docs/confirm-win32.png
    answer "确认信息" Escape 5
    for field in "86 $shots/big-win32/Plugin/effects.txt" "58 $shots/big-win32/Plugin/bindings.txt" \
      "30 $shots/big-win32/Envir"; do
      click 300 "${field%% *}"
      xdotool key End shift+Home
      path=${field#* }
      xdotool type --delay 20 "Z:${path//\//\\}"
    done
    click 603 127
    answer "确认信息" Return 20
    sleep "${LARKSPAN_SHOT_PROGRESS_DELAY_WIN32:-45}"
    import -window "$window" docs/progress-win32.png
    # A fresh Wine prefix has no program for logs: the window names the log in a box.
    answer "提示信息" Return 600 || true
    sleep 2
    import -window "$window" docs/summary-win32.png
    wineserver -k
  '
  echo "docs/window-win32.png docs/preview-win32.png docs/confirm-win32.png docs/progress-win32.png docs/summary-win32.png"
fi
