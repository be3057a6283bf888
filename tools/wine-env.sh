# Sourced by the scripts that run Wine: the settings every run shares, and a private display.

# 32-bit prefixes like the Windows the updater is for, unless a 64-bit one is asked for (WoW64);
# no Mono or Gecko install dialogs; the Japanese locale (its code page and font fallbacks).
export WINEARCH=${WINEARCH:-win32} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

# unshare's options for namespaces in which this user may mount (tests' sandboxes, the harness's
# read-only prefix): none for root, any other user is root of a user namespace of its own.
unshare_as_root=()
[ "$(id -u)" -eq 0 ] || unshare_as_root=(--map-root-user)

# start_private_display WIDTHxHEIGHT [XVFB OPTION...]
# Starts an Xvfb of that size on a free display number (Xvfb picks it and writes it to the
# pipe), exports DISPLAY and sets xvfb_pid; stop it with stop_private_display.
start_private_display() {
  local fd display size=$1
  shift
  exec {fd}< <(Xvfb -displayfd 1 -screen 0 "${size}x24" -nolisten tcp "$@" </dev/null 2>/dev/null &
               echo "pid $!")
  read -r _ xvfb_pid <&$fd
  read -r display <&$fd || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$display
}

stop_private_display() {
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
