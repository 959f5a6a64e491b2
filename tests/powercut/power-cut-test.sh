#!/usr/bin/env bash
# Cuts the power at many points of a larkspan-cli run over a generated tree, on unsynced-fs, which
# keeps what was not made durable in memory and drops it at the cut. After each cut every file
# must be whole (as it was, as the run converts it, or as the run left it between two of its
# writes), a --resume on the plain folder must end with the tree of an uninterrupted run, and a
# --restore after it must give back the tree of before the run.
#
#   power-cut-test.sh UNSYNCED_FS LARKSPAN_CLI GENERATE_ENVIR
#
# Exits 77 (skipped) where unsynced-fs was not built or the system does not let it mount.
set -uo pipefail

unsynced_fs=${1:-}
cli=${2:?larkspan-cli}
generator=${3:?generate-envir}
cuts=${LARKSPAN_POWER_CUTS:-32}
export LC_ALL=C.UTF-8

skip() {
  echo "SKIPPED: $*"
  exit 77
}
[[ -n $unsynced_fs && -x $unsynced_fs ]] || skip "unsynced-fs was not built (libfuse3 was not found by pkg-config fuse3)"
[[ -c /dev/fuse ]] || skip "/dev/fuse is missing"

work=$(mktemp -d /tmp/larkspan-power-cut.XXXXXX)
unsynced_fs_pid=
mounted=
unmount() {
  if [[ -n $mounted ]]; then
    umount "$mounted" 2>/dev/null || fusermount3 -u "$mounted" 2>/dev/null || umount -l "$mounted"
    mounted=
  fi
  if [[ -n $unsynced_fs_pid ]]; then
    local status=0
    wait "$unsynced_fs_pid" 2>/dev/null || status=$?
    unsynced_fs_pid=
    if ((status != 0)); then
      echo "unsynced-fs ended with status $status:" >&2
      cat "$work/unsynced-fs.err" >&2
      return 1
    fi
  fi
}
cleanup() {
  unmount
  rm -rf "$work"
}
trap cleanup EXIT

# unsynced-fs over the folder itself: the run sees the same paths as the resume after it, and its
# record's backup folder is found there again.
mount_unsynced_fs() {
  local folder=$1
  shift
  "$unsynced_fs" "$folder" "$folder" "$@" 2>"$work/unsynced-fs.err" &
  unsynced_fs_pid=$!
  for _ in $(seq 100); do
    if mountpoint -q "$folder"; then
      mounted=$folder
      return 0
    fi
    kill -0 "$unsynced_fs_pid" 2>/dev/null || break
    sleep 0.05
  done
  wait "$unsynced_fs_pid" 2>/dev/null
  unsynced_fs_pid=
  if grep -qiE 'permission denied|operation not permitted|device not found|/dev/fuse' "$work/unsynced-fs.err"; then
    skip "unsynced-fs could not mount: $(tr '\n' ' ' <"$work/unsynced-fs.err")"
  fi
  echo "unsynced-fs did not mount on $folder:" >&2
  cat "$work/unsynced-fs.err" >&2
  exit 1
}

# Every file of a tree with its digest, the run's record and its backup folders aside.
digests() {
  (cd "$1" && find . -path ./Envir/.larkspan -prune -o -path './Envir-备份-*' -prune \
    -o -type f -print0 | sort -z | xargs -0 -r sha256sum)
}

convert() {
  local tree=$1
  shift
  (cd "$work/logs" && timeout 120 "$cli" --envir "$tree/Envir" --yes \
    --effects "$tree/Plugin/特效ID文件.txt" --bindings "$tree/Plugin/绑定特效文件.txt" "$@")
}

# unsynced-fs itself first: after a cut asked for by signal, a synced file keeps its data, and data
# written since the last sync is gone, also that of a file renamed over another.
probe="$work/probe"
mkdir -p "$probe"
mount_unsynced_fs "$probe"
printf kept | dd of="$probe/synced" conv=fsync status=none
printf lost >"$probe/unsynced"
printf old | dd of="$probe/target" conv=fsync status=none
printf new >"$probe/new" && mv "$probe/new" "$probe/target"
printf half | dd of="$probe/grown" conv=fdatasync status=none && printf ' more' >>"$probe/grown"
seen=$(cat "$probe/unsynced" "$probe/target" "$probe/grown")
kill -USR1 "$unsynced_fs_pid"
after_cut=$(cat "$probe/synced" 2>&1)
unmount || exit 1
got="$(cat "$probe/synced")|$(cat "$probe/unsynced")|$(cat "$probe/target")|$(cat "$probe/grown")"
if [[ $seen != "lostnewhalf more" || $after_cut != *"Input/output error"* ||
  $got != "kept|||half" ]]; then
  echo "unsynced-fs does not drop unsynced data as it should: read before the cut '$seen'," \
    "after it '$after_cut', left 'synced|unsynced|target|grown' as '$got'" >&2
  exit 1
