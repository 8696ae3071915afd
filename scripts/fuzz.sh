#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it for the given number of seconds
# (default 120) on a corpus seeded from the examples and the test fixtures. Fails on any
# finding; the crashing input is left in out/fuzz/ to become a test fixture.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-120}"
build="$root/build-fuzz"
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVANE_FUZZ=ON \
  -DZELVANE_GUI=OFF -DZELVANE_TESTS=OFF -DZELVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target fuzz_convert >/dev/null
corpus="$root/out/fuzz/corpus"
mkdir -p "$corpus" "$root/out/fuzz/findings"
# Seeds: each log once per selector byte (variant and options).
i=0
while IFS= read -r -d '' f; do
  for s in 0 1 6 7; do
    { printf "\\x0$s"; head -c 16000 "$f"; } > "$corpus/seed_${i}_$s"
  done
  i=$((i + 1))
done < <(find "$root/examples" "$root/tests/data" -type f \( -name '*.csv' -o -name '*.CSV' \) -print0 2>/dev/null)
ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_convert" "$corpus" -max_total_time="$seconds" \
  -max_len=16384 -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$root/out/fuzz/findings/" 2>&1 | tail -25
