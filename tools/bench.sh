#!/usr/bin/env bash
# Measures a full conversion against the I/O floor: bench/read-floor, a bare walk of the same
# folders that opens, reads to the end and closes every script and does nothing else. `cat`
# over the same scripts (started through xargs) and a scripted baseline (perl -pi renumbering
# the same tags and socket arguments) are reference rows. Trees: a generated Envir directory
# of each size given (default: 5000 50000 scripts), one shaped like real data (22,000 small
# GBK scripts, 5% of them with indexes), one script that is a single 17 MB line of 500,000
# tags, and one large script (LARKSPAN_BENCH_LARGE_MB, default 1024 MB; 0 leaves it out).
# Every time is the median of three runs on a fresh copy, page cache warm: wall time, and the
# processor time (user and system) of the floor and of larkspan-cli, which tells more on a
# machine that others use at the same time. Peak is the largest resident memory of
# larkspan-cli. Needs a build (tools/setup.sh demo).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
sizes=("$@")
((${#sizes[@]})) || sizes=(5000 50000)
bin=$root/build
work=${LARKSPAN_BENCH_DIR:-$root/build/bench-data}
large_mb=${LARKSPAN_BENCH_LARGE_MB:-1024}
mkdir -p "$work"

measure() { "$bin/bench/measure" "$@" 2>&1 >/dev/null | tail -n 1; }
seconds() { sed -E 's/.*seconds=([0-9.]+).*/\1/' <<<"$1"; }
cpu() { sed -E 's/.*cpu=([0-9.]+).*/\1/' <<<"$1"; }
peak_mb() { sed -E 's/.*peak_kb=([0-9]+).*/\1/' <<<"$1" | awk '{printf "%.1f", $1 / 1024}'; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }
# A fresh copy whose writing is on disk already, so that the run's own sync waits for the
# run's files alone.
fresh_copy() { rm -rf "$work/run" && cp -r "$1" "$work/run" && sync; }

folders=(Envir/Market_Def Envir/Npc_def Envir/QuestDiary)
# A missing script folder has no scripts.
scripts_of() { find Envir/Market_Def Envir/Npc_def Envir/QuestDiary -type f -iname '*.txt' -print0 2>/dev/null || true; }
export -f scripts_of
cat_all='scripts_of | xargs -0 cat >/dev/null'
baseline='scripts_of | xargs -0 perl -pi -e '\''s/<ItemShow:(\d+)/"<ItemShow:".($1+10000)/ge; s/^(\s*SOCKETABLEITEM(?:[ \t]+\S+){8}[ \t]+)(\d+)/$1.($2+10000)/'\'''
plugin=(--effects Plugin/特效ID文件.txt --bindings Plugin/绑定特效文件.txt)

# One row of the table: the tree, how many scripts, then floor, larkspan-cli, cat and perl -pi
# (each the median of three), the ratios to the floor, and the peak memory.
measure_tree() {
  local name=$1 tree=$2 with_perl=$3 convert=("$bin/cli/larkspan-cli" --envir Envir --yes)
  [[ -d $tree/Plugin ]] && convert+=("${plugin[@]}")
  local scripts megabytes floor=() tool=() cat_=() perl_=() floor_cpu=() tool_cpu=() peak=0 result
  scripts=$(cd "$tree" && scripts_of | tr -cd '\0' | wc -c)
  megabytes=$(cd "$tree" && scripts_of | du -cm --apparent-size --files0-from=- | tail -n 1 | cut -f1)
  for _ in 1 2 3; do
    fresh_copy "$tree"
    cd "$work/run"
    result=$(measure "$bin/bench/read-floor" "${folders[@]}")
    floor+=("$(seconds "$result")") floor_cpu+=("$(cpu "$result")")
    result=$(measure "${convert[@]}")
    tool+=("$(seconds "$result")") tool_cpu+=("$(cpu "$result")")
    peak=$(awk -v a="$peak" -v b="$(peak_mb "$result")" 'BEGIN{print (b > a ? b : a)}')
    cat_+=("$(seconds "$(measure bash -c "$cat_all")")")
    cd "$root"
    if [[ $with_perl == yes ]]; then
      fresh_copy "$tree"
      cd "$work/run"
      perl_+=("$(seconds "$(measure bash -c "$baseline")")")
      cd "$root"
    fi
  done
  local f t c p=- pr=- fc tc
  f=$(median "${floor[@]}") t=$(median "${tool[@]}") c=$(median "${cat_[@]}")
  fc=$(median "${floor_cpu[@]}") tc=$(median "${tool_cpu[@]}")
  if [[ $with_perl == yes ]]; then p=$(median "${perl_[@]}") pr=$(ratio "$p" "$f"); fi
  printf '| %s | %s | %s | %s | %s | %s | %s | **%s** | %s | %s | %s | %s | **%s** | %s |\n' \
    "$name" "$scripts" "$megabytes" "$f" "$t" "$c" "$p" "$(ratio "$t" "$f")" "$(ratio "$c" "$f")" \
    "$pr" "$fc" "$tc" "$(ratio "$tc" "$fc")" "$peak"
}

printf '| tree | scripts | MB | floor s | larkspan-cli s | cat s | perl -pi s | cli/floor | cat/floor | perl/floor | floor cpu s | cli cpu s | cli/floor cpu | peak MB |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n'
for size in "${sizes[@]}"; do
  tree=$work/tree-$size
  [[ -d $tree ]] || "$bin/bench/generate-envir" "$tree" --scripts "$size" --seed 1 >/dev/null
  measure_tree "generated" "$tree" yes
done

real=$work/real-shaped
[[ -d $real ]] || "$bin/bench/generate-envir" "$real" --scripts 22000 --seed 2 --index-percent 5 \
  --largest 150000 >/dev/null
measure_tree "real-shaped" "$real" yes

# One script of a single 17 MB line with 500,000 tags.
long=$work/long-line
if [[ ! -d $long ]]; then
  mkdir -p "$long/Envir/Market_Def" "$long/Envir/Npc_def"
  : >"$long/Envir/Market_Def/QFunction-0.txt"
  perl -e 'print map({ "<ItemShow:$_:long-line-padding>" } 1..500000), "\r\n"' >"$long/Envir/Npc_def/long.txt"
fi
measure_tree "one 17 MB line" "$long" no

# One large script of ordinary GBK lines: a tag on one line in four, some socket commands.
if ((large_mb > 0)); then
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
  measure_tree "one $large_mb MB script" "$large" no
fi
