#!/usr/bin/env bash
# make run: shows what the updater carries, then runs it on a demo game folder under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

exe=build/win32/quillmoor-update.exe
packed=build/win32/app/QM_PAYLOAD_RC
samples=build/native/samples

echo "Payloads carried by $exe:"
printf '  %-6s %-14s %10s %10s %7s\n' resource file bytes packed ratio
for pair in EXE=quillmoor.exe DAT2=mg_data2.mbl GRA3=mg_gra3.mbl OGG2=mg_ogg2.mbl; do
  res=${pair%%=*} file=${pair#*=}
  src=$(stat -c %s "$samples/$file") yp=$(stat -c %s "$packed/$res.yp")
  printf '  %-6s %-14s %10d %10d %6.1f%%\n' "$res" "$file" "$src" "$yp" "$(awk "BEGIN{print 100*$yp/$src}")"
done
echo

WINEPREFIX=$(realpath -m build/demo/wine) WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  LANG=ja_JP.UTF-8 bash -c '
  [ -d "$WINEPREFIX" ] || { echo "Creating the demo Wine prefix (once)..."; mkdir -p "$(dirname "$WINEPREFIX")"; wineboot -i >/dev/null 2>&1; wineserver -w; }
  wine "$1"; echo "updater exit code: $?"' run "$exe"
