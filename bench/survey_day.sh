#!/usr/bin/env bash
# A survey day as one folder run: 100 logs of 10^4 samples, profiles side by side and driven
# up and back, converted with and without --preview (a PNG map of every combined table). Prints
# the medians of wall time and peak memory of both and what the maps add.
#
#   bench/survey_day.sh [BUILD_DIR] [WORK_DIR] [RUNS] [VARIANT] [LOGS]
#
# A shorter day (LOGS 30) serves a quick loop; MAP_OPTIONS (e.g. "--gridder mean") go to the
# run with maps. Besides the wall time it prints the CPU time
# (user + system), which a busy machine disturbs less.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
work="${2:-$root/out/bench-survey-day}"
runs="${3:-3}"
variant="${4:-3c}"
convert="$build/apps/zelvane-convert"
generate="$build/examples/generate_logs"
profiles="${5:-100}"
samples=10000
logs="$work/logs_${variant}_${profiles}"

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

if [ "$(find "$logs" -name "line_*.csv" 2> /dev/null | wc -l)" -ne "$profiles" ]; then
  rm -rf "$logs"
  "$generate" --survey "$logs" --variant "$variant" --seed 11 --profiles "$profiles" \
    --samples-per-profile "$samples" > /dev/null
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"

# Plain and preview runs take turns, and each pair gives a ratio: on a shared machine whose
# speed drifts, the median of the pairs' ratios holds better than the ratio of two medians.
declare -A times mems cpus last_time last_cpu
ratios=(); cpu_ratios=()
for ((i = 0; i < runs; i++)); do
  for mode in plain preview; do
    out="$work/out_$mode"
    rm -rf "$out"; mkdir -p "$out"; sync
    extra=()
    # shellcheck disable=SC2206 # the map options are words
    [ "$mode" = preview ] && extra=(--preview "$out/maps" ${MAP_OPTIONS:-})
    /usr/bin/time -f "%e %M %U %S" -o "$work/time.txt" "$convert" --variant "$variant" --quiet \
      --folder "$logs" --combined day --output-dir "$out" "${extra[@]}"
    read -r t m u k < "$work/time.txt"
    times[$mode]+="$t "; mems[$mode]+="$m "; cpus[$mode]+="$(echo "$u + $k" | bc -l) "
    last_time[$mode]=$t; last_cpu[$mode]=$(echo "$u + $k" | bc -l)
  done
  ratios+=("$(echo "${last_time[preview]} / ${last_time[plain]}" | bc -l)")
  cpu_ratios+=("$(echo "${last_cpu[preview]} / ${last_cpu[plain]}" | bc -l)")
done
rm -rf "$work/out_plain" "$work/out_preview"

printf "%-8s %9s %9s %9s\n" run "time s" "CPU s" "peak MB"
for mode in plain preview; do
  printf "%-8s %9.2f %9.2f %9.0f\n" "$mode" "$(printf "%s\n" ${times[$mode]} | median)" \
    "$(printf "%s\n" ${cpus[$mode]} | median)" \
    "$(echo "$(printf "%s\n" ${mems[$mode]} | median) / 1024" | bc -l)"
done
wall_ratio=$(printf "%s\n" "${ratios[@]}" | median)
cpu_ratio=$(printf "%s\n" "${cpu_ratios[@]}" | median)
printf "maps add %.1f %% to the wall time, %.1f %% to the CPU time (medians of %d pairs taken in turns, %d logs of %d samples, %s)\n" \
  "$(echo "($wall_ratio - 1) * 100" | bc -l)" "$(echo "($cpu_ratio - 1) * 100" | bc -l)" "$runs" \
  "$profiles" "$samples" "$variant"
