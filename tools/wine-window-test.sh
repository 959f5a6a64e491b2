#!/usr/bin/env bash
# Larkspan.exe under Wine on a virtual display, driven by keyboard as a person would: types
# the three paths, starts the run, answers the question, and requires the converted tree and
# the log to be those of the Linux larkspan-cli on the same input. Then closes the window
# during a long run, answers that the run is to stop after the file in hand, and requires
# every file to be whole (as it was, or as converted) and the log written. Enter on an entry
# of the list opens it. Started again on the stopped tree, the window asks whether to finish
# that run: No changes nothing, Yes ends as an uninterrupted run. Last, by mouse: 预览 writes
# nothing but its log, 开始转换 keeps a backup beside the Envir directory that its confirmation
# names, and 还原 puts the tree back byte for byte. First of all, a close during the listing of
# 20,000 scripts is answered within a second (LARKSPAN_WINE_WINDOW_ONLY=listing runs only that).
# Then a window closed with the paths, the ESP layout and an offset typed, started again,
# converts that tree with one click and nothing typed; every other start begins with nothing
# kept. "关于" of the system menu shows the version. Last, a copy of the exe with an empty
# Larkspan.ini beside it keeps the inputs in that file instead of the registry.
# A drop, which xdotool cannot send, goes to the window through win32_window_tests.
# Needs the Linux build in build/ and the cross build in build-windows/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
run=$root/tools/wine-run.sh
window_exe=$root/build-windows/window/win32/Larkspan.exe
linux_cli=$root/build/cli/larkspan-cli
generator=$root/build/bench/generate-envir
export WINEPREFIX=$root/build-windows/wineprefix

work=$root/build-windows/window-test
rm -rf "$work"
mkdir -p "$work"
# By its real path, as the programs name it in their logs, also where build-windows is a link.
work=$(cd "$work" && pwd -P)

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1

test_name="window test"
# shellcheck source=tools/window-test-helpers.sh
source "$root/tools/window-test-helpers.sh"

# A tree with its plug-in files under ASCII names: keys for other characters cannot be
# typed reliably into Wine.
prepare() {
  local target=$1 source=$2
  mkdir -p "$target"
  cp -r "$source"/Envir "$target"/
  mkdir -p "$target/Plugin"
  cp "$source/Plugin/特效ID文件.txt" "$target/Plugin/effects.txt"
  cp "$source/Plugin/绑定特效文件.txt" "$target/Plugin/bindings.txt"
}

windows_path() { echo "Z:${1//\//\\}"; }

# Copies of the examples in $1, for the window, and in $2, converted by larkspan-cli with the
# ESP layout and offset 20000.
prepare_with_cli() {
  prepare "$1" "$root/examples"
  prepare "$2" "$root/examples"
  (cd "$2" && "$linux_cli" --envir Envir --effects Plugin/effects.txt \
    --bindings Plugin/bindings.txt --esp --offset 20000 --yes --no-backup >/dev/null 2>&1) ||
    fail "larkspan-cli failed"
}