fi

# A tree of scripts that change and scripts that do not, some with GBK names and one GBK folder.
mkdir -p "$work/logs"
"$generator" "$work/original" --scripts 300 --largest 20000 --seed 25 >/dev/null || exit 1
gbk_folder="$work/original/Envir/Npc_def/"$'\xb1\xc8\xc6\xe6'
mkdir "$gbk_folder"
count=0
while IFS= read -r -d '' script; do
  ((count++ < 12)) || break
  if ((count % 2)); then
    mv "$script" "$gbk_folder/"
  else
    mv "$script" "$(dirname "$script")/"$'\xc9\xcc\xb5\xea'"$(basename "$script")"
  fi
done < <(find "$work/original/Envir/Npc_def" "$work/original/Envir/QuestDiary" -maxdepth 1 \
  -name 'script*' -print0 | sort -z)

cp -a "$work/original" "$work/reference"
convert "$work/reference" >/dev/null 2>"$work/reference.err" || {
  echo "the uninterrupted run failed:" >&2
  cat "$work/reference.err" >&2
  exit 1
}
digests "$work/original" >"$work/original.sums"
digests "$work/reference" >"$work/reference.sums"
# The contents a file had between two writes of the run (the trigger file, written by the
# trigger step and then by the script step): the digests the record took before each write.
awk -F'\t' '$1 == "writing" { print $3 "  ./Envir/" $2 }' \
  "$work/reference/Envir/.larkspan/run-record" >"$work/between.sums"

# The same run on unsynced-fs, uninterrupted: unsynced-fs itself changes nothing, and counts the run.
cp -a "$work/original" "$work/counted"
mount_unsynced_fs "$work/counted" --count-file "$work/count"
convert "$work/counted" >/dev/null 2>"$work/counted.err"
status=$?
unmount || exit 1
if ((status != 0)); then
  echo "the run on unsynced-fs failed with status $status:" >&2
  cat "$work/counted.err" "$work/unsynced-fs.err" >&2
  exit 1
fi
digests "$work/counted" >"$work/counted.sums"
if ! cmp -s "$work/reference.sums" "$work/counted.sums"; then
  echo "the run on unsynced-fs left another tree than the run on the plain folder:" >&2
  diff "$work/reference.sums" "$work/counted.sums" >&2
  exit 1
fi
total=$(cat "$work/count")
echo "an uninterrupted run takes $total mutating operations"

# Cut points over the whole run, closer together while it sets up its lock, record and
# backup, and the last few.
points=()
for ((i = 0; i < cuts; ++i)); do points+=($((1 + i * (total - 1) / (cuts - 1)))); done
for ((point = 2; point <= 50 && point < total; point += 3)); do points+=("$point"); done
for ((back = 3; back >= 1; --back)); do ((total - back > 0)) && points+=($((total - back))); done
mapfile -t points < <(printf '%s\n' "${points[@]}" | sort -n -u)
# LARKSPAN_POWER_CUT_AT="17 21" cuts at those operations alone, to look into a failure.
if [[ -n ${LARKSPAN_POWER_CUT_AT:-} ]]; then read -r -a points <<<"$LARKSPAN_POWER_CUT_AT"; fi

