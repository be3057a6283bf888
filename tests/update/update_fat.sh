#!/bin/sh
# update_fat.sh WINE TEST_EXE FILTER
# Runs the chosen cases of TEST_EXE with drive F: of the prefix on a FAT volume, which keeps no
# hard links: a FAT image (mkfs.vfat) mounted with fusefat. fusefat (0.1a) loses its way in a
# volume that many files have come and gone in, so each case gets a fresh image. Removes the
# drive, the mounts and the images afterwards. Needs WINEPREFIX (tools/wine-harness.sh sets it);
# says so where FUSE cannot mount (not root, no /dev/fuse), and the cases are skipped.
set -eu
wine=$1 exe=$2 filter=$3
. "$(dirname "$0")/update_drive.sh"
free_drive f
work=$(mktemp -d)
image="$work/fat.img" mnt=
fuse=
unmount() {
  [ -n "$mnt" ] && umount -l "$mnt" 2>/dev/null || true
  if [ -n "$fuse" ]; then kill "$fuse" 2>/dev/null || true; wait "$fuse" 2>/dev/null || true; fi
  fuse=
}
trap 'rm -f "$drive"; unmount; rm -rf "$work"' EXIT

# Mounts a fresh FAT image at a fresh $mnt, drive F: leading to it; false when fusefat cannot.
mounts=0
mount_fresh() {
  mounts=$((mounts + 1))
  mnt="$work/mnt$mounts"
  mkdir "$mnt"
  rm -f "$drive"
  ln -s "$mnt" "$drive"
  rm -f "$image"
  truncate -s 32M "$image"
  mkfs.vfat "$image" >/dev/null
  # hard_remove: a file removed or renamed over while some descriptor of it is still open (Wine
  # closes some of a file's descriptors later than its handles) goes at once, as on a FAT disk,
  # instead of lingering as a .fuse_hidden file that the cases would take for the update's own.
  fusefat -f -o rw+ -o hard_remove "$image" "$mnt" >/dev/null 2>&1 &
  fuse=$!
  tries=0
  until mountpoint -q "$mnt"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 50 ] || ! kill -0 "$fuse" 2>/dev/null; then return 1; fi
    sleep 0.1
  done
  # fusefat cannot list a root it has emptied: something stays in it.
  echo "kept" >"$mnt/kept.txt"
}

if ! mount_fresh; then
  echo "no FAT volume: fusefat could not mount"
  exit 0
fi
unmount
cases=$("$wine" "$exe" --gtest_list_tests --gtest_filter="$filter" | tr -d '\r' | awk '
  /^[^ ]/ { suite = $1; next }
  { print suite $1 }')
failed=0
for case in $cases; do
  mount_fresh
  QM_UPDATE_FAT_DRIVE='F:\' "$wine" "$exe" --gtest_filter="$case" || failed=1
  unmount
done
exit $failed
