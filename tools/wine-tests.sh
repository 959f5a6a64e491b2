#!/usr/bin/env bash
# The Windows build under Wine: cross-builds larkspan-cli.exe and the test suites, runs the
# suites at code page 936, then converts examples/ and a generated Envir directory with the
# Windows and the Linux program and requires every written file to be the same bytes, and
# the logs the same once their paths are spelled alike; examples/ with a GBK effect name whose
# second byte is "|" is converted again with Wine at code pages 1252 and 65001. Needs the
# Linux build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
linux_cli=$root/build/cli/larkspan-cli
generator=$root/build/bench/generate-envir
scripts=${LARKSPAN_WINE_SCRIPTS:-2000}
run=$root/tools/wine-run.sh
export WINEPREFIX=$root/build-windows/wineprefix

echo "== Cross build for Windows =="
cmake --preset windows-cross >/dev/null
cmake --build --preset windows-cross -j "$(nproc)"
windows_cli=$root/build-windows/cli/larkspan-cli.exe

# Creating a Wine prefix takes a while; it is kept in the build folder for the next run.
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "== Creating the Wine prefix =="
  "$run" wineboot --init >/dev/null 2>&1
fi

# Wine's report of a crash ends in long lists of modules and threads, which a shortened log
# keeps in place of its start: the fault and the backtrace are repeated after the run, each
# frame in a program of the build named by addr2line (frames show as "name (+0xoffset)").
show_wine_crashes() {
  local log=$1 line program offset base
  awk '/\[ RUN +\]/ {test = $0} /^Unhandled exception/ {print "in the test:" substr(test, 13)}' "$log"
  sed -n -e '/^Unhandled exception/p' -e '/^Backtrace:/,/^Modules:/p' "$log" | grep -v '^Modules:' |
    while IFS= read -r line; do
      echo "$line"
      if [[ $line =~ \ in\ ([A-Za-z0-9_-]+)\ \(\+0x([0-9a-f]+)\) ]]; then
        program=$(find "$root/build-windows" -name "${BASH_REMATCH[1]}.exe" -not -path '*/wineprefix/*' | head -n 1)
        offset=${BASH_REMATCH[2]}
        [[ -n $program ]] || continue
        base=$(x86_64-w64-mingw32-objdump -p "$program" | awk '/^ImageBase/ {print $2}')
        x86_64-w64-mingw32-addr2line -f -C -i -e "$program" "$(printf '0x%x' $((0x$base + 0x$offset)))" |
          sed 's/^/      /'
      fi
    done
}

echo "== Windows test suites under Wine, code page 936 =="
if ! ctest --preset windows-cross -j "$(nproc)"; then
  echo "== Crashes under Wine: the fault and the backtrace ==" >&2
  show_wine_crashes build-windows/Testing/Temporary/LastTest.log >&2
  exit 8
fi

compare=$root/build-windows/compare
rm -rf "$compare"
mkdir -p "$compare"

# A conversion log in UTF-8 with the folder of its run as ROOT and "/" between names.
normalised_log() {
  local log=$1 folder=$2
  iconv -f GBK -t UTF-8 "$log" | sed -e "s#${folder//\\/\\\\}#ROOT#g" -e 's#\\#/#g'
}

