#!/usr/bin/env bash
# gamefolder_search_prefix.sh setup|cleanup DIR
# The drive pass walks every fixed disk, so its tests need drives whose types are known and
# whose contents are theirs alone. `setup` copies the running prefix ($WINEPREFIX, made by
# tools/wine-harness.sh) to DIR/prefix and gives the copy:
#   C:  the Windows tree, typed as a network drive so that the pass does not walk it,
#   D:, G:  fixed disks, E:  an optical drive, F:  a removable drive, each an empty folder
#       under DIR/drives,
# and a persistent wineserver of its own (drive types are read when the server starts).
# `cleanup` stops that server and removes DIR.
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
    mkdir -p "$dir/drives"
    cp -a "$WINEPREFIX" "$prefix"
    for letter in d e f g; do
      mkdir "$dir/drives/$letter"
      ln -s "$dir/drives/$letter" "$prefix/dosdevices/$letter:"
    done
    printf '%s\r\n' 'REGEDIT4' '' '[HKEY_LOCAL_MACHINE\Software\Wine\Drives]' \
      '"c:"="network"' '"d:"="hd"' '"e:"="cdrom"' '"f:"="floppy"' '"g:"="hd"' \
      >"$prefix/drive_c/drives.reg"
    export WINEPREFIX=$prefix
    # Every program's output goes elsewhere: the services it starts would keep ctest waiting.
    wine reg import 'C:\drives.reg' </dev/null >/dev/null 2>&1
    wineserver -w
    rm "$prefix/drive_c/drives.reg"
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
