#!/usr/bin/env bash
# wine-harness.sh PREFIX COMMAND...
# Runs COMMAND (normally ctest) with a fresh 32-bit Wine prefix at PREFIX, a private Xvfb
# display and a persistent wineserver, and tears all three down afterwards, whatever COMMAND
# returns. Tests find the prefix through WINEPREFIX and the display through DISPLAY.
set -euo pipefail
prefix=$(realpath -m "$1")
shift

export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

# A private X display; Xvfb picks a free number and writes it to the pipe.
exec {display_fd}< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp </dev/null 2>/dev/null & echo "pid $!")
read -r _ xvfb_pid <&$display_fd
read -r display <&$display_fd
export DISPLAY=:$display

cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

tools_dir=$(dirname "$(realpath "$0")")
"$tools_dir/wine-prefix.sh" "$prefix"
# Without a window manager (Xvfb has none) Wine waits about two seconds for every window it
# hides unless it manages its windows itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
wineserver -w

# Services started by the first program would inherit the runner's output pipes and keep it
# waiting; start them here with all output redirected.
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1

"$@"
