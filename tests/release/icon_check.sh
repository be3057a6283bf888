#!/usr/bin/env bash
# The committed icon is what tools/icongen draws: rebuilds the generator with the host compiler
# and compares its output with resources/quillmoor.ico byte for byte.
#   icon_check.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"${CXX_HOST:-c++}" -std=c++20 -O2 "$source_dir/tools/icongen/icongen.cpp" -o "$work/icongen"
"$work/icongen" "$work/quillmoor.ico"
if ! cmp "$work/quillmoor.ico" "$source_dir/resources/quillmoor.ico"; then
  echo "FAIL: resources/quillmoor.ico is not the output of tools/icongen; regenerate it:" >&2
  echo "  c++ -std=c++20 -O2 tools/icongen/icongen.cpp -o icongen && ./icongen resources/quillmoor.ico" >&2
  exit 1
fi
echo "the icon matches its generator"
