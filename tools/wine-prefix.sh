#!/usr/bin/env bash
# wine-prefix.sh PREFIX [ARCH]
# Makes a fresh Wine prefix at PREFIX, 32-bit unless ARCH is win64 (a 64-bit prefix in which
# 32-bit programs run under WoW64), that reaches nothing outside itself: z: (the whole Linux root
# as a fixed disk) is removed, and the user folders that link into $HOME become empty folders, so
# that a disk search of the prefix sees only the prefix.
set -euo pipefail
prefix=$(realpath -m "$1")
source "$(dirname "$(realpath "$0")")/wine-env.sh"
export WINEPREFIX=$prefix WINEARCH=${2:-win32}

rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w

# Wine draws the caption buttons' symbols with its Marlett font (Debian's fonts-wine), which
# Debian's Wine 8 does not find where the package puts it: the prefix gets its own copy.
cp /usr/share/wine/fonts/marlett.ttf "$prefix/drive_c/windows/Fonts/"

rm -f "$prefix/dosdevices/z:"
find "$prefix/drive_c/users" -type l -print0 | while IFS= read -r -d '' link; do
  rm -f "$link" && mkdir -p "$link"
done
