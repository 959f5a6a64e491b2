#!/usr/bin/env bash
# Starts the window on a virtual X display, saves a screenshot of it to docs/window.png, and
# closes it. Needs a build (tools/setup.sh demo or test) first.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(xvfb xauth x11-utils imagemagick fonts-wqy-microhei)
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
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  set -euo pipefail
  QT_QPA_PLATFORM=xcb build/app/Larkspan &
  app=$!
  for _ in $(seq 50); do
    window=$(xwininfo -root -tree | grep -m1 "Veyra" | awk "{print \$1}") || true
    [[ -n $window ]] && break
    sleep 0.2
  done
  [[ -n $window ]] || { echo "the window did not appear" >&2; kill $app; exit 1; }
  sleep 0.5
  import -window "$window" docs/window.png
  kill $app
  wait $app || true
'
echo "docs/window.png"
