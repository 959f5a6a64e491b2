#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, in the build's own Wine prefix, at
# code page 936: Wine takes the ANSI code page from the Unix locale.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build-windows/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export LC_ALL=${LARKSPAN_WINE_LOCALE:-zh_CN.UTF-8}
exec wine "$@"
