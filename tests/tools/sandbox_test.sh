#!/usr/bin/env bash
# sandbox_test.sh SANDBOX
# Tests run side by side, each in a sandbox (tools/wine-sandbox.sh), without seeing what another
# leaves behind. One sandbox leaves the updater's registry setting, a drive P: holding the game's
# marker file, a folder of C: and a mark on its screen; a second one looks for each while the
# first still runs, a third after it ended. Neither may find any. The first looks for them too:
# it must find all four, or the looking proves nothing. Run under tools/wine-harness.sh.
set -euo pipefail
sandbox=$1
: "${WINEPREFIX:?run under tools/wine-harness.sh}"
talk=$(mktemp -d)
trap 'rm -rf "$talk"' EXIT

# look: prints one line for each of the four things it finds, as this sandbox sees them.
look='
  wine reg query "HKCU\Software\Kestrelby\QUILLMOOR" /v GameDir </dev/null >/dev/null 2>&1 &&
    echo "the registry setting"
  for file in P:\\mg_data.mbl C:\\leaked\\mg_data.mbl; do
    wine cmd /c if exist "$file" echo "$file" </dev/null 2>/dev/null | tr -d "\r"
  done
  xprop -root QM_LEAKED 2>/dev/null | grep -q "\"yes\"" && echo "the mark on the screen"
  true'

leave="
  set -e
  wine reg add 'HKCU\Software\Kestrelby\QUILLMOOR' /v GameDir /d 'C:\leaked\\' /f \
    </dev/null >/dev/null 2>&1
  mkdir \"\$WINEPREFIX/drive_c/leaked\" \"\$WINEPREFIX/drive_c/drive_p\"
  echo marker >\"\$WINEPREFIX/drive_c/leaked/mg_data.mbl\"
  echo marker >\"\$WINEPREFIX/drive_c/drive_p/mg_data.mbl\"
  ln -s ../drive_c/drive_p \"\$WINEPREFIX/dosdevices/p:\"
  xprop -root -f QM_LEAKED 8s -set QM_LEAKED yes
  { $look; } >'$talk/left'
  touch '$talk/ready'
  for _ in \$(seq 600); do [ -e '$talk/looked' ] && exit 0; sleep 0.1; done
  echo 'nobody looked' >&2
  exit 1"

"$sandbox" bash -c "$leave" &
leaver=$!
until [ -e "$talk/ready" ]; do
  if ! kill -0 "$leaver" 2>/dev/null; then
    wait "$leaver" || true
    echo "FAIL: the first sandbox could not leave its things behind" >&2
    exit 1
  fi
  sleep 0.1
done
"$sandbox" bash -c "$look" >"$talk/beside"
touch "$talk/looked"
wait "$leaver"
"$sandbox" bash -c "$look" >"$talk/after"

failures=0
expected=$'the registry setting\nP:\\mg_data.mbl\nC:\\leaked\\mg_data.mbl\nthe mark on the screen'
if [ "$(cat "$talk/left")" != "$expected" ]; then
  echo "FAIL: the sandbox that left them sees only:" >&2
  cat "$talk/left" >&2
  failures=1
fi
for when in beside after; do
  if [ -s "$talk/$when" ]; then
    echo "FAIL: a sandbox that ran $when the other sees what it left:" >&2
    cat "$talk/$when" >&2
    failures=1
  fi
done
[ $failures -eq 0 ] && echo "nothing left by one sandbox reached another"
exit $failures
