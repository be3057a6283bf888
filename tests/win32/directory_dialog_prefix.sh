#!/usr/bin/env bash
# directory_dialog_prefix.sh setup|cleanup DIR
# The directory dialog's drive list needs a second drive. `setup` copies the running prefix
# ($WINEPREFIX, made by tools/wine-harness.sh) to DIR/prefix, maps Q: there to DIR/drive-q
# (a fixed disk holding the folder "inner") and starts a persistent wineserver for the copy
# (Wine takes in new drive letters when its server starts). `cleanup` stops that server and
# removes DIR.
set -euo pipefail
action=$1
dir=$(realpath -m "$2")
prefix=$dir/prefix

stop_server() {
  if [ -d "$prefix" ]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; fi
}

case $action in
  setup)
    : "${WINEPREFIX:?run under tools/wine-harness.sh}"
    stop_server
    rm -rf "$dir"
    mkdir -p "$dir/drive-q/inner"
    cp -a "$WINEPREFIX" "$prefix"
    ln -s "$dir/drive-q" "$prefix/dosdevices/q:"
    export WINEPREFIX=$prefix
    # Every program's output goes elsewhere: the services it starts would keep ctest waiting.
    wineserver -p </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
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
