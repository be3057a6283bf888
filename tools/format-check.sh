#!/usr/bin/env bash
# format-check.sh
# Lists every tracked C and C++ source that clang-format, with the tree's .clang-format, would
# change, and exits 1 if there is any (2 without clang-format). Changes no file.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."

if ! command -v clang-format >/dev/null; then
  echo "format-check: clang-format is not installed (tools/deps.sh installs it)" >&2
  exit 2
fi

differ=0
while IFS= read -r -d '' file; do
  [ -f "$file" ] || continue  # deleted, not yet committed
  if ! clang-format --style=file "$file" | cmp -s - "$file"; then
    echo "$file"
    differ=$((differ + 1))
  fi
done < <(git ls-files -z -- '*.c' '*.cpp' '*.h')

if [ "$differ" -gt 0 ]; then
  echo "format-check: $differ file(s) differ from .clang-format; clang-format -i fixes them" >&2
  exit 1
fi
