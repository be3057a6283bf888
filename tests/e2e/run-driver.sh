#!/usr/bin/env bash
# run-driver.sh UPDATER DRIVER SCREENSHOTS [DRIVER ARGS...]
# Runs the end-to-end driver inside the Wine prefix of tools/wine-harness.sh: the prefix has no
# z: drive, so both programs are copied to C:\qm-e2e and run from there. The pictures the
# driver takes are turned into PNG files in SCREENSHOTS.
set -euo pipefail
updater=$1 driver=$2 screenshots=$3
shift 3
: "${WINEPREFIX:?run me through tools/wine-harness.sh}"

work="$WINEPREFIX/drive_c/qm-e2e"
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work/shots"
cp "$updater" "$work/quillmoor-update.exe"
cp "$driver" "$work/driver.exe"

status=0
(cd "$work" && wine 'C:\qm-e2e\driver.exe' "$@") || status=$?

mkdir -p "$screenshots"
for shot in "$work"/shots/*.bmp; do
  [ -e "$shot" ] || continue
  convert "$shot" -alpha off "$screenshots/$(basename "${shot%.bmp}").png"
done
exit $status
