#!/usr/bin/env bash
# Measures a full conversion side by side with the I/O floor (cat over the same scripts) and
# a scripted baseline (perl -pi renumbering the same tags and socket arguments), on a
# generated Envir directory of each size given (default: 5000 50000 scripts), plus one
# script that is a single 16 MB line of 500,000 tags. Needs a build (tools/setup.sh demo).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
sizes=("$@")
((${#sizes[@]})) || sizes=(5000 50000)
bin=$root/build
work=${LARKSPAN_BENCH_DIR:-$root/build/bench-data}
mkdir -p "$work"

measure() { "$bin/bench/measure" "$@" 2>&1 >/dev/null | tail -n 1; }
seconds() { sed -E 's/.*seconds=([0-9.]+).*/\1/' <<<"$1"; }
peak_mb() { sed -E 's/.*peak_kb=([0-9]+).*/\1/' <<<"$1" | awk '{printf "%.1f", $1 / 1024}'; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
fresh_copy() { rm -rf "$work/run" && cp -r "$1" "$work/run"; }

scripts_of() { find Envir/Market_Def Envir/Npc_def Envir/QuestDiary -type f -iname '*.txt' -print0; }
export -f scripts_of
floor='scripts_of | xargs -0 cat >/dev/null'
baseline='scripts_of | xargs -0 perl -pi -e '\''s/<ItemShow:(\d+)/"<ItemShow:".($1+10000)/ge; s/^(\s*SOCKETABLEITEM(?:[ \t]+\S+){8}[ \t]+)(\d+)/$1.($2+10000)/'\'''
convert=("$bin/cli/larkspan-cli" --envir Envir --effects Plugin/特效ID文件.txt --bindings Plugin/绑定特效文件.txt --yes)

printf '| scripts | MB | larkspan-cli s | cat s | perl -pi s | vs cat | vs perl | peak MB |\n'
printf '|---:|---:|---:|---:|---:|---:|---:|---:|\n'
for size in "${sizes[@]}"; do
  tree=$work/tree-$size
  [[ -d $tree ]] || "$bin/bench/generate-envir" "$tree" --scripts "$size" --seed 1 >/dev/null
  megabytes=$(du -sm "$tree/Envir" | cut -f1)
  tool=() cat_=() perl_=() peak=0
  for _ in 1 2 3; do
    fresh_copy "$tree"
    cd "$work/run"
    result=$(measure "${convert[@]}")
    tool+=("$(seconds "$result")")
    peak=$(peak_mb "$result")
    cat_+=("$(seconds "$(measure bash -c "$floor")")")
    cd "$root"
    fresh_copy "$tree"
    cd "$work/run"
    perl_+=("$(seconds "$(measure bash -c "$baseline")")")
    cd "$root"
  done
  t=$(median "${tool[@]}") c=$(median "${cat_[@]}") p=$(median "${perl_[@]}")
  printf '| %s | %s | %s | %s | %s | %.2f | %.2f | %s |\n' "$size" "$megabytes" "$t" "$c" "$p" \
    "$(awk -v a="$t" -v b="$c" 'BEGIN{print a/b}')" "$(awk -v a="$t" -v b="$p" 'BEGIN{print a/b}')" "$peak"
done

# One script of a single 16 MB line with 500,000 tags.
long=$work/long-line
if [[ ! -d $long ]]; then
  mkdir -p "$long/Envir/Market_Def" "$long/Envir/Npc_def"
  : >"$long/Envir/Market_Def/QFunction-0.txt"
  perl -e 'print map({ "<ItemShow:$_:long-line-padding>" } 1..500000), "\r\n"' >"$long/Envir/Npc_def/long.txt"
fi
fresh_copy "$long"
cd "$work/run"
t=$(seconds "$(measure "$bin/cli/larkspan-cli" --envir Envir --yes)")
c=$(seconds "$(measure cat "$long/Envir/Npc_def/long.txt")")
cd "$root"
printf '\nOne line of %s MB with 500,000 tags: larkspan-cli %s s, cat %s s, ratio %.1f\n' \
  "$(du -m "$long/Envir/Npc_def/long.txt" | cut -f1)" "$t" "$c" "$(awk -v a="$t" -v b="$c" 'BEGIN{print a/b}')"
