#!/usr/bin/env bash
# The window against the core alone on one log: runs zelvane_window_bench (offscreen, the real
# window through its own commands) and zelvane_window_bench_core (the same loading and both
# arrangements, no window) RUNS times each, alternating, and prints the medians of the work
# time and of the peak memory with the ratios window/core and peak memory/log size.
#
#   bench/window_bench.sh [BUILD_DIR] [LOG] [RUNS] [VARIANT]
#
# LOG defaults to out/bench/3c_1000000.csv, generated when missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
log="${2:-$root/out/bench/3c_1000000.csv}"
runs="${3:-3}"
variant="${4:-3c}"
window="$build/bench/zelvane_window_bench"
core="$build/bench/zelvane_window_bench_core"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"
  export XDG_RUNTIME_DIR
fi

if [ ! -f "$log" ]; then
  mkdir -p "$(dirname "$log")"
  "$build/examples/generate_logs" --variant "$variant" --samples 1000000 --seed 7 --profile 3 \
    --direction 1 --out "$log"
fi

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
field() { awk -v k="$1" '$1 == k {print $2}' "$2"; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
core_t=(); core_m=(); win_t=(); win_m=()
for ((i = 0; i < runs; i++)); do
  "$core" --reference --variant "$variant" "$log" > "$tmp/core.txt"
  "$window" --variant "$variant" "$log" > "$tmp/window.txt"
  core_t+=("$(field work "$tmp/core.txt")"); core_m+=("$(field peak_kb "$tmp/core.txt")")
  win_t+=("$(field work "$tmp/window.txt")"); win_m+=("$(field peak_kb "$tmp/window.txt")")
  echo "run $((i + 1)): core $(field work "$tmp/core.txt") s, window $(field work "$tmp/window.txt") s"
done
echo "last window run:"
sed 's/^/  /' "$tmp/window.txt"

ct=$(printf "%s\n" "${core_t[@]}" | median)
cm=$(printf "%s\n" "${core_m[@]}" | median)
wt=$(printf "%s\n" "${win_t[@]}" | median)
wm=$(printf "%s\n" "${win_m[@]}" | median)
size=$(stat -c %s "$log")
printf "%-8s %9s %9s %9s %10s %10s %9s %9s %9s\n" variant "core s" "window s" ratio \
  "core MB" "window MB" "log MB" "core x" "window x"
printf "%-8s %9.2f %9.2f %9.2f %10.0f %10.0f %9.0f %9.2f %9.2f\n" "$variant" "$ct" "$wt" \
  "$(echo "$wt / $ct" | bc -l)" "$(echo "$cm / 1024" | bc -l)" "$(echo "$wm / 1024" | bc -l)" \
  "$(echo "$size / 1048576" | bc -l)" "$(echo "$cm * 1024 / $size" | bc -l)" \
  "$(echo "$wm * 1024 / $size" | bc -l)"
