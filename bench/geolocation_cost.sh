#!/usr/bin/env bash
# What metre-true positions cost: a generated 3-component log of SAMPLES (10^6) samples
# converted with --utm, once with the default placements (specified point files, metre-true
# projected files: both placements worked out) and once with --geolocation legacy (the
# specified placement alone), in turns, RUNS (7) each. Prints hyperfine's medians and the
# ratio. Outputs go to memory (/dev/shm) where it can.
#
#   bench/geolocation_cost.sh [BUILD_DIR] [WORK_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
work="${2:-$root/out/bench}"
runs="${3:-7}"
samples="${SAMPLES:-1000000}"
convert="$build/apps/zelvane-convert"
out="/dev/shm/zelvane-geolocation-$$"
[ -d /dev/shm ] && [ -w /dev/shm ] || out="$work/geolocation-out"
mkdir -p "$work" "$out/default" "$out/legacy"
trap 'rm -rf "$out"' EXIT
log="$work/geolocation_${samples}.csv"
[ -f "$log" ] || "$build/examples/generate_logs" --variant 3c --samples "$samples" --seed 7 \
  --profile 3 --direction 1 --out "$log" >/dev/null
echo "log: $(basename "$log") ($samples samples); load: $(cut -d' ' -f1-3 /proc/loadavg)"
hyperfine --runs "$runs" --warmup 1 --style basic --export-json "$work/geolocation.json" \
  -n "specified + metre-true (default)" \
  "$convert --variant 3c --utm --output-dir $out/default $log" \
  -n "specified alone (--geolocation legacy)" \
  "$convert --variant 3c --utm --geolocation legacy --output-dir $out/legacy $log" >/dev/null
awk '
  /"command"/ { gsub(/.*"command": "|",$/, ""); name = $0 }
  /"median"/ { gsub(/.*"median": |,$/, ""); median[++n] = $0; names[n] = name }
  END {
    for (i = 1; i <= n; ++i) printf "%-42s median %.3f s\n", names[i], median[i]
    if (n == 2) printf "ratio (default / legacy): %.3f\n", median[1] / median[2]
  }' "$work/geolocation.json"
