#!/usr/bin/env bash
# make run: shows what the updater carries, then runs it under Wine on a demo game folder and
# shows what it changed there. On a reachable display the updater opens there for you to use;
# without one it runs on a private Xvfb display, worked by a small driver (press
# "アップデート開始", confirm the completion message) that takes pictures of each step.
#
# Builds nothing: `make run` builds first. QM_WIN32_BUILD (default build/win32) is the build to
# take the updater from, QM_DEMO (default build/demo) the folder of the demo's Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${QM_WIN32_BUILD:-build/win32}
demo=${QM_DEMO:-build/demo}
exe=$build/quillmoor-update.exe
driver=$build/tests/e2e/qm_demo.exe
packed=$build/app/QM_PAYLOAD_RC
samples=build/native/samples
old_samples=build/native/samples-old
screenshots=build/screenshots
marker=mg_data.mbl

# The carried files, as the build read them from codec/payload_list.h: "resource file" lines.
resources=() files=()
while read -r res file; do
  resources+=("$res") files+=("$file")
done <"$build/payload_list.txt"

echo "Payloads carried by $exe:"
printf '  %-6s %-14s %10s %10s %7s\n' resource file bytes packed ratio
for i in "${!files[@]}"; do
  res=${resources[$i]} file=${files[$i]}
  src=$(stat -c %s "$samples/$file") yp=$(stat -c %s "$packed/$res.yp")
  printf '  %-6s %-14s %10d %10d %6.1f%%\n' "$res" "$file" "$src" "$yp" "$(awk "BEGIN{print 100*$yp/$src}")"
done
echo

source tools/wine-env.sh
export WINEPREFIX=$(realpath -m "$demo/wine")

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  on_display=yes
else
  on_display=no
  start_private_display 1024x768
fi
cleanup() {
  wineserver -k 2>/dev/null || true
  stop_private_display
}
trap cleanup EXIT

# A prefix made before prefixes were sealed still maps the Linux root as z:, which the
# updater's disk search would walk.
if [ ! -d "$WINEPREFIX/drive_c" ] || [ -e "$WINEPREFIX/dosdevices/z:" ]; then
  echo "Creating the demo Wine prefix $WINEPREFIX (once, about 10 s)..."
  tools/wine-prefix.sh "$WINEPREFIX"
fi

# The game as installed, before the update: its marker file and the older four files.
game_dos='C:\Games\Quillmoor\'
game=$WINEPREFIX/drive_c/Games/Quillmoor
rm -rf "$game"
mkdir -p "$game"
for f in "${files[@]}"; do cp "$old_samples/$f" "$game/$f"; done
printf 'Quillmoor game data (the marker file of the demo installation)\n' >"$game/$marker"

# The updater as a player has it, outside the game folder.
updater_dir=$WINEPREFIX/drive_c/updater
rm -rf "$updater_dir"
mkdir -p "$updater_dir/shots"
cp "$exe" "$updater_dir/quillmoor-update.exe"
cp "$driver" "$updater_dir/demo.exe"

# Wine manages its windows itself only where no window manager does (Xvfb has none); there
# hiding a window would otherwise wait for one.
managed=$([ $on_display = yes ] && echo Y || echo N)
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Kestrelby\QUILLMOOR' /v GameDir /t REG_SZ /d "$game_dos" /f \
  </dev/null >/dev/null 2>&1
echo "Game folder $game_dos ($game): $marker and the older four files;"
echo "registry setting HKCU\\Software\\Kestrelby\\QUILLMOOR GameDir = $game_dos"

describe() {  # FILE: size and SHA-256
  printf '%10d  sha256 %s' "$(stat -c %s "$1")" "$(sha256sum "$1" | cut -d' ' -f1)"
}
declare -A before
for f in "${files[@]}" "$marker"; do before[$f]=$(describe "$game/$f"); done

# The updater's stderr carries the decoder's progress dots: counted, not shown.
stderr_log=$(realpath -m "$demo/updater-stderr.log")
run_in_updater_dir() { (cd "$updater_dir" && exec wine "$@" </dev/null); }
status=0
demo_status=0
echo
if [ $on_display = yes ]; then
  echo "Starting the updater on $DISPLAY: press アップデート開始, or 終了 to leave it."
  run_in_updater_dir 'C:\updater\quillmoor-update.exe' 2>"$stderr_log" || status=$?
else
  echo "No display: the updater runs on a private Xvfb display ($DISPLAY), worked by a driver."
  run_in_updater_dir 'C:\updater\quillmoor-update.exe' 2>"$stderr_log" &
  updater_pid=$!
  run_in_updater_dir 'C:\updater\demo.exe' 'C:\updater\shots' || demo_status=$?
  wait "$updater_pid" || status=$?
fi
echo "Updater exit code: $status (progress dots on its stderr: $(tr -cd . <"$stderr_log" | wc -c))"

# Each target either still holds its old file (no update was run, which only a player on a
# display can choose) or the one the updater carries; nothing else is right.
echo
echo "What changed in $game_dos:"
all_updated=yes
wrong=no
for f in "${files[@]}"; do
  after=$(describe "$game/$f")
  if cmp -s "$game/$f" "$samples/$f"; then
    note="the file the updater carries"
  elif [ "$after" = "${before[$f]}" ]; then
    note="unchanged"
    all_updated=no
  else
    note="NEITHER the old file NOR the one the updater carries"
    wrong=yes
  fi
  printf '  %-14s before %s\n' "$f" "${before[$f]}"
  printf '  %-14s after  %s  (%s)\n' "" "$after" "$note"
done
if [ "$(describe "$game/$marker")" = "${before[$marker]}" ]; then
  printf '  %-14s untouched %s\n' "$marker" "${before[$marker]}"
else
  printf '  %-14s CHANGED\n' "$marker"
  wrong=yes
fi

if [ $on_display = no ]; then
  mkdir -p "$screenshots"
  echo
  echo "Screenshots:"
  for shot in "$updater_dir"/shots/*.bmp; do
    [ -e "$shot" ] || continue
    png=$screenshots/$(basename "${shot%.bmp}").png
    convert "$shot" -alpha off "$png"
    echo "  $png"
  done
fi

[ $status -eq 0 ] && [ $demo_status -eq 0 ] && [ $wrong = no ] &&
  { [ $on_display = yes ] || [ $all_updated = yes ]; }
