#!/bin/sh
# update_full_disk.sh WINE TEST_EXE FILTER [SIZE DRIVE]
# Runs the chosen cases of TEST_EXE with drive Q: (or DRIVE) of the prefix on a small tmpfs
# (SIZE, 128k unless given: too small for the test payloads), and removes the drive afterwards. Needs
# WINEPREFIX (tools/wine-harness.sh sets it); reports the cases skipped where it may not mount
# (not root).
set -eu
wine=$1 exe=$2 filter=$3 size=${4:-128k} letter=${5:-q}
. "$(dirname "$0")/update_drive.sh"
free_drive "$letter"
mnt=$(mktemp -d)
if ! mount -t tmpfs -o size="$size" qm-full-disk "$mnt"; then
  rmdir "$mnt"
  echo "[  SKIPPED ] no small disk: mounting a tmpfs needs root"
  exit 0
fi
trap 'rm -f "$drive"; umount "$mnt"; rmdir "$mnt"' EXIT
ln -s "$mnt" "$drive"
"$wine" "$exe" --gtest_filter="$filter"
