#!/usr/bin/env bash
# wine-prefix.sh PREFIX [ARCH]
# Makes a Wine prefix at PREFIX, 32-bit unless ARCH is win64 (a 64-bit prefix in which 32-bit
# programs run under WoW64), that reaches nothing outside itself: z: (the whole Linux root as a
# fixed disk) is removed, and the user folders that link into $HOME become empty folders, so
# that a disk search of the prefix sees only the prefix. Its windows are unmanaged: Xvfb has no
# window manager. A prefix this script made with the same script and the same Wine is kept as it
# is (the tests only ever overlay it, tools/wine-sandbox.sh); any other is made again.
set -euo pipefail
prefix=$(realpath -m "$1")
self=$(realpath "$0")
source "$(dirname "$self")/wine-env.sh"
export WINEPREFIX=$prefix WINEARCH=${2:-win32}

recipe=$({ cat "$self" "$(dirname "$self")/wine-env.sh"; echo "$WINEARCH"; wine --version; } |
         sha256sum | cut -d' ' -f1)
stamp=$prefix/.qm-made-by
mkdir -p "$(dirname "$prefix")"
exec {lock}>"$prefix.lock"
flock -x "$lock"
[ "$(cat "$stamp" 2>/dev/null)" = "$recipe" ] && exit 0

echo "wine-prefix: making the Wine prefix $prefix ($WINEARCH)"
rm -rf "$prefix"
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w

# Wine draws the caption buttons' symbols with its Marlett font (Debian's fonts-wine), which
# Debian's Wine 8 does not find where the package puts it: the prefix gets its own copy.
cp /usr/share/wine/fonts/marlett.ttf "$prefix/drive_c/windows/Fonts/"

rm -f "$prefix/dosdevices/z:"
find "$prefix/drive_c/users" -type l -print0 | while IFS= read -r -d '' link; do
  rm -f "$link" && mkdir -p "$link"
done

# Without a window manager Wine waits about two seconds for every window it hides unless it
# manages its windows itself (tools/run.sh sets this again for the display it uses).
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
wineserver -w
echo "$recipe" >"$stamp"
