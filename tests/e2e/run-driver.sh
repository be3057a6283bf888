#!/usr/bin/env bash
# run-driver.sh UPDATER DRIVER SCREENSHOTS [DRIVER ARGS...]
# Runs the end-to-end driver in a sandbox of its own over the test prefix (tools/wine-sandbox.sh:
# its own copy of the prefix, wineserver and display). The prefix has no z: drive, so both
# programs are copied to C:\qm-e2e and run from there. The pictures the driver takes are turned
# into PNG files in SCREENSHOTS.
set -euo pipefail
if [ -z "${QM_SANDBOX:-}" ]; then
  exec "$(dirname "$(realpath "$0")")/../../tools/wine-sandbox.sh" "$0" "$@"
fi
updater=$1 driver=$2 screenshots=$3
shift 3

work="$WINEPREFIX/drive_c/qm-e2e"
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
