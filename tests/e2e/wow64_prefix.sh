#!/usr/bin/env bash
# wow64_prefix.sh setup|cleanup DIR
# The end-to-end tests also run where players run the 32-bit updater: on 64-bit Windows, under
# WoW64. `setup` makes a fresh 64-bit prefix at DIR/prefix as tools/wine-harness.sh makes its
# 32-bit one (sealed, windows unmanaged, a persistent wineserver); `cleanup` stops that server
# and removes DIR. Run under the harness, for its display.
set -euo pipefail
action=$1
dir=$(realpath -m "$2")
prefix=$dir/prefix
tools_dir=$(realpath "$(dirname "$0")/../../tools")
: "${DISPLAY:?run under tools/wine-harness.sh}"
export WINEPREFIX=$prefix WINEARCH=win64

stop_server() {
  if [ -d "$prefix" ]; then wineserver -k 2>/dev/null || true; fi
}

case $action in
  setup)
    stop_server
    rm -rf "$dir"
    "$tools_dir/wine-prefix.sh" "$prefix" win64
    # Unmanaged windows, as in the harness: its display has no window manager. Every program's
    # output goes elsewhere: the services it starts would keep ctest waiting.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
    wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  cleanup)
    stop_server
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 setup|cleanup DIR" >&2
    exit 2
    ;;
esac
