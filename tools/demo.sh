#!/usr/bin/env bash
# Converts a scratch copy of examples/ in ./demo and shows what changed, and the log.
set -euo pipefail
cli=$(realpath "$1")
cd "$(dirname "$0")/.."
root=$(pwd)

rm -rf demo
cp -r examples demo
cd demo
"$cli" --envir Envir --effects Plugin/特效ID文件.txt --bindings Plugin/绑定特效文件.txt --yes

# Files without a byte-order mark are in GBK; show everything in UTF-8.
as_utf8() {
  if [[ ! -e $1 ]]; then
    return 0
  fi
  local mark
  mark=$(head -c 3 "$1" | od -An -tx1 | tr -d ' \n')
  case $mark in
    efbbbf) tail -c +4 "$1" ;;
    fffe* | feff*) iconv -f UTF-16 -t UTF-8 -c "$1" ;;
    *) iconv -f GBK -t UTF-8 -c "$1" ;;
  esac
}

echo
echo "=== What changed in demo/ ==="
while IFS= read -r -d '' file; do
  relative=${file#./}
  original=$root/examples/$relative
  if [[ -e $original ]] && cmp -s "$original" "$file"; then continue; fi
  diff -u --label "examples/$relative" --label "demo/$relative" \
    <(as_utf8 "$original" | tr -d '\r') <(as_utf8 "$file" | tr -d '\r') || true
# The run's own record and lock (.larkspan), the log and the backup are no changes to the data.
done < <(find . \( -path ./Logs -o -path './Envir-备份-*' -o -name .larkspan \) -prune -o -type f -print0 | sort -z)

log=$(ls -t Logs/*.log 2>/dev/null | head -n 1)
if [[ -n $log ]]; then
  echo
  echo "=== Conversion log demo/$log ==="
  as_utf8 "$log" | tr -d '\r'
fi
