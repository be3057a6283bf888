#!/usr/bin/env bash
# wine-harness.sh PREFIX COMMAND...
# Runs COMMAND (normally ctest) with a fresh 32-bit Wine prefix at PREFIX, a private Xvfb
# display and a persistent wineserver, and tears all three down afterwards, whatever COMMAND
# returns. Tests find the prefix through WINEPREFIX and the display through DISPLAY.
set -euo pipefail
prefix=$(realpath -m "$1")
shift

tools_dir=$(dirname "$(realpath "$0")")
source "$tools_dir/wine-env.sh"
export WINEPREFIX=$prefix
start_private_display 1280x1024

cleanup() {
  wineserver -k 2>/dev/null || true
  stop_private_display
}
trap cleanup EXIT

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
