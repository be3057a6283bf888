#!/usr/bin/env bash
# wine-harness.sh PREFIX [COMMAND...]
# Makes the 32-bit Wine prefix at PREFIX that the Windows tests start from (tools/wine-prefix.sh:
# kept from the last run when made by the same scripts and Wine), then runs COMMAND (normally
# ctest) with WINEPREFIX set to it. Without COMMAND it only makes the prefix: make test does
# that while it builds.
#
# No test runs in PREFIX itself: each runs in a sandbox (tools/wine-sandbox.sh, ctest's emulator)
# that overlays it with a layer of its own and has its own wineserver and display. While COMMAND
# runs, PREFIX is read-only, in a mount namespace of COMMAND's own: a test that would write there
# outside a sandbox fails at once instead of leaving something behind for the tests after it,
# and the copies that fixtures mount (tests/support/win32/prefix_copy.sh) end with COMMAND.
set -euo pipefail
prefix=$(realpath -m "$1")
shift
tools_dir=$(dirname "$(realpath "$0")")
source "$tools_dir/wine-env.sh"

"$tools_dir/wine-prefix.sh" "$prefix"
[ $# -gt 0 ] || exit 0

# Held while COMMAND runs, so that wine-prefix.sh does not make the prefix again under it.
exec {lock}<"$prefix.lock"
flock -s "$lock"
export WINEPREFIX=$prefix
exec unshare "${unshare_as_root[@]}" --mount --propagation private \
  bash -c 'mount --bind -o ro "$0" "$0" && exec "$@"' "$prefix" "$@"
