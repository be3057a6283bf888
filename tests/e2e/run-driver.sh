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

# A driver that has not ended by then is stuck (the longest take a minute on a loaded machine):
# it is stopped here, well before ctest's own limit, which would end the sandbox without a word,
# and the case it was in and the processes left in the sandbox are named.
limit=${QM_DRIVER_LIMIT:-600}
log="$work/driver.log"
status=0
(cd "$work" && timeout -k 10 "$limit" wine 'C:\qm-e2e\driver.exe' "$@") >"$log" 2>&1 || status=$?
cat "$log"
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "run-driver: the driver did not end within $limit s; it was in: $(grep '^\[ RUN' "$log" | tail -n1)"
  echo "run-driver: what was still running in its sandbox:"
  ps -eo pid,etime,args | sed 's/^/  /'
fi

mkdir -p "$screenshots"
for shot in "$work"/shots/*.bmp; do
  [ -e "$shot" ] || continue
  convert "$shot" -alpha off "$screenshots/$(basename "${shot%.bmp}").png"
done
exit $status
