#!/usr/bin/env bash
# Builds the updater twice, in two fresh build folders at paths of different lengths, from the
# same sources and payloads, and fails unless the two exes are byte for byte the same and
# neither holds the path of the source tree or of its own build folder.
#   reproducible.sh SOURCE_DIR WORK_PARENT TARGET EXE_IN_BUILD_DIR CMAKE_ARG...
set -euo pipefail

source_dir=$1 work_parent=$2 target=$3 exe_path=$4
shift 4
mkdir -p "$work_parent"
work=$(mktemp -d "$work_parent/repro.XXXXXX")
trap 'rm -rf "$work"' EXIT

builds=("$work/one" "$work/second-build/nested/deeper")
for build in "${builds[@]}"; do
  if ! { cmake -S "$source_dir" -B "$build" "$@" &&
         cmake --build "$build" --target "$target" -j4; } >"$work/log" 2>&1; then
    cat "$work/log"
    echo "FAIL: cannot build $target in $build" >&2
    exit 1
  fi
done

first=${builds[0]}/$exe_path second=${builds[1]}/$exe_path
failures=0
if ! cmp "$first" "$second"; then
  echo "FAIL: two builds of the same sources differ" >&2
  failures=$((failures + 1))
fi
for build in "${builds[@]}"; do
  strings -a "$build/$exe_path" >"$work/strings"
  for path in "$source_dir" "$build"; do
    if grep -Fq "$path" "$work/strings"; then
      echo "FAIL: $build/$exe_path contains the path $path:" >&2
      grep -F "$path" "$work/strings" | head -5 >&2
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "reproducible: $(sha256sum "$first" | cut -d' ' -f1) ($(stat -c %s "$first") bytes)"