# Converts the tree in $2 (with Envir/ and Plugin/) with both programs and compares; $3 is
# how the Envir folder is spelled for the Windows program, which runs with the variables
# in windows_env.
windows_env=()
convert_and_compare() {
  local name=$1 tree=$2 windows_envir=$3
  local linux=$compare/$name/linux windows=$compare/$name/windows
  mkdir -p "$linux" "$windows"
  cp -r "$tree"/. "$linux"
  cp -r "$tree"/. "$windows"
  # The default backup's manifest names its own system's paths: the comparison keeps none.
  local plugin=(--effects Plugin/特效ID文件.txt --bindings Plugin/绑定特效文件.txt --yes --no-backup)
  local linux_status=0 windows_status=0
  (cd "$linux" && "$linux_cli" --envir Envir "${plugin[@]}" >"$compare/$name/linux.out" 2>&1) ||
    linux_status=$?
  (cd "$windows" && env "${windows_env[@]}" "$run" "$windows_cli" --envir "$windows_envir" \
    "${plugin[@]}" >"$compare/$name/windows.out" 2>&1) || windows_status=$?
  if [[ $linux_status != "$windows_status" ]]; then
    echo "$name: exit status $linux_status on Linux, $windows_status under Wine" >&2
    cat "$compare/$name/windows.out" >&2
    return 1
  fi
  # The run records (.larkspan) name their own process, time and paths.
  if ! diff -r --no-dereference --exclude=Logs --exclude=.larkspan "$linux" "$windows" >&2; then
    echo "$name: the converted files differ" >&2
    return 1
  fi
  local linux_log windows_log
  linux_log=$(ls "$linux"/Logs/*.log)
  windows_log=$(ls "$windows"/Logs/*.log)
  local windows_folder
  windows_folder="Z:${windows//\//\\}"
  if ! diff <(normalised_log "$linux_log" "$linux") <(normalised_log "$windows_log" "$windows_folder") >&2; then
    echo "$name: the logs differ" >&2
    return 1
  fi
  echo "$name: $(find "$windows" -type f | wc -l) files the same, exit status $linux_status, logs alike"
}

echo "== The same output from the Windows and the Linux program =="
convert_and_compare examples "$root/examples" 'Envir/'
convert_and_compare examples-backslash "$root/examples" '.\Envir\'
"$generator" "$compare/generated-input" --scripts "$scripts" --seed 11 >/dev/null
# Folder links that loop: to the Envir folder above ("up"), and to a folder walked elsewhere. The
# Windows program sees them through Wine as folders and must tell them by identity too.
ln -s ../.. "$compare/generated-input/Envir/Npc_def/Guild/up"
ln -s ../../Npc_def "$compare/generated-input/Envir/QuestDiary/Guild/loop"
convert_and_compare generated "$compare/generated-input" Envir

echo "== The same output at code pages 1252 and 65001 =="
# The data is GBK whatever the machine's code page. 質 is D9 7C in GBK, its second byte "|":
# a program that went by an English system's code page (1252) or by UTF-8 (65001) would split
# the effect line inside it. A UTF-16 script ends in a stray byte, which must stay last.
code_page_tree=$compare/code-page-input
rm -rf "$code_page_tree"
cp -r "$root/examples" "$code_page_tree"
printf '質地|5|30|8|0|-20|100|1\r\n' | iconv -f UTF-8 -t GBK >>"$code_page_tree/Plugin/特效ID文件.txt"
printf '\r\n屠龙 質地\r\n' | iconv -f UTF-8 -t GBK >>"$code_page_tree/Plugin/绑定特效文件.txt"
printf '\xFF\xFE<\0I\0t\0e\0m\0S\0h\0o\0w\0:\0\x35\0:\0a\0>\0A' >"$code_page_tree/Envir/QuestDiary/odd-utf16.txt"
# Wine 8 takes the code page from the Unix locale, never from the registry: C.UTF-8 gives
# 1252, and Hindi, whose Windows locale has no ANSI code page of its own, gives UTF-8 (65001).
# Its locale is compiled once into the build folder, so the system needs no other locale.
locales=$root/build-windows/locales
if [[ ! -d $locales/hi_IN.UTF-8 ]]; then
  mkdir -p "$locales"
  localedef -i hi_IN -f UTF-8 "$locales/hi_IN.UTF-8"
fi
for code_page in 1252 65001; do
  case $code_page in
    1252) windows_env=(LARKSPAN_WINE_LOCALE=C.UTF-8) ;;
    65001) windows_env=(LARKSPAN_WINE_LOCALE=hi_IN.UTF-8 "LOCPATH=$locales") ;;
  esac
  shown=$(env "${windows_env[@]}" "$run" "$root/build-windows/tests/show-code-page.exe" | tr -d '\r')
  if [[ $shown != "$code_page" ]]; then
    echo "Wine runs at code page $shown, not $code_page (${windows_env[*]})" >&2
    exit 9
  fi
  convert_and_compare "code-page-$code_page" "$code_page_tree" Envir
done
windows_env=()

echo "== Planted links and leftovers under Wine: nothing outside the Envir folder changes =="
# Wine shows a POSIX link as the file or folder it leads to; the Windows program must still
# write nothing outside the tree. Each case plants one thing beside a canary folder.
canary_sum() { (cd "$1" && find . -printf '%p %y %m %l\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
plant_case() {
  local name=$1 plant=$2 tree=$compare/planted-$1
  rm -rf "$tree"
  mkdir -p "$tree/canary/dir"
  cp -r "$root/examples"/. "$tree"
  printf '<ItemShow:1:a>\r\n' >"$tree/canary/x.txt"
  printf '<ItemShow:1:a>\r\n' >"$tree/canary/dir/s.txt"
  printf 'a.WIL\r\n' >"$tree/canary/EffectImageList.txt"
  printf 'root:x:0:0\n' >"$tree/canary/passwd"
  (cd "$tree" && eval "$plant")
  local before after
  before=$(canary_sum "$tree/canary")
  (cd "$tree" && "$run" "$windows_cli" --envir Envir --yes >"$tree.out" 2>&1) || true
  after=$(canary_sum "$tree/canary")
  if [[ $before != "$after" ]]; then
    echo "planted $name: the canary folder outside the tree changed" >&2
    diff <(echo "$before") <(echo "$after") >&2
    cat "$tree.out" >&2
    return 1
  fi
  echo "planted $name: nothing outside the tree changed"
}
plant_case folder-link 'ln -s ../../canary/dir Envir/Npc_def/out'
plant_case script-link 'ln -s ../../canary/x.txt Envir/Npc_def/evil.txt'
plant_case fixed-file-link 'rm Envir/EffectImageList.txt && ln -s ../canary/EffectImageList.txt Envir/EffectImageList.txt'
plant_case record-folder-link 'ln -s ../canary Envir/.larkspan'
plant_case leftover-up 'printf planted >Envir/Npc_def/.larkspan-0123456789abcdef.new && printf "..\\\\..\\\\canary\\\\passwd" >Envir/Npc_def/.larkspan-0123456789abcdef.target'
plant_case leftover-absolute 'printf planted >Envir/.larkspan-0123456789abcdef.new && printf "Z:%s" "$(pwd | tr / \\\\)\\canary\\passwd" >Envir/.larkspan-0123456789abcdef.target'
