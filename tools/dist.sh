#!/usr/bin/env bash
# Puts the release into DIST (default dist/): the updater as quillmoor-update.exe and SHA256SUMS
# beside it, and prints the four files it carries (sizes and digests) and its checksum.
#   tools/dist.sh EXE DIR [DIST]   EXE: the updater built from the four files of DIR (make dist
#                                  PAYLOADS=DIR builds it and calls this), or the signed copy
#                                  of it after signing, so that SHA256SUMS describes what ships.
# Refuses an exe that fails the release checks or does not carry exactly the files of DIR (a
# stale build, another folder's files). DIST is replaced as a whole, never file by file, and
# what it held before is named.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: tools/dist.sh EXE DIR [DIST]   (make dist PAYLOADS=DIR builds EXE and calls it)" >&2
  exit 2
fi
exe=$1 files=$2 dist=${3:-$root/dist}
name=quillmoor-update.exe
yppack=$root/build/native/tools/yppack/yppack

for built in "$exe" "$yppack"; do
  if [ ! -f "$built" ]; then
    echo "dist: $built is missing; build it first (make dist PAYLOADS=DIR)" >&2
    exit 1
  fi
done
version=$(sed -n 's/^set(QM_RELEASE_VERSION \(.*\))$/\1/p' "$root/cmake/release.cmake")
bash "$root/tests/release/pe_check.sh" "$exe" "$root/resources/quillmoor.ico" "$version" \
  "$root/tests/release/expected_imports.txt" >/dev/null
if ! "$yppack" verify "$exe" "$files"; then
  echo "dist: $exe does not carry the files of $files; nothing was put into $dist." \
    "Build it from them: make dist PAYLOADS='$files'" >&2
  exit 1
fi

# Whether a Windows program carries a signature: the size of its certificate table, the fifth
# data directory of the PE32 optional header.
signed() {
  local pe size
  pe=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$pe" ] || return 1
  size=$(od -An -tu4 -j$((pe + 24 + 96 + 4 * 8 + 4)) -N4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$size" ] && [ "$size" != 0 ]
}

# What an earlier release in DIST held, for the line that says it is replaced.
describe() {
  local entry text=""
  for entry in "$1"/* "$1"/.[!.]*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    text+="${text:+, }$(basename "$entry")"
    if [ "$(basename "$entry")" = "$name" ] && [ -f "$entry" ]; then
      text+=" ($(stat -c %s "$entry") bytes, sha256 $(sha256sum "$entry" | cut -c1-16)…"
      if signed "$entry"; then text+=", signed)"; else text+=", unsigned)"; fi
    fi
  done
  echo "${text:-nothing}"
}

parent=$(dirname "$dist")
mkdir -p "$parent"
staged=$(mktemp -d "$parent/.dist-new.XXXXXX")
trap 'rm -rf "$staged"' EXIT
cp "$exe" "$staged/$name"
(cd "$staged" && sha256sum "$name" >SHA256SUMS)
chmod 755 "$staged"

if [ -e "$dist" ] || [ -L "$dist" ]; then
  if [ -d "$dist" ] && [ ! -L "$dist" ]; then
    echo "dist: replacing $dist, which held: $(describe "$dist")"
  else
    echo "dist: replacing $dist, which was not a folder"
  fi
  old=$(mktemp -d "$parent/.dist-old.XXXXXX")
  mv "$dist" "$old/"
  mv "$staged" "$dist"
  rm -rf "$old"
else
  mv "$staged" "$dist"
fi
echo "$dist/$name $version ($(stat -c %s "$dist/$name") bytes)"
cat "$dist/SHA256SUMS"