# Lists each file that is not whole after the cut: neither its original nor its converted form
# nor a state the run passed through, or missing, or a file that no run leaves.
check_whole() {
  local tree=$1
  digests "$tree" >"$tree.sums"
  LC_ALL=C awk '
    { digest = $1; name = substr($0, 67) }
    FILENAME == ARGV[1] { original[name] = digest; names[name] = 1; next }
    FILENAME == ARGV[2] { converted[name] = digest; names[name] = 1; next }
    FILENAME == ARGV[3] { between[name, digest] = 1; next }
    {
      seen[name] = 1
      if (digest == original[name] || digest == converted[name] || (name, digest) in between) next
      if (!(name in names)) {
        base = name; sub(/.*\//, "", base)
        if (base ~ /^\.larkspan-/) next
        print name ": a file that neither the original nor the converted tree has"
        next
      }
      print name "\t" digest
    }
    END {
      for (name in names)
        if (!(name in seen) && (name in original)) print name ": missing"
    }' "$work/original.sums" "$work/reference.sums" "$work/between.sums" "$tree.sums" |
    while IFS=$'\t' read -r name digest; do
      if [[ -z ${digest:-} ]]; then
        echo "$name"
        continue
      fi
      local size original_size converted_size
      size=$(stat -c %s "$tree/$name")
      original_size=$(stat -c '%s bytes' "$work/original/$name" 2>/dev/null || echo "none: the run creates it")
      converted_size=$(stat -c %s "$work/reference/$name")
      if ((size == 0)); then
        echo "$name: empty (original $original_size; converted $converted_size bytes)"
      else
        echo "$name: holds $size bytes, neither its original ($original_size) nor its converted form ($converted_size bytes)"
      fi
    done
}

# The names whose digests differ between two lists (a name missing from one list counts).
differing() {
  LC_ALL=C join -t $'\t' -a 1 -a 2 -e none -o 0,1.2,2.2 \
    <(awk '{ print substr($0, 67) "\t" $1 }' "$1" | LC_ALL=C sort) \
    <(awk '{ print substr($0, 67) "\t" $1 }' "$2" | LC_ALL=C sort) |
    awk -F'\t' '$2 != $3 { print $1 }'
}

failed=0
for point in "${points[@]}"; do
  tree="$work/cut-$point"
  cp -a "$work/original" "$tree"
  mount_unsynced_fs "$tree" --cut-at "$point"
  convert "$tree" >/dev/null 2>"$tree.err"
  status=$?
  unmount || exit 1
  problems=()
  grep -q 'power cut' "$work/unsynced-fs.err" || problems+=("the run ended (status $status) before operation $point")
  mapfile -t -O "${#problems[@]}" problems < <(check_whole "$tree")
  convert "$tree" --resume >"$tree.resume.out" 2>"$tree.resume.err"
  resumed=$?
  # No unfinished run on record (cut before its record was on disk, or after its outcome): the
  # plain run converts a tree the cut left unchanged, or refuses a converted one (status 6).
  if ((resumed == 10)); then
    convert "$tree" >"$tree.resume.out" 2>"$tree.resume.err"
    resumed=$?
  fi
  if ((resumed != 0 && resumed != 6)); then
    problems+=("the resume on the plain folder failed with status $resumed: $(tail -n 2 "$tree.resume.err" | tr '\n' ' ')")
  fi
  digests "$tree" >"$tree.sums"
  resumed_whole=1
  if ! cmp -s "$work/reference.sums" "$tree.sums"; then
    resumed_whole=0
    mapfile -t -O "${#problems[@]}" problems < <(differing "$work/reference.sums" "$tree.sums" |
      sed 's/^/after the resume /; s/$/ is not as the uninterrupted run left it/')
  fi
  # The backup the run began, and the resume went on with, gives back the tree of before.
  if ((resumed_whole && (resumed == 0 || resumed == 6))); then
    (cd "$work/logs" && "$cli" --restore --envir "$tree/Envir") >"$tree.restore.out" 2>&1
    restored=$?
    digests "$tree" >"$tree.sums"
    if ((restored != 0)); then
      problems+=("the restore after the resume failed with status $restored: $(tail -n 2 "$tree.restore.out" | tr '\n' ' ')")
    elif ! cmp -s "$work/original.sums" "$tree.sums"; then
      mapfile -t -O "${#problems[@]}" problems < <(differing "$work/original.sums" "$tree.sums" |
        sed 's/^/after the restore /; s/$/ is not as it was before the run/')
    fi
  fi
  if ((${#problems[@]})); then
    # A cut point whose only note is a run that ended before it is no failure.
    if ((${#problems[@]} == 1)) && [[ ${problems[0]} == "the run ended"* ]]; then
      echo "cut at $point: ${problems[0]}"
    else
      failed=$((failed + 1))
      echo "cut at $point: FAILED"
      printf '  %s\n' "${problems[@]:0:8}"
      ((${#problems[@]} > 8)) && echo "  … and $((${#problems[@]} - 8)) more"
    fi
  else
    echo "cut at $point: every file whole, resumed to the uninterrupted tree, restored to the original"
  fi
  rm -rf "$tree" "$tree".*
done

echo "${#points[@]} cut points, $failed of them failed"
((failed == 0))
