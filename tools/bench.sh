#!/usr/bin/env bash
# Runs every benchmark: the codec natively, whole-process packing against `lz4 -9`, then the
# Windows-side ones under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

build/native/bench/codec_bench --benchmark_min_time=0.1 --benchmark_enable_random_interleaving=true
bench/pack_vs_lz4.sh

benches=()
for b in build/win32/bench/win32/*.exe; do
  [ -e "$b" ] && benches+=("$b")
done
[ ${#benches[@]} -gt 0 ] || exit 0
# One sandbox for them all (tools/wine-sandbox.sh), its layer on the disk: the update benchmark
# flushes what it writes.
layer=build/win32/wine-bench-layer
rm -rf "$layer"
trap 'rm -rf "$layer"' EXIT
QM_SANDBOX_LAYER=$(realpath -m "$layer") tools/wine-harness.sh build/win32/wine tools/wine-sandbox.sh \
  bash -c 'for b in "$@"; do echo "== $(basename "$b")"; wine "$b"; done' bench "${benches[@]}"
