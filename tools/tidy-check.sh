#!/usr/bin/env bash
# tidy-check.sh [--fix]
# Runs clang-tidy with the tree's .clang-tidy (the naming rule) over every tracked C and C++
# source, each in one of the two builds: the host build (build/native, clang) where it is built
# there, otherwise the Windows build (build/win32, MinGW g++, parsed by clang for the same target
# with the MinGW headers). A source neither build compiles is parsed as plain C++20. Headers are
# checked through the sources that include them. Prints only the findings and exits 1 if there
# is any (2 without the tools or the compile databases; 77 when the Windows build was never
# configured, as after `make test-native`).
# --fix renames what the rule finds, everywhere the name is used, then clang-formats the files it
# changed and checks again. Running it a second time changes nothing.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
root=$PWD

fix=
case "${1-}" in
  "") ;;
  --fix) fix=1 ;;
  *) echo "usage: tools/tidy-check.sh [--fix]" >&2; exit 2 ;;
esac

for tool in clang-tidy clang-format clang-apply-replacements; do
  if ! command -v "$tool" >/dev/null; then
    echo "tidy-check: $tool is not installed (tools/deps.sh installs it)" >&2
    exit 2
  fi
done
native=build/native
win32=build/win32
if [ ! -d "$win32" ]; then
  echo "tidy-check: $win32 was never configured (make win32 or make test does); not checked" >&2
  exit 77
fi
for build in "$native" "$win32"; do
  if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy-check: $build/compile_commands.json is missing; configure the build again" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/native" "$work/win32" "$work/out"

# One compile command a source (a source built by several targets, as the codec for the tests
# and the fuzzers, is parsed once), in the first build that compiles it.
git ls-files -z -- '*.cpp' '*.c' | tr '\0' '\n' >"$work/sources.native"
# sources.BUILD holds the sources to look for in BUILD's DATABASE; it keeps those found, LEFT gets
# the others, and BUILD's entries for them are printed. CMake writes an entry's fields one a line,
# which is what this reads.
split_database() {  # BUILD DATABASE LEFT
  awk -v root="$root/" -v list="$work/sources.$1" -v left="$3" '
    BEGIN { while ((getline f <list) > 0) wanted[root f] = 1 }
    /^\{$/ { entry = $0; file = ""; next }
    /^  "file": / { file = $0; sub(/^  "file": "/, "", file); sub(/",?$/, "", file) }
    { entry = entry "\n" $0 }
    /^\},?$/ {
      if (file in wanted && !(file in taken)) {
        taken[file] = 1
        sub(/,$/, "", entry)
        printf "%s%s", (n++ ? ",\n" : "[\n"), entry
      }
    }
    END {
      print (n ? "\n]" : "[]")
      close(list)
      printf "" >list
      printf "" >left
      for (f in wanted) {
        g = substr(f, length(root) + 1)
        print g >((f in taken) ? list : left)
      }
    }' "$2"
}
split_database native "$native/compile_commands.json" "$work/sources.win32" \
  >"$work/native/compile_commands.json"
split_database win32 "$win32/compile_commands.json" "$work/sources.plain" \
  >"$work/win32/compile_commands.json"

