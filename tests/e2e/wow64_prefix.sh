#!/usr/bin/env bash
# wow64_prefix.sh setup|cleanup PREFIX
# The end-to-end tests also run where players run the 32-bit updater: on 64-bit Windows, under
# WoW64. `setup` makes the 64-bit prefix at PREFIX as tools/wine-harness.sh makes its 32-bit one
# (tools/wine-prefix.sh: sealed, windows unmanaged, kept from the last run when it is as that
# script makes it) and makes it read-only for the run: its tests each run in a sandbox over it
# (tools/wine-sandbox.sh). `cleanup` makes it writable again. Run under the harness.
set -euo pipefail
action=$1
prefix=$(realpath -m "$2")
tools_dir=$(realpath "$(dirname "$0")/../../tools")
: "${WINEPREFIX:?run under tools/wine-harness.sh}"

release() {
  if mountpoint -q "$prefix"; then umount "$prefix"; fi
}

case $action in
  setup)
    release
    "$tools_dir/wine-prefix.sh" "$prefix" win64
    mount --bind -o ro "$prefix" "$prefix"
    ;;
  cleanup)
    release
    ;;
  *)
    echo "usage: $0 setup|cleanup PREFIX" >&2
    exit 2
    ;;
esac
