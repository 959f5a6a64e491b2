#!/usr/bin/env bash
# The Qt window on a virtual X display, driven by mouse and keyboard as a person would: types
# the paths of a copy of examples/, presses 预览 and requires the tree as it was and the
# preview's log written, presses 开始转换 and answers its confirmation, which names the backup
# kept beside the Envir directory, and requires the tree converted as larkspan-cli converts it
# and the originals in that backup; then presses 还原, answers, and requires every file back
# byte for byte. Last, it chooses another tree, the ESP layout and an offset, lets a preview
# start (a run keeps its inputs as it starts), and starts the window again: one click on
# 开始转换 converts that tree as larkspan-cli does, with nothing typed. Needs the Linux build in
# build/ (or LARKSPAN_BUILD), xvfb and xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${LARKSPAN_BUILD:-$root/build}
window_exe=$build/window/qt/Larkspan
linux_cli=$build/cli/larkspan-cli

work=$build/qt-window-test
rm -rf "$work"
mkdir -p "$work"
# The window's settings, never the user's.
export XDG_CONFIG_HOME=$work/config

display=:$((200 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=
trap '[[ -n $app ]] && kill $app 2>/dev/null; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1

test_name="qt window test"
# shellcheck source=tools/window-test-helpers.sh
source "$root/tools/window-test-helpers.sh"

# Without a window manager the window has no frame: a place of the layout table is a place
# of the X window.
click_in_window() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
  sleep 0.2
}

# Replaces the text of the field at $1,$2 by $3.
type_into() {
  click_in_window "$1" "$2"
  xdotool key ctrl+a
  xdotool type --delay 10 "$3"
}

log_count() { compgen -G "$work/safe/Logs/*.log" | wc -l; }

mkdir -p "$work/safe" "$work/cli"
cp -r examples/Envir examples/Plugin "$work/safe/"
cp -r examples/Envir examples/Plugin "$work/cli/"
cp -r examples/Envir "$work/pristine"
(cd "$work/cli" && "$linux_cli" --envir Envir --effects Plugin/特效ID文件.txt \
  --bindings Plugin/绑定特效文件.txt --yes >/dev/null 2>&1) || fail "larkspan-cli failed"

(cd "$work/safe" && QT_QPA_PLATFORM=xcb exec "$window_exe" >"$work/window.out" 2>&1) &
app=$!
window=$(wait_for_window "Veyra" 30) || fail "the window did not appear"
sleep 1
# The path fields, at the middle of their places; typed through XTEST, whose keymap has
# no Chinese characters: the plug-in files are named through links with ASCII names.
ln -s 特效ID文件.txt "$work/safe/Plugin/effects.txt"
ln -s 绑定特效文件.txt "$work/safe/Plugin/bindings.txt"
type_into 300 86 "$work/safe/Plugin/effects.txt"
type_into 300 58 "$work/safe/Plugin/bindings.txt"
type_into 300 30 "$work/safe/Envir"

echo "== 预览 =="
click_in_window 739 127
for ((i = 0; i < 100; ++i)); do
  (($(log_count) >= 1)) && break
  sleep 0.1
done
(($(log_count) == 1)) || fail "the preview wrote no log"
sleep 0.5
diff -r "$work/pristine" "$work/safe/Envir" >&2 || fail "the preview changed the Envir directory"
[[ -z $(compgen -G "$work/safe/Envir-备份-*") ]] || fail "the preview kept a backup"
echo "qt window: 预览 changed nothing and wrote its log"

echo "== 开始转换 with the backup =="
click_in_window 603 127
confirmation=$(wait_for_window "确认信息" 10) || fail "the conversion asked nothing"
answer_box "$confirmation" Return  # Yes, the default
for ((i = 0; i < 300; ++i)); do
  (($(log_count) >= 2)) && break
  sleep 0.1
done
(($(log_count) == 2)) || fail "the conversion wrote no log"
if notice=$(wait_for_window "提示信息" 3); then
  answer_box "$notice" Return  # no program here shows a log: the window names it instead
fi
diff -r --exclude=.larkspan "$work/cli/Envir" "$work/safe/Envir" >&2 ||
  fail "the window's conversion differs from larkspan-cli's"
backups=("$work"/safe/Envir-备份-*)
[[ -d ${backups[0]} ]] || fail "the conversion kept no backup beside the Envir directory"
cmp -s "${backups[0]}/Market_Def/QFunction-0.txt" "$work/pristine/Market_Def/QFunction-0.txt" ||
  fail "the backup does not hold the trigger file's original"
echo "qt window: converted as larkspan-cli does, the originals kept in ${backups[0]##*/}"

echo "== 还原 =="
click_in_window 864 127
question=$(wait_for_window "确认信息" 10) || fail "还原 asked nothing"
answer_box "$question" Return  # Yes, the default
report=$(wait_for_window "提示信息" 10) || fail "还原 did not report what it did"
answer_box "$report" Return
diff -r --exclude=.larkspan "$work/pristine" "$work/safe/Envir" >&2 ||
  fail "还原 did not put the tree back byte for byte"
[[ -z $(find "$work/safe/Envir/.larkspan" -type f ! -name lock 2>/dev/null) ]] ||
  fail "还原 left the record of the run"
echo "qt window: 还原 put every file back as it was"

echo "== A light-pillar step left out, converted later alone =="
# Types $1 into the effect file's field, starts the run, says Yes to its confirmation and to
# the question $2 that follows, and waits for the run's log.
run_with_effect_file() {
  local logs_before
  logs_before=$(log_count)
  type_into 300 86 "$1"
  click_in_window 603 127
  confirmation=$(wait_for_window "确认信息" 10) || fail "the conversion asked nothing"
  answer_box "$confirmation" Return
  question=$(wait_for_window "确认信息" 10) || fail "$2 was not asked"
  answer_box "$question" alt+y
  for ((i = 0; i < 300; ++i)); do
    (($(log_count) > logs_before)) && break
    sleep 0.1
  done
  if notice=$(wait_for_window "提示信息" 3); then answer_box "$notice" Return; fi
}
# The restored tree, converted without the plug-in files: Yes to going on without the
# light-pillar step (No is the default).
run_with_effect_file "$work/safe/Plugin/missing.txt" "going on without the light-pillar step"
[[ ! -e $work/safe/Envir/DropEffectList.txt ]] || fail "the light-pillar step ran without its files"
cmp -s "$work/cli/Envir/Market_Def/QFunction-0.txt" "$work/safe/Envir/Market_Def/QFunction-0.txt" ||
  fail "the run without the light-pillar step did not convert the trigger file"
# Given the plug-in files now, the window offers to convert that step alone: the tree then is
# that of one whole conversion, every index raised once.
run_with_effect_file "$work/safe/Plugin/effects.txt" "the light-pillar step alone"
diff -r --exclude=.larkspan "$work/cli/Envir" "$work/safe/Envir" >&2 ||
  fail "the light-pillar step converted later differs from one whole conversion"
echo "qt window: the light-pillar step left out was converted later alone, no index raised twice"

echo "== Started again, the window converts the tree chosen before, with no typing =="
mkdir -p "$work/again" "$work/again-cli"
cp -r examples/Envir examples/Plugin "$work/again/"
cp -r examples/Envir examples/Plugin "$work/again-cli/"
(cd "$work/again-cli" && "$linux_cli" --envir Envir --effects Plugin/特效ID文件.txt \
  --bindings Plugin/绑定特效文件.txt --esp --offset 20000 --yes --no-backup >/dev/null 2>&1) ||
  fail "larkspan-cli failed"
ln -s 特效ID文件.txt "$work/again/Plugin/effects.txt"
ln -s 绑定特效文件.txt "$work/again/Plugin/bindings.txt"
type_into 300 86 "$work/again/Plugin/effects.txt"
type_into 300 58 "$work/again/Plugin/bindings.txt"
type_into 300 30 "$work/again/Envir"
click_in_window 291 115  # ESP光柱插件
type_into 488 117 20000
logs_before=$(log_count)
click_in_window 739 127  # 预览
for ((i = 0; i < 100; ++i)); do
  (($(log_count) > logs_before)) && break
  sleep 0.1
done
(($(log_count) > logs_before)) || fail "the preview wrote no log"
kill "$app"
wait "$app" 2>/dev/null || true
(cd "$work/again" && QT_QPA_PLATFORM=xcb exec "$window_exe" >"$work/window-again.out" 2>&1) &
app=$!
window=$(wait_for_window "Veyra" 30) || fail "the window did not appear again"
sleep 1
click_in_window 603 127  # 开始转换, nothing typed
confirmation=$(wait_for_window "确认信息" 10) || fail "the conversion asked nothing"
answer_box "$confirmation" Return
for ((i = 0; i < 300; ++i)); do
  compgen -G "$work/again/Logs/*.log" >/dev/null && break
  sleep 0.1
done
compgen -G "$work/again/Logs/*.log" >/dev/null || fail "the restarted window's run wrote no log"
if notice=$(wait_for_window "提示信息" 3); then answer_box "$notice" Return; fi
diff -r --exclude=.larkspan "$work/again-cli/Envir" "$work/again/Envir" >&2 ||
  fail "the restarted window did not convert the tree chosen before as larkspan-cli does"
echo "qt window: started again, it converted the tree, layout and offset chosen before"
