#!/usr/bin/env bash
# prefix_copy.sh setup|cleanup DIR [DRIVE|LINK...]
# Some tests need drives of their own, which Wine takes in only when its server starts: they run
# in a copy of the harness prefix. `setup` copies $WINEPREFIX (made by tools/wine-harness.sh) to
# DIR/prefix, applies each DRIVE and LINK and starts a persistent wineserver for the copy;
# `cleanup` stops that server and removes DIR.
# DRIVE is LETTER=TYPE[/FOLDER]: the drive type (hd, cdrom, floppy, network) and, for a letter
# other than c, an empty folder DIR/drives/LETTER mapped as that drive, holding FOLDER if given.
# LETTER=TYPE! maps the letter to a folder that does not exist: a drive without media.
# LINK is PATH->TARGET, both below DIR/drives (d/links/up->d/links): a Unix symbolic link at
# PATH to the folder TARGET, made with its parents if missing; Wine lists it as a folder link.
set -euo pipefail
action=$1
dir=$(realpath -m "$2")
shift 2
prefix=$dir/prefix

stop_server() {
  if [ -d "$prefix" ]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; fi
}

case $action in
  setup)
    : "${WINEPREFIX:?run under tools/wine-harness.sh}"
    stop_server
    rm -rf "$dir"
    mkdir -p "$dir/drives"
    cp -a "$WINEPREFIX" "$prefix"
    types=() links=()
    for drive in "$@"; do
      if [[ $drive == *'->'* ]]; then
        links+=("$drive")
        continue
      fi
      letter=${drive%%=*} spec=${drive#*=}
      type=${spec%%/*} folder=
      [ "$spec" != "$type" ] && folder=${spec#*/}
      media=yes
      if [[ $type == *! ]]; then type=${type%!} media=; fi
      types+=("\"$letter:\"=\"$type\"")
      if [ "$letter" != c ]; then
        [ -n "$media" ] && mkdir -p "$dir/drives/$letter/$folder"
        ln -s "$dir/drives/$letter" "$prefix/dosdevices/$letter:"
      fi
    done
    for link in ${links[@]+"${links[@]}"}; do
      path=$dir/drives/${link%%->*} target=$dir/drives/${link#*->}
      mkdir -p "$target" "$(dirname "$path")"
      ln -s "$target" "$path"
    done
    export WINEPREFIX=$prefix
    # Every program's output goes elsewhere: the services it starts would keep ctest waiting.
    if [ ${#types[@]} -gt 0 ]; then
      printf '%s\r\n' 'REGEDIT4' '' '[HKEY_LOCAL_MACHINE\Software\Wine\Drives]' "${types[@]}" \
        >"$prefix/drive_c/drives.reg"
      # reg is a 32-bit program: in a 64-bit prefix it writes HKLM\Software into Wow6432Node
      # unless told otherwise, where Wine does not look for drive types.
      wine reg import 'C:\drives.reg' /reg:64 </dev/null >/dev/null 2>&1
      wineserver -w
      rm "$prefix/drive_c/drives.reg"
    fi
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  cleanup)
    stop_server
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 setup|cleanup DIR [LETTER=TYPE[/FOLDER] | LETTER=TYPE! | PATH->TARGET...]" >&2
    exit 2
    ;;
esac
