#!/usr/bin/env bash
# The dig list against the truth: synthetic fields of buried dipoles (induced and remanent,
# 0.2 to 1.5 m below the sensors, 1 nT of noise, GPS texts with 6 decimals of a minute), both
# variants, converted as folder runs with and without --targets; prints each run's score per
# mode (scripts/../bench/dig_list_score.cpp) and the medians of the wall time of both runs.
#
#   bench/dig_list.sh [BUILD_DIR] [WORK_DIR] [RUNS] [PROFILES] [LENGTH_M] [SEEDS...]
#
# The default is three fields of a hectare each (28 profiles of 100 m, seeds 5 6 7); a field of
# 20 profiles of 70 m is about half a hectare. GPS_DECIMALS=4 writes the texts as the receiver
# does (a fifth of a metre of latitude).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
work="${2:-$root/out/bench-dig-list}"
runs="${3:-3}"
profiles="${4:-28}"
length="${5:-100}"
shift $(($# < 5 ? $# : 5))
seeds=("$@")
((${#seeds[@]})) || seeds=(5 6 7)
decimals="${GPS_DECIMALS:-6}"
convert="$build/apps/zelvane-convert"
generate="$build/examples/generate_logs"
score="$build/bench/zelvane_dig_list_score"
hectares=$(echo "$profiles * 3.6 * $length / 10000" | bc -l)

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
wall() { /usr/bin/time -f "%e" "$@" 2>&1 >/dev/null | tail -1; }

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
for variant in 3c gradiometer; do
  for seed in "${seeds[@]}"; do
    field="$work/${variant}_${seed}_${profiles}x${length}_$decimals"
    if [ ! -f "$field/dipoles.csv" ]; then
      rm -rf "$field"
      "$generate" --survey "$field/logs" --variant "$variant" --seed "$seed" \
        --profiles "$profiles" --samples-per-profile 1000000 --field-length "$length" \
        --gps-decimals "$decimals" --dipoles "$field/dipoles.csv" > /dev/null
    fi
    plain=() targets=()
    for ((i = 0; i < runs; i++)); do
      plain+=("$(wall "$convert" --quiet --variant "$variant" --folder "$field/logs" \
        --combined all --output-dir "$field/out")")
      targets+=("$(wall "$convert" --quiet --variant "$variant" --folder "$field/logs" \
        --combined all --output-dir "$field/out" --targets "$field/targets.csv")")
    done
    echo "== $variant, seed $seed, $(printf '%.2f' "$hectares") ha: run $(printf '%s\n' \
      "${plain[@]}" | median) s, with --targets $(printf '%s\n' "${targets[@]}" | median) s"
    "$score" "$field/dipoles.csv" "$field/targets.csv" 32637 "$hectares" 1
  done
done
