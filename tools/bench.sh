#!/usr/bin/env bash
# Measures a full conversion against floors, each the least a program in plain system calls
# does for one share of the job over the same three script folders:
#   (a) bench/read-floor: open, read to the end and close every script;
#   (b) bench/write-floor --mode b: (a), and every script the conversion changes renumbered
#       the same way and replaced by a new file beside it renamed over it;
#   (c) --mode c: (b) and one syncfs at the end;
#   (d) --mode d: (b) with an fsync of each new file before its rename;
#   (e) --mode e: the bare durable job, a group commit: every new file written, one syncfs,
#       every rename, one syncfs.
# larkspan-cli runs with --no-backup, as the floors keep none, and again as it runs by default,
# with a backup of every file it changes. Trees: a generated Envir directory of each size
# given (default: 5000 50000 scripts), one shaped like real data (22,000 small GBK scripts, 5%
# of them with indexes), one script that is a single 17 MB line of 500,000 tags, and one large
# script (LARKSPAN_BENCH_LARGE_MB, default 1024 MB; 0 leaves it out); LARKSPAN_BENCH_TREES
# names the trees to measure (default: "generated real-shaped long-line large"). Every program
# of a tree runs in the same round on its own fresh copy, page cache warm; each time is the
# median of LARKSPAN_BENCH_RUNS rounds (default 5): wall time in one table, processor time
# (user and system) in the other, each with its ratio to (e). Peak is the largest resident
# memory of a program over the rounds. Then, when strace is there, the system calls per script
# of (b), (e) and larkspan-cli --no-backup on a generated tree of LARKSPAN_BENCH_STRACE_SCRIPTS
# scripts (default 5000; 0 leaves it out), and on the real-shaped tree when it is measured.
# Needs a build (tools/setup.sh demo).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
sizes=("$@")
((${#sizes[@]})) || sizes=(5000 50000)
bin=$root/build
work=${LARKSPAN_BENCH_DIR:-$root/build/bench-data}
large_mb=${LARKSPAN_BENCH_LARGE_MB:-1024}
runs=${LARKSPAN_BENCH_RUNS:-5}
strace_scripts=${LARKSPAN_BENCH_STRACE_SCRIPTS:-5000}
trees=" ${LARKSPAN_BENCH_TREES:-generated real-shaped long-line large} "
mkdir -p "$work"

measure() { "$bin/bench/measure" "$@" 2>&1 >/dev/null | tail -n 1; }
field() { sed -E "s/.*$1=([0-9.]+).*/\\1/" <<<"$2"; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
largest() { printf '%s\n' "$@" | sort -g | tail -n 1; }
# A fresh copy whose writing is on disk already, so that a program's own sync waits for its
# own files alone.
fresh_copy() { rm -rf "$work/run" && cp -r "$1" "$work/run" && sync; }

folders=(Envir/Market_Def Envir/Npc_def Envir/QuestDiary)
scripts_of() { find "${folders[@]}" -type f -iname '*.txt' -print0 2>/dev/null || true; }
plugin=(--effects Plugin/特效ID文件.txt --bindings Plugin/绑定特效文件.txt)

# The programs of a round, by column; command_of sets `cmd` to one's command line, `convert`
# being larkspan-cli's for the tree.
jobs=(a b c d e cli backup)
declare -A title=([a]="(a) read" [b]="(b) replace" [c]="(c) b + syncfs" [d]="(d) b + fsync each"
  [e]="(e) group commit" [cli]="larkspan-cli" [backup]="larkspan-cli, backup")
command_of() {
  case $1 in
    a) cmd=("$bin/bench/read-floor" "${folders[@]}") ;;
    b | c | d | e) cmd=("$bin/bench/write-floor" --mode "$1" "${folders[@]}") ;;
    cli) cmd=("${convert[@]}" --no-backup) ;;
    backup) cmd=("${convert[@]}") ;;
  esac
}

