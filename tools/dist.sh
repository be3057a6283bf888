#!/usr/bin/env bash
# Puts the release into dist/: the updater as quillmoor-update.exe and SHA256SUMS beside it,
# and prints the four files it carries (sizes and digests) and its checksum. Refuses an exe that
# fails the release checks or does not carry what it should.
#   tools/dist.sh [EXE [DIR]]   EXE defaults to build/win32/quillmoor-update.exe; give the signed
#                               exe after signing, so that SHA256SUMS describes what is shipped.
#                               With DIR, the files EXE carries must be the four files of DIR.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$root/build/win32/quillmoor-update.exe}
files=${2:-}
dist=$root/dist
name=quillmoor-update.exe
yppack=$root/build/native/tools/yppack/yppack

for built in "$exe" "$yppack"; do
  if [ ! -f "$built" ]; then
    echo "dist: $built is missing; build it first (make)" >&2
    exit 1
  fi
done
version=$(sed -n 's/^set(QM_RELEASE_VERSION \(.*\))$/\1/p' "$root/cmake/release.cmake")
bash "$root/tests/release/pe_check.sh" "$exe" "$root/resources/quillmoor.ico" "$version" \
  "$root/tests/release/expected_imports.txt" >/dev/null
"$yppack" verify "$exe" ${files:+"$files"}

mkdir -p "$dist"
cp "$exe" "$dist/$name.part"
mv "$dist/$name.part" "$dist/$name"
(cd "$dist" && sha256sum "$name" >SHA256SUMS)
echo "dist/$name $version ($(stat -c %s "$dist/$name") bytes)"
cat "$dist/SHA256SUMS"
