#!/usr/bin/env bash
# The Debian package as an operator gets it: makes larkspan_<version>_amd64.deb from the
# build in build/, requires lintian to find no error or warning in it and a second build from
# a fresh folder to give the same bytes, installs it with apt-get, runs the installed
# larkspan-cli (--version, and a conversion of a scratch copy of examples/ that must come out
# byte for byte as the build's own program converts it), starts the installed window, then
# removes the package and requires its files gone. Needs root or sudo. A larkspan package installed before is
# removed first, so that the one tested is the one just made; it can be run again and again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

fail() {
  echo "package test: $*" >&2
  exit 1
}
# Installed, or left half-way by a failed installation or removal.
present() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Status}' larkspan 2>/dev/null) || return 1
  [[ -n $status && $status != not-installed ]]
}
# Runs apt-get quietly, and shows what it said when it fails. It waits for another apt or
# dpkg that holds the lock, rather than failing at once.
apt_get() {
  "${sudo[@]}" apt-get -y -qq -o DPkg::Lock::Timeout=300 "$@" >"$scratch/apt.txt" 2>&1 ||
    fail "apt-get $*: $(cat "$scratch/apt.txt")"
}
purge() {
  apt_get purge larkspan
}

scratch=$(mktemp -d)
cleanup() {
  if present; then purge; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# The package is made without SOURCE_DATE_EPOCH: its times must come from the commit.
package() {
  env -u SOURCE_DATE_EPOCH cmake --build "$1" -j "$(nproc)" --target package >"$scratch/package.txt" 2>&1 ||
    fail "making the package in $1 failed: $(cat "$scratch/package.txt")"
}
package "$build"
version=$(cat "$build/generated/ProductVersion.txt")
deb=$build/larkspan_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "cpack made no $deb"
echo "${deb#"$root"/}"

# Debian's own checks, the pedantic ones included: an error or a warning fails the test; the
# README says why each remaining note stands.
lintian --pedantic --fail-on error,warning "$deb" >"$scratch/lintian.txt" 2>"$scratch/lintian-err.txt" ||
  fail "lintian: $(cat "$scratch/lintian.txt" "$scratch/lintian-err.txt")"
if [[ -s $scratch/lintian.txt ]]; then sed 's/^/lintian: /' "$scratch/lintian.txt"; fi

# The same commit built again, in another folder and later, makes the same package.
rebuild=$root/build-reproduce
rm -rf "$rebuild"
cmake -S . -B "$rebuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARKSPAN_BUILD_TESTS=OFF \
  -DLARKSPAN_BUILD_BENCHMARKS=OFF -DLARKSPAN_DEBIAN_BUILD_FLAGS=ON >"$scratch/reconfigure.txt" 2>&1 ||
  fail "configuring $rebuild failed: $(cat "$scratch/reconfigure.txt")"
package "$rebuild"
cmp "$deb" "$rebuild/${deb##*/}" >&2 || fail "a second build of the package differs from the first"
rm -rf "$rebuild"
echo "A second build gives the same package"
if present; then
  echo "Removing the larkspan package installed before"
  purge
fi
# apt reads a local package as its own user; a folder that user can enter spares a warning.
chmod 755 "$scratch"
cp "$deb" "$scratch/"
apt_get install "$scratch/${deb##*/}"

[[ $(dpkg-query -W -f='${Version}' larkspan) == "$version" ]] || fail "installed version is not $version"
depends=$(dpkg-query -W -f='${Depends}' larkspan)
for dependency in libqt6widgets6 libqt6gui6 fonts-wqy-microhei qt6-translations-l10n; do
  [[ $depends == *"$dependency"* ]] || fail "the package does not depend on $dependency: $depends"
done
mapfile -t listed < <(dpkg-query -L larkspan)
files=()
for path in "${listed[@]}"; do
  if [[ -f $path ]]; then files+=("$path"); fi
done
for expected in /usr/bin/larkspan-cli /usr/bin/Larkspan /usr/share/applications/larkspan.desktop \
  /usr/share/icons/hicolor/{16x16,32x32,48x48,64x64}/apps/larkspan.png \
  /usr/share/man/man1/{larkspan-cli,Larkspan}.1.gz \
  /usr/share/doc/larkspan/{README.md,copyright,changelog.gz}; do
  [[ " ${files[*]} " == *" $expected "* ]] || fail "the package did not install $expected"
done

# The shells' completions, and bash's completing an option from the installed one.
for expected in /usr/share/bash-completion/completions/larkspan-cli \
  /usr/share/zsh/vendor-completions/_larkspan-cli /usr/share/fish/vendor_completions.d/larkspan-cli.fish; do
  [[ " ${files[*]} " == *" $expected "* ]] || fail "the package did not install $expected"
done
completed=$(bash -c 'source /usr/share/bash-completion/completions/larkspan-cli
  COMP_WORDS=(larkspan-cli --env); COMP_CWORD=1; _larkspan_cli; echo "${COMPREPLY[*]}"')
[[ $completed == --envir ]] || fail "the installed bash completion gives '$completed' for --env"
# dpkg-buildflags reached the programs: relocations bound at start-up, and the stack
# protector's check (gcc adds neither by itself).
for program in /usr/bin/larkspan-cli /usr/bin/Larkspan; do
  dynamic=$(readelf -d "$program")
  [[ $dynamic == *BIND_NOW* ]] || fail "$program is not linked with -z now"
  symbols=$(readelf --dyn-syms -W "$program")
  [[ $symbols == *__stack_chk_fail* ]] || fail "$program is built without the stack protector"
done

validation=$(desktop-file-validate /usr/share/applications/larkspan.desktop 2>&1) ||
  fail "the menu entry is not valid: $validation"

shown=$(/usr/bin/larkspan-cli --version)
[[ $shown == "larkspan-cli $version" ]] || fail "installed larkspan-cli --version says '$shown'"
echo "$shown"
for page in larkspan-cli Larkspan; do
  title=$(zcat "/usr/share/man/man1/$page.1.gz" | grep -m 1 '^\.TH ')
  [[ $title == *"\"$page $version\""* ]] || fail "the man page $page(1) is not that of $version: $title"
done
changelog=$(zcat /usr/share/doc/larkspan/changelog.gz | head -n 1)
[[ $changelog == "larkspan ($version) "* ]] || fail "the changelog is not that of $version: $changelog"

convert() {
  local program=$1 folder=$2
  cp -r "$root/examples" "$folder"
  (cd "$folder" && "$program" --envir Envir --effects Plugin/特效ID文件.txt \
    --bindings Plugin/绑定特效文件.txt --yes --json 2>"$folder.err")
}
report=$(convert /usr/bin/larkspan-cli "$scratch/installed")
[[ $report == *'"result": "complete"'* ]] ||
  fail "the installed program's run: $report $(cat "$scratch/installed.err")"
[[ $report == *"\"version\": \"$version\""* ]] || fail "the run's summary lacks the version: $report"
grep -q '\[@StdModeFunc10001\]' "$scratch/installed/Envir/Market_Def/QFunction-0.txt" ||
  fail "the installed program did not renumber the trigger labels"
compgen -G "$scratch/installed/Logs/*.log" >/dev/null || fail "the installed program wrote no log"
convert "$build/cli/larkspan-cli" "$scratch/built" >/dev/null
# The run records (.larkspan) name their own time and paths.
diff -r --exclude=.larkspan "$scratch/installed/Envir" "$scratch/built/Envir" >&2 ||
  fail "the installed program converted examples/ otherwise than the build's"
echo "The installed larkspan-cli converted examples/"

# The window starts and keeps running until it is stopped (status 124 from timeout).
window_status=0
(cd "$scratch" && QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/Larkspan) >"$scratch/window.txt" 2>&1 ||
  window_status=$?
[[ $window_status -eq 124 ]] || fail "the installed window ended with $window_status: $(cat "$scratch/window.txt")"
echo "The installed window starts"

purge
! present || fail "the package is still installed after its removal"
for path in "${files[@]}"; do
  [[ ! -e $path && ! -L $path ]] || fail "$path is left after the package's removal"
done
echo "The package is removed, and its ${#files[@]} files with it"
