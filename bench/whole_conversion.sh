#!/usr/bin/env bash
# Whole-process benchmark of zelvane-convert on generated logs of 10^5 and 10^6 samples of
# both variants, both options on. Reports medians of wall time and peak memory beside the I/O
# floor measured in the same run: reading the log once and writing the same number of output
# bytes with dd into the same folder. The outputs go to memory (/dev/shm) by default, so that
# a slow disk does not hide the converter's own cost; OUT_DIR names another folder.
#
#   bench/whole_conversion.sh [BUILD_DIR] [WORK_DIR] [RUNS] [OUT_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
work="${2:-$root/out/bench}"
runs="${3:-5}"
if [ -n "${4:-}" ]; then
  out_root="$4"
elif [ -d /dev/shm ] && [ -w /dev/shm ]; then
  out_root="/dev/shm/zelvane-bench-$$"
else
  out_root="$work"
fi
convert="$build/apps/zelvane-convert"
generate="$build/examples/generate_logs"
mkdir -p "$work" "$out_root"
echo "outputs written to $out_root; $runs runs each, medians"

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

printf "%-12s %8s %9s %9s %9s %10s %9s %9s %9s\n" log samples "time s" "floor s" ratio "peak MB" \
  "log MB" "mem x" "out MB"
declare -A base_time
for variant in 3c gradiometer; do
  for samples in 100000 1000000; do
    log="$work/${variant}_${samples}.csv"
    [ -f "$log" ] || "$generate" --variant "$variant" --samples "$samples" --seed 7 --profile 3 \
      --direction 1 --out "$log"
    out="$out_root/out_${variant}_${samples}"
    times=(); mems=(); floors=()
    for ((i = 0; i < runs; i++)); do
      rm -rf "$out"; mkdir -p "$out"; sync
      /usr/bin/time -f "%e %M" -o "$work/time.txt" "$convert" --variant "$variant" --avg-heading \
        --level-signals --output-dir "$out" "$log"
      read -r t m < "$work/time.txt"
      times+=("$t"); mems+=("$m")
      bytes=$(du -cb "$out"/*.txt | tail -1 | cut -f1)
      rm -rf "$out"; mkdir -p "$out"; sync
      start=$(date +%s.%N)
      dd if="$log" of=/dev/null bs=4M status=none
      dd if=/dev/zero of="$out/floor" bs=4M count=$(( (bytes + 4194303) / 4194304 )) status=none
      end=$(date +%s.%N)
      floors+=("$(echo "$end - $start" | bc)")
      rm -rf "$out"
    done
    t=$(printf "%s\n" "${times[@]}" | median)
    m=$(printf "%s\n" "${mems[@]}" | median)
    f=$(printf "%s\n" "${floors[@]}" | median)
    size=$(stat -c %s "$log")
    printf "%-12s %8d %9.2f %9.2f %9.2f %10.0f %9.0f %9.2f %9.0f\n" "$variant" "$samples" "$t" "$f" \
      "$(echo "$t / $f" | bc -l)" "$(echo "$m / 1024" | bc -l)" "$(echo "$size / 1048576" | bc -l)" \
      "$(echo "$m * 1024 / $size" | bc -l)" "$(echo "$bytes / 1048576" | bc -l)"
    base_time["$variant$samples"]=$t
  done
  printf "%-12s growth 10^5 -> 10^6: %.1fx\n" "$variant" \
    "$(echo "${base_time[${variant}1000000]} / ${base_time[${variant}100000]}" | bc -l)"
done
[ -z "${4:-}" ] && [ "$out_root" != "$work" ] && rmdir "$out_root" 2>/dev/null || true

# The long sweep of the fast number texts against the exact path (the regular tests run a
# short one).
if [ -x "$build/tests/number_text_sweep_test" ]; then
  echo
  echo "Long sweep of the fast number texts (${SWEEP:-20000000} values per range):"
  ZELVANE_SWEEP="${SWEEP:-20000000}" "$build/tests/number_text_sweep_test" --gtest_brief=1 | tail -3
fi
