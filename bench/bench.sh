#!/bin/sh
# Builds and runs the benchmarks: the micro-benchmarks of the game's own work, then the
# whole program against sgt-fifteen and gnome-taquin on a private X server.
# BUILD names the build folder (default build); BENCH_ROUNDS the counted rounds (7).
set -e
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
OUT="$BUILD/bench"
mkdir -p "$OUT"

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target slide-puzzle micro_bench bench_probe >/dev/null

echo "== Micro-benchmarks (offscreen platform)"
RUNTIME=$(mktemp -d)
trap 'rm -rf "$RUNTIME"' EXIT
chmod 700 "$RUNTIME"
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$RUNTIME" \
    "$BUILD/bench/micro_bench" --benchmark_out="$OUT/micro.json" --benchmark_out_format=json

echo
echo "== Start-up, click and close against the peers (Xvfb + openbox)"
python3 bench/e2e_bench.py --probe "$BUILD/bench/bench_probe" --exe "$BUILD/slide-puzzle" \
    --micro-json "$OUT/micro.json" --out "$OUT/results.md"
echo
echo "Report written to $OUT/results.md"