# The Windows build's compiler is MinGW's g++: clang parses its sources for the same target with
# g++'s own C++ library and MinGW's headers (not the host's), and its own builtin headers in
# place of g++'s. Warnings g++ knows and clang does not are no errors here.
gxx=$(sed -n 's/^  "command": "\([^ ]*\) .*/\1/p;T;q' "$win32/compile_commands.json")
target=$("$gxx" -dumpmachine)
builtin=$(clang -print-resource-dir)/include
{
  echo "--extra-arg=--target=$target"
  echo "--extra-arg=-nostdinc"
  echo "--extra-arg=-Wno-unknown-warning-option"
  "$gxx" -xc++ -E -v /dev/null 2>&1 | sed -n '/^#include <\.\.\.> search starts here:$/,/^End of search list\.$/{/^ /s/^ //p}' |
    while IFS= read -r dir; do
      dir=$(realpath "$dir")
      case "$dir" in
        */lib/gcc/*/include | */lib/gcc/*/include-fixed) continue ;;  # g++'s builtins
        */c++ | */c++/*) ;;
        *) echo "--extra-arg=-isystem$builtin" ;;  # after the C++ library, before the C headers
      esac
      echo "--extra-arg=-isystem$dir"
    done
} >"$work/win32.args"
: >"$work/native.args"
: >"$work/plain.args"

check_one() {  # KIND SOURCE
  local kind=$1 source=$2 out
  out="$work/out/$kind.$(printf '%s' "$source" | tr '/' '_')"
  local args=()
  mapfile -t args <"$work/$kind.args"
  if [ "$kind" = plain ]; then
    set -- "$source" -- -std=c++20 -I"$root"
  else
    set -- -p "$work/$kind" "$source"
  fi
  if [ -n "$fix" ]; then args+=(--export-fixes="$out.yaml"); fi
  clang-tidy --quiet "${args[@]}" "$@" >"$out.txt" 2>"$out.err" || echo "$source" >"$out.failed"
}
export -f check_one
export work root fix

run_all() {
  for kind in native win32 plain; do
    while IFS= read -r source; do printf '%s\0%s\0' "$kind" "$source"; done <"$work/sources.$kind"
  done | xargs -0 -r -P "$(nproc)" -n 2 bash -c 'check_one "$@"' check_one
}

# Findings, once each (a header's come from every source that includes it), with paths from the
# tree's root. Prints nothing and returns 0 when there are none.
report() {
  local failed=0
  shopt -s nullglob
  for f in "$work"/out/*.failed; do
    failed=1
    local base=${f%.failed}
    # clang-tidy's own lines (counts, "treated as errors") say nothing the findings do not.
    grep -v -E '^[0-9]+ (warning|error)s? (and [0-9]+ errors? )?(generated|treated as errors?)\.?$' \
      "$base.err" >&2 || true
  done
  cat "$work"/out/*.txt | awk '
    /^\/.*:[0-9]+:[0-9]+: (warning|error|note): / { flush(); block = $0; next }
    { block = block "\n" $0 }
    function flush() { if (block != "" && !(block in seen)) { seen[block] = 1; print block } block = "" }
    END { flush() }' | sed "s|^$root/||"
  shopt -u nullglob
  return "$failed"
}

run_all
if [ -n "$fix" ]; then
  shopt -s nullglob
  fixes=("$work"/out/*.yaml)
  shopt -u nullglob
  if [ ${#fixes[@]} -gt 0 ]; then
    # The fixes of every source, applied once: a header's renames come from each of its includers.
    mkdir "$work/fixes"
    mv "${fixes[@]}" "$work/fixes/"
    changed=$(sed -n "s|^ *- FilePath: *'\(.*\)'$|\1|p" "$work"/fixes/*.yaml | sort -u)
    clang-apply-replacements "$work/fixes"
    if [ -n "$changed" ]; then
      printf '%s\n' "$changed" | xargs -r clang-format -i --style=file
      printf '%s\n' "$changed" | sed "s|^$root/|tidy-check: renamed in |" >&2
      # Comments are not renamed: those that still name an old name, to be read by a person (the
      # same word may also be a member's that keeps its name).
      sed -n "s/^ *Message: *'invalid case style for [a-z ]* ''\([A-Za-z0-9_]*\)'''\$/\1/p" \
        "$work"/fixes/*.yaml | sort -u >"$work/old-names"
      printf '%s\n' "$changed" | xargs -r awk -v root="$root/" -v names="$work/old-names" '
        BEGIN { while ((getline n <names) > 0) old[n] = 1 }
        {
          at = index($0, "//")
          if (!at) next
          rest = substr($0, at + 2)
          while (match(rest, /[A-Za-z_][A-Za-z0-9_]*/)) {
            word = substr(rest, RSTART, RLENGTH)
            if (word in old) {
              f = FILENAME
              sub("^" root, "", f)
              printf "tidy-check: %s:%d: a comment names %s\n", f, FNR, word
            }
            rest = substr(rest, RSTART + RLENGTH)
          }
        }' >&2
    fi
  fi
  rm -rf "$work/out" && mkdir "$work/out"
  fix=
  run_all
fi
if ! report; then
  echo "tidy-check: names that do not keep .clang-tidy's rule (tools/tidy-check.sh --fix renames them)" >&2
  exit 1
fi