header() {
  local line="| tree | scripts | MB |" rule="|---|---:|---:|"
  for job in "${jobs[@]}"; do line+=" ${title[$job]} |" rule+="---:|"; done
  if [[ $1 == cpu ]]; then
    line+=" peak MB (e) | peak MB larkspan-cli | peak MB, backup |" rule+="---:|---:|---:|"
  fi
  printf '%s\n%s\n' "$line" "$rule"
}
wall_rows=() cpu_rows=()

# Each program of the tree on its own fresh copy, `runs` rounds; one row of each table: the
# median seconds of each program with its ratio to (e).
measure_tree() {
  local name=$1 tree=$2 scripts megabytes result job round
  convert=("$bin/cli/larkspan-cli" --envir Envir --yes)
  [[ -d $tree/Plugin ]] && convert+=("${plugin[@]}")
  scripts=$(cd "$tree" && scripts_of | tr -cd '\0' | wc -c)
  megabytes=$(cd "$tree" && scripts_of | du -cm --apparent-size --files0-from=- | tail -n 1 | cut -f1)
  declare -A wall=() cpu=() peak=()
  for ((round = 0; round < runs; ++round)); do
    for job in "${jobs[@]}"; do
      fresh_copy "$tree"
      command_of "$job"
      result=$(cd "$work/run" && measure "${cmd[@]}")
      [[ $(field exit "$result") == 0 ]] || echo "$name: $job failed: $result" >&2
      wall[$job]+=" $(field seconds "$result")" cpu[$job]+=" $(field cpu "$result")"
      peak[$job]+=" $(field peak_kb "$result")"
    done
  done
  local wall_row="| $name | $scripts | $megabytes |" e_wall e_cpu w c
  local cpu_row=$wall_row
  # shellcheck disable=SC2086 # lists of numbers
  e_wall=$(median ${wall[e]}) e_cpu=$(median ${cpu[e]})
  for job in "${jobs[@]}"; do
    # shellcheck disable=SC2086
    w=$(median ${wall[$job]}) c=$(median ${cpu[$job]})
    wall_row+=$(awk -v a="$w" -v e="$e_wall" -v j="$job" \
      'BEGIN{printf(j == "cli" ? " %.3f (**%.2f**) |" : " %.3f (%.2f) |", a, a / e)}')
    cpu_row+=$(awk -v a="$c" -v e="$e_cpu" -v j="$job" \
      'BEGIN{printf(j == "cli" ? " %.3f (**%.2f**) |" : " %.3f (%.2f) |", a, a / e)}')
  done
  for job in e cli backup; do
    # shellcheck disable=SC2086
    cpu_row+=$(awk -v kb="$(largest ${peak[$job]})" 'BEGIN{printf " %.1f |", kb / 1024}')
  done
  wall_rows+=("$wall_row") cpu_rows+=("$cpu_row")
  echo "measured: $name" >&2
}

[[ $trees == *" generated "* ]] || sizes=()
for size in "${sizes[@]}"; do
  tree=$work/tree-$size
  [[ -d $tree ]] || "$bin/bench/generate-envir" "$tree" --scripts "$size" --seed 1 >/dev/null
  measure_tree "generated" "$tree"
done

real=$work/real-shaped
[[ $trees != *" real-shaped "* || -d $real ]] || "$bin/bench/generate-envir" "$real" --scripts 22000 --seed 2 --index-percent 5 \
  --largest 150000 >/dev/null
[[ $trees != *" real-shaped "* ]] || measure_tree "real-shaped" "$real"

# One script of a single 17 MB line with 500,000 tags.
long=$work/long-line
if [[ $trees == *" long-line "* && ! -d $long ]]; then
  mkdir -p "$long/Envir/Market_Def" "$long/Envir/Npc_def"
  : >"$long/Envir/Market_Def/QFunction-0.txt"
  perl -e 'print map({ "<ItemShow:$_:long-line-padding>" } 1..500000), "\r\n"' >"$long/Envir/Npc_def/long.txt"
fi
[[ $trees != *" long-line "* ]] || measure_tree "one 17 MB line" "$long"

