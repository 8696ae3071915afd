#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds
# (default 120 each; without TARGETs every fuzz/fuzz_*.cpp) on a corpus made of the kept corpus
# in fuzz/corpus/<target>/ and seeds from the examples, the test fixtures and
# fuzz/seeds/<target>/. Fails on any finding; the crashing input is left in out/fuzz/findings/
# to become a test fixture.
#
#   scripts/fuzz.sh [SECONDS] [--keep-corpus] [--gis] [TARGET...]
#
# --gis builds with the coordinate and GIS layers (PROJ, GDAL) as well, in build-fuzz-gis/: the
# settings file's --crs and --enc-origin then reach their checks instead of "not available".
#
# --keep-corpus minimises the grown corpus back into fuzz/corpus/<target>/ (commit it), so the
# next run starts where this one ended. Long runs belong at the lowest priority:
#   nice -n 19 scripts/fuzz.sh 3600 --keep-corpus
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=120
keep=0
gis=OFF
targets=()
for a in "$@"; do
  case "$a" in
    --keep-corpus) keep=1 ;;
    --gis) gis=ON ;;
    ''|*[!0-9]*) targets+=("$a") ;;
    *) seconds="$a" ;;
  esac
done
if ((${#targets[@]} == 0)); then
  for source in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

build="$root/build-fuzz$([ $gis = ON ] && echo -gis || true)"
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVANE_FUZZ=ON \
  -DZELVANE_GUI=OFF -DZELVANE_TESTS=OFF -DZELVANE_BENCH=OFF -DZELVANE_GEO=$gis \
  -DZELVANE_RENDER=OFF -DZELVANE_SURFACE=OFF -DZELVANE_TARGETS=OFF -DZELVANE_EXPORT=$gis >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}" >/dev/null
mkdir -p "$root/out/fuzz/findings"

seed_logs() {  # each log once per selector byte (variant and options)
  local corpus="$1" i=0
  while IFS= read -r -d '' f; do
    for s in 0 1 6 7; do
      { printf "\\x0$s"; head -c 16000 "$f"; } > "$corpus/seed_${i}_$s"
    done
    i=$((i + 1))
  done < <(find "$root/examples" "$root/tests/data" -type f \( -name '*.csv' -o -name '*.CSV' \) -print0 2>/dev/null)
}

seed_point_files() {
  local corpus="$1" i=0
  while IFS= read -r -d '' f; do
    head -c 16000 "$f" > "$corpus/seed_$i"
    i=$((i + 1))
  done < <(find "$root/tests/data/golden" -path '*/expected/*' -name '*.txt' -print0 2>/dev/null)
}

seed_settings_files() {  # each file once per command line (the selector byte)
  local corpus="$1" f s
  for f in "$root/fuzz/seeds/fuzz_settings_file/"*; do
    for s in 0 1 2 3; do
      { printf "\\x0$s"; head -c 16000 "$f"; } > "$corpus/seed_$(basename "$f")_$s"
    done
  done
}

total=0
for t in "${targets[@]}"; do
  kept="$root/fuzz/corpus/$t"
  corpus="$root/out/fuzz/$t"
  rm -rf "$corpus"
  mkdir -p "$corpus" "$kept"
  cp -a "$kept/." "$corpus/" 2>/dev/null || true
  case "$t" in
    fuzz_convert) seed_logs "$corpus" ;;
    fuzz_point_file) seed_point_files "$corpus" ;;
    fuzz_settings_file) seed_settings_files "$corpus" ;;
  esac
  echo "== $t: ${seconds} s"
  log="$root/out/fuzz/$t.log"
  ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/$t" "$corpus" -max_total_time="$seconds" \
    -max_len=16384 -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$root/out/fuzz/findings/" >"$log" 2>&1 || { tail -40 "$log"; exit 1; }
  tail -3 "$log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  total=$((total + runs))
  if ((keep)); then
    rm -rf "$kept.new" && mkdir -p "$kept.new"
    ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/$t" -merge=1 -max_len=16384 "$kept.new" "$corpus" \
      >/dev/null 2>&1
    rm -rf "$kept" && mv "$kept.new" "$kept"
    echo "   kept corpus: $(ls "$kept" | wc -l) inputs, $(du -sh "$kept" | cut -f1)"
  fi
done
echo "executions in all: $total"
