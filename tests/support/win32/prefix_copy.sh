#!/usr/bin/env bash
# prefix_copy.sh setup|cleanup DIR [DRIVE|LINK...]
# Some tests need drives of their own, which Wine takes in only when its server starts: they run
# in a copy of the harness prefix. `setup` mounts a copy of $WINEPREFIX (the prefix of
# tools/wine-harness.sh, read-only there) at DIR/prefix, an overlay whose changes go to
# DIR/layer, and applies each DRIVE and LINK; `cleanup` unmounts it and removes DIR. The tests
# of the fixture each run in a sandbox over that copy (tools/wine-sandbox.sh), so none sees what
# another wrote, on its drives either: they are folders of the copy.
# DRIVE is LETTER=TYPE[/FOLDER]: the drive type (hd, cdrom, floppy, network) and, for a letter
# other than c, an empty folder drives/LETTER of the copy mapped as that drive, holding FOLDER if
# given. LETTER=TYPE! maps the letter to a folder that does not exist: a drive without media.
# LINK is PATH->TARGET, both below drives/ (d/links/up->d/links): a Unix symbolic link at PATH
# to the folder TARGET, made with its parents if missing; Wine lists it as a folder link.
set -euo pipefail
action=$1
dir=$(realpath -m "$2")
shift 2
prefix=$dir/prefix

remove() {
  if mountpoint -q "$prefix"; then umount "$prefix"; fi
  rm -rf "$dir"
}

case $action in
  setup)
    : "${WINEPREFIX:?run under tools/wine-harness.sh}"
    remove
    mkdir -p "$prefix" "$dir/layer" "$dir/work"
    mount -t overlay qm-prefix-copy \
      -o "lowerdir=$(realpath "$WINEPREFIX"),upperdir=$dir/layer,workdir=$dir/work" "$prefix"
    drives=$prefix/drives
    mkdir "$drives"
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
        [ -n "$media" ] && mkdir -p "$drives/$letter/$folder"
        # Relative, as Wine's own c:, so that it leads into whichever copy holds it.
        ln -s "../drives/$letter" "$prefix/dosdevices/$letter:"
      fi
    done
    for link in ${links[@]+"${links[@]}"}; do
      path=$drives/${link%%->*} target=$drives/${link#*->}
      mkdir -p "$target" "$(dirname "$path")"
      ln -sr "$target" "$path"
    done
    if [ ${#types[@]} -gt 0 ]; then
      export WINEPREFIX=$prefix
      printf '%s\r\n' 'REGEDIT4' '' '[HKEY_LOCAL_MACHINE\Software\Wine\Drives]' "${types[@]}" \
        >"$prefix/drive_c/drives.reg"
      # reg is a 32-bit program: in a 64-bit prefix it writes HKLM\Software into Wow6432Node
      # unless told otherwise, where Wine does not look for drive types. Its output goes
      # elsewhere: the services it starts would keep ctest waiting.
      wine reg import 'C:\drives.reg' /reg:64 </dev/null >/dev/null 2>&1
      wineserver -w
      rm "$prefix/drive_c/drives.reg"
    fi
    ;;
  cleanup)
    remove
    ;;
  *)
    echo "usage: $0 setup|cleanup DIR [LETTER=TYPE[/FOLDER] | LETTER=TYPE! | PATH->TARGET...]" >&2
    exit 2
    ;;
esac
