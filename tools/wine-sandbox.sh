#!/usr/bin/env bash
# wine-sandbox.sh COMMAND...
# Runs COMMAND (a Windows test program through wine, or a script that runs some) in a sandbox of
# its own, so that tests run side by side and none sees what another leaves behind:
#   - the Wine prefix $WINEPREFIX (the harness's, or a fixture's copy of it), overlaid at the
#     same path with a layer of the sandbox's own: everything the test writes there (registry,
#     drives, files of C:) goes to that layer and is gone when the sandbox ends;
#   - its own wineserver, as Wine gives every prefix, and the overlay is a prefix of its own;
#   - its own Xvfb display (1280x1024), on a network of its own, so that no other test's
#     windows or screen settings reach it;
#   - its own process space: every process it started (wineserver, the services, Xvfb) ends with
#     it, also when ctest kills it at its timeout.
# This is ctest's CROSSCOMPILING_EMULATOR (in front of wine), so every Windows test program is
# sandboxed without a word in its CMake file. Inside a sandbox, COMMAND runs as is.
set -euo pipefail

if [ -n "${QM_SANDBOX:-}" ]; then exec "$@"; fi
: "${WINEPREFIX:?run under tools/wine-harness.sh}"
self=$(realpath "$0")

source "$(dirname "$self")/wine-env.sh"

if [ -z "${QM_SANDBOX_SETUP:-}" ]; then
  QM_SANDBOX_SETUP=1 exec unshare "${unshare_as_root[@]}" --mount --propagation private --net --pid \
    --fork --kill-child --mount-proc "$self" "$@"
fi
unset QM_SANDBOX_SETUP

prefix=$(realpath "$WINEPREFIX")
# One folder of memory for the sandbox, at a mount point all sandboxes share (each sees only its
# own): the prefix's layer, unless QM_SANDBOX_LAYER names an empty folder on a disk for it (a
# benchmark that flushes files measures the disk), and the display's files.
scratch=/tmp/.qm-sandbox
mkdir -p -m 1777 "$scratch" /tmp/.X11-unix
mount -t tmpfs qm-sandbox "$scratch"
layer=${QM_SANDBOX_LAYER:-$scratch/layer}
mkdir -p "$layer/changes" "$layer/work" "$scratch/X11-unix" "$scratch/xkb"
mount -t overlay qm-sandbox-prefix \
  -o "lowerdir=$prefix,upperdir=$layer/changes,workdir=$layer/work" "$prefix"

# Every sandbox's display is :0, on its own network (the abstract socket), with its own socket
# folder and keymap folder (Xvfb writes the keymap of display N to one file), without the lock
# file that would be shared with every other display in /tmp.
mount --bind "$scratch/X11-unix" /tmp/.X11-unix
mount --bind "$scratch/xkb" /var/lib/xkb
start_private_display 1280x1024 -nolock
export QM_SANDBOX=1

# This shell is the first process of the sandbox: when it ends, the system ends the rest.
status=0
"$@" || status=$?
exit $status