# Waits up to $2 seconds for the process $1 to end.
wait_for_exit() {
  local pid=$1 seconds=$2
  for ((i = 0; i < seconds * 10; ++i)); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# A fresh Wine prefix has no program for ".log" files: the window then names the log in an
# information box, which is answered here when it comes.
answer_log_notice() {
  local notice
  if notice=$(wait_for_window "提示信息" 10); then
    answer_box "$notice" Return
    echo "window: the log that could not be shown is named in a box"
  fi
}

# Closes the window as a person does, with the keyboard on the window itself.
close_window() {
  local id
  id=$(xdotool search --name "Veyra" 2>/dev/null | head -n1 || true)
  [[ -n $id ]] && xdotool windowfocus "$id" 2>/dev/null || true
  xdotool key alt+F4
}

# Clicks the point $1,$2 of the window's client area, a place of the layout table: Wine draws
# the window's frame itself, 3 pixels at the sides and a caption of 20 above.
click_in_window() {
  local id
  id=$(xdotool search --onlyvisible --name "Veyra" | head -n1)
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove $((X + 3 + $1)) $((Y + 20 + $2)) click 1
}

# Starts Larkspan.exe in $1, with nothing kept from an earlier start unless keep_settings=yes.
start_window() {
  local tree=$1
  if [[ ${keep_settings:-no} != yes ]]; then
    "$run" reg delete 'HKCU\Software\Larkspan' /f >/dev/null 2>&1 || true
  fi
  (cd "$tree" && "$run" "$window_exe" >"$tree/wine.out" 2>&1) &
  window_pid=$!
  wait_for_window "Veyra" 60 >/dev/null || fail "the window did not appear"
  sleep 1
}

# Starts Larkspan.exe in $1 and types the paths of the tree in $1 into its fields: focus
# starts in the effect file's field, and Tab goes on to the binding file, the Envir
# directory and the start button. With $2 = esp, the offset $3 is typed first into the offset
# field, clicked, and Shift+Tab goes back from it to the checked radio button, the only one
# Tab reaches; Left checks the other. With $4 =
# nobackup, a click takes the check off "转换前自动备份" first, and a click on the effect
# file's field gives it the focus back.
start_window_run() {
  local tree=$1 layout=${2:-other} offset=${3:-} backup=${4:-backup}
  start_window "$tree"
  if [[ $backup == nobackup ]]; then
    click_in_window 690 30
    click_in_window 300 86
  fi
  if [[ $layout == esp ]]; then
    click_in_window 470 117  # the offset field
    xdotool key End shift+Home
    xdotool type --delay 20 "$offset"
    xdotool key shift+Tab  # the checked radio button, the only one Tab reaches
    xdotool key Left
    click_in_window 300 86
  fi
  xdotool key End shift+Home
  xdotool type --delay 20 "$(windows_path "$tree/Plugin/effects.txt")"
  xdotool key Tab
  xdotool type --delay 20 "$(windows_path "$tree/Plugin/bindings.txt")"
  xdotool key Tab
  xdotool type --delay 20 "$(windows_path "$tree/Envir")"
  [[ ${press_start:-yes} == yes ]] || return 0
  xdotool key Tab Return
  backup_question=$(wait_for_window "确认信息" 20) || fail "the backup question was not asked"
  answer_box "$backup_question" Return
}

normalised_log() {
  local log=$1 folder=$2
  iconv -f GBK -t UTF-8 "$log" | sed -e "s#${folder//\\/\\\\}#ROOT#g" -e 's#\\#/#g'
}

echo "== A close during the listing of 20,000 scripts is answered within a second =="
# The listing of the script folders comes after the quick steps and before any script is
# read: the log says the run stopped there, which tells that the close came during it.
"$generator" "$work/many" --scripts "${LARKSPAN_WINE_LISTING_SCRIPTS:-20000}" --seed 7 >/dev/null
prepare "$work/listing" "$work/many"
start_window_run "$work/listing" other "" nobackup
sleep "${LARKSPAN_WINE_LISTING_DELAY:-1}"
asked_at=$(date +%s%N)
close_window
stop_question=$(wait_for_window "确认信息" 20 "$backup_question") || fail "closing during the listing asked nothing"
answered_after=$((($(date +%s%N) - asked_at) / 1000000))
answer_box "$stop_question" Return  # Yes: stop
answer_log_notice
wait_for_exit "$window_pid" 60 || fail "the window did not close after the run stopped"
LC_ALL=C grep -q 'stopped while listing the scripts' "$work/listing"/Logs/*.log ||
  fail "the close did not come during the listing (after ${answered_after} ms)"
((answered_after < 1000)) || fail "a close during the listing was answered after ${answered_after} ms"
echo "window: a close during the listing was answered after ${answered_after} ms, and the run stopped there"
[[ ${LARKSPAN_WINE_WINDOW_ONLY:-} != listing ]] || exit 0

echo "== A drop and the system menu's 关于, sent to the window by its own test =="
"$run" "$root/build-windows/tests/win32_window_tests.exe" >"$work/win32_window_tests.out" 2>&1 || {
  cat "$work/win32_window_tests.out" >&2
  fail "win32_window_tests failed"
}
echo "window: a dropped folder and file fill their fields, 关于 shows the version"

echo "== Started again, the window converts the tree chosen before, with no typing =="
prepare_with_cli "$work/remembered" "$work/remembered-cli"
press_start=no start_window_run "$work/remembered" esp 20000
close_window
wait_for_exit "$window_pid" 30 || fail "the window did not close"
keep_settings=yes start_window "$work/remembered"
click_in_window 603 127  # 开始转换, nothing typed
confirmation=$(wait_for_window "确认信息" 20) || fail "the restarted window's run asked nothing"
answer_box "$confirmation" Return
remembered_converted() {
  diff -r -q --exclude=.larkspan "$work/remembered-cli/Envir" "$work/remembered/Envir" >/dev/null 2>&1
}
for ((i = 0; i < 600; ++i)); do
  remembered_converted && break
  sleep 0.1
done
if ! remembered_converted; then
  diff -r --exclude=.larkspan "$work/remembered-cli/Envir" "$work/remembered/Envir" >&2 || true
  fail "the restarted window did not convert the tree chosen before as larkspan-cli does"
fi
answer_log_notice
echo "window: started again, it converted the tree, layout and offset chosen before"
# Alt+Space opens the system menu, whose last entry is 关于.
xdotool key alt+space
sleep 0.5
xdotool key Up Return
about=$(wait_for_window "关于" 10) || fail "关于 of the system menu showed nothing"
answer_box "$about" Return
echo "window: 关于 of the system menu shows the version"
close_window
wait_for_exit "$window_pid" 30 || fail "the window did not close"

echo "== The window converts the examples as larkspan-cli does, ESP layout, offset 20000 =="
prepare_with_cli "$work/window" "$work/cli"
same_as_cli() {
  diff -r -q --exclude=Logs --exclude=wine.out --exclude=.larkspan --exclude='Envir-备份-*' \
    "$work/cli" "$work/window" >/dev/null 2>&1 &&
    compgen -G "$work/window/Logs/*.log" >/dev/null &&
    diff -q <(normalised_log "$work/cli"/Logs/*.log "$work/cli") \
      <(normalised_log "$work/window"/Logs/*.log "$(windows_path "$work/window")") >/dev/null 2>&1
}
start_window_run "$work/window" esp 20000
# The run has ended once the tree and the whole log are what larkspan-cli wrote.
for ((i = 0; i < 1200; ++i)); do
  same_as_cli && break
  sleep 0.1
done
if ! same_as_cli; then
  diff -r --exclude=Logs --exclude=wine.out --exclude=.larkspan --exclude='Envir-备份-*' \
    "$work/cli" "$work/window" >&2 || true
  fail "the window's conversion or log differs from larkspan-cli's"
fi
answer_log_notice
sleep 1
echo "window: the same files and log as larkspan-cli"

# Enter on a list entry opens it as a double-click does: the system's editor comes with the
# script, or a box that names the script it could not open. A click selects the first entry,
# 杂货店-3.txt, and gives the list the focus; the window draws its own caption, about 20 pixels.
window_id=$(xdotool search --name "Veyra" | head -n1)
eval "$(xdotool getwindowgeometry --shell "$window_id")"
xdotool mousemove $((X + 100)) $((Y + 20 + 168)) click 1
sleep 0.5
xdotool key Return
opened=
for ((i = 0; i < 200; ++i)); do
  if xdotool search --name "杂货店-3" >/dev/null 2>&1; then
    opened=editor
    break
  fi
  if notice=$(xdotool search --onlyvisible --name "提示信息" 2>/dev/null | head -n1) &&
    [[ -n $notice ]]; then
    opened=box
    answer_box "$notice" Return
    break
  fi
  sleep 0.1
done
[[ -n $opened ]] || fail "Enter on a list entry neither opened it nor said that it could not"
echo "window: Enter on a list entry opened it ($opened)"
sleep 1
close_window
wait_for_exit "$window_pid" 30 || fail "the window did not close after its run"

echo "== Closing the window during a run stops it after the file in hand =="
"$generator" "$work/generated" --scripts "${LARKSPAN_WINE_SCRIPTS:-2000}" --seed 5 >/dev/null
# The trigger file is written by the label step and again, as a script, by the script step: a
# stop between the two leaves a third form of it. Without tags and socket commands it has
# two forms only, like every other file.
LC_ALL=C sed -i -e '/<ItemShow:/d' -e '/SOCKETABLEITEM/d' "$work/generated/Envir/Market_Def/QFunction-0.txt"
prepare "$work/stopped" "$work/generated"
prepare "$work/reference" "$work/generated"
(cd "$work/reference" && "$linux_cli" --envir Envir --effects Plugin/effects.txt \
  --bindings Plugin/bindings.txt --yes --no-backup >/dev/null 2>&1) || fail "larkspan-cli failed"
# Without the backup: a run that kept one is not finished later, but restored and run again.
start_window_run "$work/stopped" other "" nobackup
close_window
stop_question=$(wait_for_window "确认信息" 20) || fail "closing during the run asked nothing"
answer_box "$stop_question" Return  # Yes, the default: stop after the file in hand
answer_log_notice
wait_for_exit "$window_pid" 60 || fail "the window did not close after the run stopped"
compgen -G "$work/stopped/Logs/*.log" >/dev/null || fail "the stopped run wrote no log"
# 中断 in GBK: the log says where the run stopped.
LC_ALL=C grep -q $'\xd6\xd0\xb6\xcf' "$work/stopped"/Logs/*.log || fail "the log does not say the run stopped"
damaged=0
unconverted=0
while IFS= read -r -d '' file; do
  relative=${file#"$work/generated/"}
  if [[ ! -f $work/stopped/$relative ]]; then
    echo "lost: $relative" >&2
    damaged=1
  elif cmp -s "$work/stopped/$relative" "$work/reference/$relative"; then
    :
  elif cmp -s "$work/stopped/$relative" "$file"; then
    unconverted=$((unconverted + 1))
  else
    echo "damaged: $relative" >&2
    damaged=1
  fi
done < <(cd "$work/generated" && find Envir -type f -print0 | sed -z "s#^#$work/generated/#")
# Files the run creates (the two list files) must be as larkspan-cli writes them.
# The run record (.larkspan) is the run's own.
stray=$(cd "$work/stopped" && find Envir -path Envir/.larkspan -prune -o -type f -print | while read -r f; do
  [[ -f $work/generated/$f ]] || cmp -s "$f" "$work/reference/$f" || echo "$f"
done)
[[ -z $stray ]] || { echo "stray: $stray" >&2; damaged=1; }
((damaged == 0)) || fail "a file is lost, stray, or neither as it was nor as converted"
((unconverted > 0)) || fail "the run was not stopped before its end"
echo "window: closed during a run, stopped with $unconverted files left as they were, every file whole"

echo "== Started again, the window asks whether to finish the stopped run; No is the default =="
tree_sum() {
  (cd "$1" && find Envir -path Envir/.larkspan -prune -o -type f -print0 | sort -z |
    xargs -0 md5sum 2>/dev/null)
}
before=$(tree_sum "$work/stopped")
start_window_run "$work/stopped" other "" nobackup
question=$(wait_for_window "确认信息" 20 "$backup_question") || fail "the unfinished run was not asked about"
answer_box "$question" Return  # No, the default
sleep 2
[[ $(tree_sum "$work/stopped") == "$before" ]] || fail "No to finishing the run changed files"
close_window
wait_for_exit "$window_pid" 30 || fail "the window did not close"

start_window_run "$work/stopped" other "" nobackup
question=$(wait_for_window "确认信息" 20 "$backup_question") || fail "the unfinished run was not asked about"
answer_box "$question" y  # Yes: finish the run
finished() {
  [[ $(tree_sum "$work/stopped") == "$(tree_sum "$work/reference")" ]]
}
for ((i = 0; i < 1200; ++i)); do
  finished && break
  sleep 0.1
done
finished || fail "the finished run's tree differs from larkspan-cli's uninterrupted one"
sleep 2
resumed_log=$(ls -t "$work/stopped"/Logs/*.log | head -n1)
diff <(normalised_log "$work/reference"/Logs/*.log "$work/reference") \
  <(normalised_log "$resumed_log" "$(windows_path "$work/stopped")") >&2 ||
  fail "the finished run's log differs from larkspan-cli's uninterrupted one"
answer_log_notice
close_window
wait_for_exit "$window_pid" 30 || fail "the window did not close"
echo "window: asked before finishing the stopped run; finished, it matches an uninterrupted run"

echo "== 预览, 开始转换 with the backup, and 还原 put the tree back byte for byte =="
prepare "$work/safe" "$root/examples"
cp -r "$work/safe/Envir" "$work/pristine"
press_start=no start_window_run "$work/safe"
click_in_window 739 127  # 预览
for ((i = 0; i < 300; ++i)); do
  compgen -G "$work/safe/Logs/*.log" >/dev/null && break
  sleep 0.1
done
compgen -G "$work/safe/Logs/*.log" >/dev/null || fail "the preview wrote no log"
sleep 1
diff -r "$work/pristine" "$work/safe/Envir" >&2 || fail "the preview changed the Envir directory"
[[ -z $(compgen -G "$work/safe/Envir-备份-*") ]] || fail "the preview kept a backup"
LC_ALL=C grep -q '^.*preview: the steps ran' "$work/safe"/Logs/*.log || fail "the preview's log does not say it is one"
echo "window: 预览 changed nothing and wrote its log"

click_in_window 603 127  # 开始转换
confirmation=$(wait_for_window "确认信息" 20) || fail "the conversion asked nothing"
answer_box "$confirmation" Return  # Yes, the default
for ((i = 0; i < 600; ++i)); do
  [[ $(ls "$work/safe"/Logs/*.log | wc -l) -ge 2 ]] && break
  sleep 0.1
done
answer_log_notice
backups=("$work"/safe/Envir-备份-*)
[[ ${#backups[@]} -eq 1 && -d ${backups[0]} ]] || fail "the conversion kept no backup beside the Envir directory"
cmp -s "${backups[0]}/Market_Def/QFunction-0.txt" "$work/pristine/Market_Def/QFunction-0.txt" ||
  fail "the backup does not hold the trigger file's original"
! diff -r -q "$work/pristine" "$work/safe/Envir" >/dev/null 2>&1 || fail "the conversion changed nothing"
echo "window: converted, with the originals kept in ${backups[0]##*/}"

