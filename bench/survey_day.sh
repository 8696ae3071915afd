#!/usr/bin/env bash
# A survey day as one folder run: 100 logs of 10^4 samples, profiles side by side and driven
# up and back, converted with and without --preview (a PNG map of every combined table). Prints
# the medians of wall time and peak memory of both and what the maps add.
#
#   bench/survey_day.sh [BUILD_DIR] [WORK_DIR] [RUNS] [VARIANT] [LOGS]
#
# A shorter day (LOGS 30) serves a quick loop. Besides the wall time it prints the CPU time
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

declare -A time_of mem_of cpu_of
for mode in plain preview; do
  times=(); mems=(); cpus=()
  for ((i = 0; i < runs; i++)); do
    out="$work/out_$mode"
    rm -rf "$out"; mkdir -p "$out"; sync
    extra=()
    [ "$mode" = preview ] && extra=(--preview "$out/maps")
    /usr/bin/time -f "%e %M %U %S" -o "$work/time.txt" "$convert" --variant "$variant" --quiet \
      --folder "$logs" --combined day --output-dir "$out" "${extra[@]}"
    read -r t m u k < "$work/time.txt"
    times+=("$t"); mems+=("$m"); cpus+=("$(echo "$u + $k" | bc -l)")
  done
  time_of[$mode]=$(printf "%s\n" "${times[@]}" | median)
  mem_of[$mode]=$(printf "%s\n" "${mems[@]}" | median)
  cpu_of[$mode]=$(printf "%s\n" "${cpus[@]}" | median)
done

printf "%-8s %9s %9s %9s\n" run "time s" "CPU s" "peak MB"
for mode in plain preview; do
  printf "%-8s %9.2f %9.2f %9.0f\n" "$mode" "${time_of[$mode]}" "${cpu_of[$mode]}" "$(echo "${mem_of[$mode]} / 1024" | bc -l)"
done
printf "maps add %.1f %% to the wall time, %.1f %% to the CPU time (medians of %d runs, %d logs of %d samples, %s)\n" \
  "$(echo "(${time_of[preview]} / ${time_of[plain]} - 1) * 100" | bc -l)" \
  "$(echo "(${cpu_of[preview]} / ${cpu_of[plain]} - 1) * 100" | bc -l)" "$runs" "$profiles" \
  "$samples" "$variant"