# One large script of ordinary GBK lines: a tag on one line in four, some socket commands.
if ((large_mb > 0)) && [[ $trees == *" large "* ]]; then
  large=$work/large-$large_mb
  if [[ ! -d $large ]]; then
    mkdir -p "$large/Envir/Market_Def" "$large/Envir/Npc_def"
    : >"$large/Envir/Market_Def/QFunction-0.txt"
    perl -e '
      my $limit = $ARGV[0] * 1024 * 1024; my ($size, $n) = (0, 0);
      while ($size < $limit) {
        $n = $n % 60000 + 1;
        my $block = "<ItemShow:$n:\xcd\xc0\xc1\xfa>\xbb\xb6\xd3\xad\xb9\xe2\xc1\xd9\r\n"
          . "#IF\r\nCHECKITEM \xbd\xf0\xb4\xb4\xd2\xa9 1\r\n#ACT\r\nGIVE \xbd\xf0\xb4\xb4\xd2\xa9 1\r\n"
          . ($n % 8 ? "SENDMSG 6 \xbb\xb6\xd3\xad\r\n" : "SOCKETABLEITEM 1 2 3 4 5 6 7 8 $n\r\n");
        print $block; $size += length $block;
      }' "$large_mb" >"$large/Envir/Npc_def/large.txt"
  fi
  measure_tree "one $large_mb MB script" "$large"
fi

printf 'Wall time, seconds and ratio to (e) (median of %s):\n\n' "$runs"
header wall
printf '%s\n' "${wall_rows[@]}"
printf '\nProcessor time, user and system, seconds and ratio to (e) (median of %s):\n\n' "$runs"
header cpu
printf '%s\n' "${cpu_rows[@]}"

# System calls per script: strace -f -c of (b), (e) and larkspan-cli --no-backup, each on a
# fresh copy of the tree; every call that one of them makes at least once in a hundred scripts.
strace_table() {
  local name=$1 tree=$2 job
  convert=("$bin/cli/larkspan-cli" --envir Envir --yes "${plugin[@]}")
  scripts=$(cd "$tree" && scripts_of | tr -cd '\0' | wc -c)
  for job in b e cli; do
    fresh_copy "$tree"
    command_of "$job"
    (cd "$work/run" && strace -f -c -o "$work/strace-$job.txt" "${cmd[@]}" >/dev/null 2>&1)
  done
  printf '\nSystem calls per script, %s tree of %s scripts (strace -f -c):\n\n' "$name" "$scripts"
  printf '| call | (b) replace | (e) group commit | larkspan-cli | larkspan-cli - (e) |\n'
  printf '|---|---:|---:|---:|---:|\n'
  # A summary line is "% seconds usecs/call calls [errors] name"; its calls are the fourth.
  awk -v scripts="$scripts" '
    FNR == 1 { ++job }
    $NF != "total" && $1 ~ /^[0-9.]+$/ && NF >= 5 { calls[$NF, job] += $4; names[$NF]; total[job] += $4 }
    END {
      for (name in names) {
        b = calls[name, 1] / scripts; e = calls[name, 2] / scripts; t = calls[name, 3] / scripts
        if (b >= 0.01 || e >= 0.01 || t >= 0.01)
          printf "%s\t| %s | %.2f | %.2f | %.2f | %+.2f |\n", t, name, b, e, t, t - e
      }
      printf "-1\t| all | %.2f | %.2f | %.2f | %+.2f |\n", total[1] / scripts, total[2] / scripts,
        total[3] / scripts, (total[3] - total[2]) / scripts
    }' "$work/strace-b.txt" "$work/strace-e.txt" "$work/strace-cli.txt" | sort -t$'\t' -k1,1gr | cut -f2
  awk '$NF == "total" { total[++job] = $4 }
    END { printf "\nlarkspan-cli makes %.2f times the calls of (b).\n", total[2] / total[1] }' \
    "$work/strace-b.txt" "$work/strace-cli.txt"
}

if command -v strace >/dev/null; then
  if ((strace_scripts > 0)); then
    tree=$work/tree-$strace_scripts
    [[ -d $tree ]] || "$bin/bench/generate-envir" "$tree" --scripts "$strace_scripts" --seed 1 >/dev/null
    strace_table generated "$tree"
  fi
  [[ $trees != *" real-shaped "* ]] || strace_table real-shaped "$real"
fi