click_in_window 864 127  # 还原
question=$(wait_for_window "确认信息" 20) || fail "还原 asked nothing"
answer_box "$question" Return  # Yes, the default
report=$(wait_for_window "提示信息" 20) || fail "还原 did not report what it did"
answer_box "$report" Return
diff -r --exclude=.larkspan "$work/pristine" "$work/safe/Envir" >&2 || fail "还原 did not put the tree back byte for byte"
[[ -z $(find "$work/safe/Envir/.larkspan" -type f ! -name lock 2>/dev/null) ]] ||
  fail "还原 left the record of the run"
close_window
wait_for_exit "$window_pid" 30 || fail "the window did not close"
echo "window: 还原 put every file back as it was"

echo "== A light-pillar step left out, converted later alone =="
# Beside the tree as larkspan-cli converts it in one run, the restored tree converted first
# without the plug-in files (Yes to going on without the light-pillar step, whose default is
# No), then with them: the window offers that step alone, and the tree is the one run's.
prepare "$work/whole" "$root/examples"
(cd "$work/whole" && "$linux_cli" --envir Envir --effects Plugin/effects.txt \
  --bindings Plugin/bindings.txt --yes >/dev/null 2>&1) || fail "larkspan-cli failed"
log_count() { compgen -G "$work/safe/Logs/*.log" | wc -l; }
# Types $1 into the effect file's field, starts the run, says Yes to its confirmation and to
# the question that follows, and waits for the run's log.
run_with_effect_file() {
  local logs_before question
  logs_before=$(log_count)
  start_window "$work/safe"
  click_in_window 300 86
  xdotool key End shift+Home
  xdotool type --delay 20 "$1"
  click_in_window 300 58
  xdotool key End shift+Home
  xdotool type --delay 20 "$(windows_path "$work/safe/Plugin/bindings.txt")"
  click_in_window 300 30
  xdotool key End shift+Home
  xdotool type --delay 20 "$(windows_path "$work/safe/Envir")"
  click_in_window 603 127
  confirmation=$(wait_for_window "确认信息" 20) || fail "the conversion asked nothing"
  answer_box "$confirmation" Return
  question=$(wait_for_window "确认信息" 20 "$confirmation") || fail "$2 was not asked"
  answer_box "$question" y
  for ((i = 0; i < 600; ++i)); do
    (($(log_count) > logs_before)) && break
    sleep 0.1
  done
  answer_log_notice
  close_window
  wait_for_exit "$window_pid" 30 || fail "the window did not close"
}
run_with_effect_file "$(windows_path "$work/safe/Plugin/missing.txt")" "going on without the light-pillar step"
[[ ! -e $work/safe/Envir/DropEffectList.txt ]] || fail "the light-pillar step ran without its files"
run_with_effect_file "$(windows_path "$work/safe/Plugin/effects.txt")" "the light-pillar step alone"
diff -r --exclude=.larkspan "$work/whole/Envir" "$work/safe/Envir" >&2 ||
  fail "the light-pillar step converted later differs from one whole conversion"
echo "window: the light-pillar step left out was converted later alone, no index raised twice"

echo "== With a Larkspan.ini beside the exe, the inputs are kept in it, not in the registry =="
mkdir -p "$work/portable"
cp "$window_exe" "$work/portable/Larkspan.exe"
: >"$work/portable/Larkspan.ini"
prepare "$work/portable-tree" "$root/examples"
window_exe=$work/portable/Larkspan.exe press_start=no start_window_run "$work/portable-tree"
close_window
wait_for_exit "$window_pid" 30 || fail "the window did not close"
iconv -f UTF-16 -t UTF-8 "$work/portable/Larkspan.ini" |
  grep -qF "EnvirDir=\"$(windows_path "$work/portable-tree/Envir")\"" ||
  fail "the Envir path is not kept in Larkspan.ini"
! "$run" reg query 'HKCU\Software\Larkspan' >/dev/null 2>&1 || fail "the registry was written as well"
echo "window: with a Larkspan.ini beside the exe, the inputs are kept in that file"
