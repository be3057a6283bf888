#!/usr/bin/env bash
# Whole-process packing against `lz4 -9`: the time from start to exit of `yppack pack` (reading,
# the exact parse, the check by unpacking, writing) and of `lz4 -9` on the same files, both held
# to one processor with taskset, and `yppack pack` once more on every processor.
#
#   bench/pack_vs_lz4.sh [FILE...]
#
# Without files it takes the codec benchmark's set: the four sample files and a large Windows
# program. QM_BENCH_CPU picks the processor for the one-thread runs (default: the last one),
# QM_BENCH_RUNS the runs per figure (default 7; the three commands of a file take turns, and the
# fastest of each counts, as the least disturbed by other work on the machine), QM_YPPACK another
# yppack to time (one built from an older tree, say). Prints the load beside the figures, since
# they mean little on a busy machine. Exits with 1 when a tool fails.
set -euo pipefail
cd "$(dirname "$0")/.."

yppack=${QM_YPPACK:-build/native/tools/yppack/yppack}
cpu=${QM_BENCH_CPU:-$(($(nproc) - 1))}
runs=${QM_BENCH_RUNS:-7}
command -v lz4 >/dev/null || { echo "pack_vs_lz4: lz4 is not installed (tools/deps.sh)" >&2; exit 1; }
[ -x "$yppack" ] || { echo "pack_vs_lz4: build $yppack first (make native)" >&2; exit 1; }
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  # The sample files by the payload list's names, as the build read them ("resource file" lines).
  while read -r _ file; do files+=("build/native/samples/$file"); done <build/native/payload_list.txt
  large=/usr/lib/i386-linux-gnu/wine/i386-windows/shell32.dll
  [ -e "$large" ] && files+=("$large")
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Seconds the command takes, once.
elapsed() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  awk "BEGIN{printf \"%.4f\", $EPOCHREALTIME - $start}"
}

# The smaller of two times; the first may be empty.
least() {
  if [ -z "$1" ] || awk "BEGIN{exit !($2 < $1)}"; then echo "$2"; else echo "$1"; fi
}

echo "pack_vs_lz4: one thread on cpu $cpu, fastest of $runs runs; load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-16s %10s %9s %9s %7s %9s %7s %10s %10s\n' file bytes 'lz4 -9' 'yppack' ratio \
  'all cores' ratio 'YP size' 'LZ4 size'
for f in "${files[@]}"; do
  name=$(basename "$f")
  # The three take turns, so that a spell of other work on the machine slows each alike.
  lz4_s='' one_s='' all_s=''
  for ((i = 0; i < runs; i++)); do
    lz4_s=$(least "$lz4_s" "$(elapsed taskset -c "$cpu" lz4 -9 -q -f "$f" "$out/$name.lz4")")
    one_s=$(least "$one_s" "$(elapsed taskset -c "$cpu" "$yppack" pack "$f" "$out/$name.yp")")
    all_s=$(least "$all_s" "$(elapsed "$yppack" pack "$f" "$out/$name.yp")")
  done
  printf '%-16s %10d %8.3fs %8.3fs %6.2fx %8.3fs %6.2fx %10d %10d\n' "$name" "$(stat -c %s "$f")" \
    "$lz4_s" "$one_s" "$(awk "BEGIN{print $lz4_s / $one_s}")" "$all_s" \
    "$(awk "BEGIN{print $lz4_s / $all_s}")" "$(stat -c %s "$out/$name.yp")" \
    "$(stat -c %s "$out/$name.lz4")"
done
echo "(ratio = lz4 -9's time / yppack's; goal: at least 1.00x on one thread, more on all cores)"
