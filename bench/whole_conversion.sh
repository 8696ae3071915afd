#!/usr/bin/env bash
# Whole-process benchmark of zelvane-convert on generated logs of 10^5 and 10^6 samples of
# both variants, both options on. Reports medians of wall time, CPU time (user + system) and
# peak memory beside the I/O floor measured in the same run: reading the log once and writing
# the same number of output bytes with dd into the same folder. The outputs go to memory
# (/dev/shm) by default, so that a slow disk does not hide the converter's own cost; OUT_DIR
# names another folder. Then a folder run of FOLDER_LOGS (20) 3-component logs of 10^5
# samples against one call converting the same logs: wall, CPU / wall and their ratio. Last,
# the README's table, ready to paste, with the machine and the floor named.
#
#   bench/whole_conversion.sh [BUILD_DIR] [WORK_DIR] [RUNS] [OUT_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
work="${2:-$root/out/bench}"
runs="${3:-5}"
# SIZES and FOLDER_SAMPLES shrink the run for a quick check of the script itself.
sizes="${SIZES:-100000 1000000}"
smallest="${sizes%% *}"
largest="${sizes##* }"
folder_samples="${FOLDER_SAMPLES:-100000}"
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

printf "%-12s %8s %9s %9s %9s %9s %10s %9s %9s %9s\n" log samples "time s" "cpu s" "floor s" \
  ratio "peak MB" "log MB" "mem x" "out MB"
declare -A base_time growth
table_rows=()
for variant in 3c gradiometer; do
  for samples in $sizes; do
    log="$work/${variant}_${samples}.csv"
    [ -f "$log" ] || "$generate" --variant "$variant" --samples "$samples" --seed 7 --profile 3 \
      --direction 1 --out "$log"
    out="$out_root/out_${variant}_${samples}"
    times=(); cpus=(); mems=(); floors=()
    for ((i = 0; i < runs; i++)); do
      rm -rf "$out"; mkdir -p "$out"; sync
      /usr/bin/time -f "%e %M %U %S" -o "$work/time.txt" "$convert" --variant "$variant" \
        --avg-heading --level-signals --output-dir "$out" "$log"
      read -r t m u s < "$work/time.txt"
      times+=("$t"); mems+=("$m"); cpus+=("$(echo "$u + $s" | bc)")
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
    c=$(printf "%s\n" "${cpus[@]}" | median)
    m=$(printf "%s\n" "${mems[@]}" | median)
    f=$(printf "%s\n" "${floors[@]}" | median)
    size=$(stat -c %s "$log")
    printf "%-12s %8d %9.2f %9.2f %9.2f %9.2f %10.0f %9.0f %9.2f %9.0f\n" "$variant" "$samples" "$t" \
      "$c" "$f" "$(echo "$t / $f" | bc -l)" "$(echo "$m / 1024" | bc -l)" \
      "$(echo "$size / 1048576" | bc -l)" "$(echo "$m * 1024 / $size" | bc -l)" \
      "$(echo "$bytes / 1048576" | bc -l)"
    name=$([ "$variant" = 3c ] && echo "3-component" || echo "gradiometer")
    label=$([[ "$samples" =~ ^10*$ ]] && echo "10^$((${#samples} - 1))" || echo "$samples")
    table_rows+=("$(printf "| %s | %s | %.2f s | %.2f s | %.2f s | %.1f | %.0f MB | %.2f | %.0f MB |" \
      "$name" "$label" "$t" "$c" "$f" "$(echo "$t / $f" | bc -l)" "$(echo "$m / 1024" | bc -l)" \
      "$(echo "$m * 1024 / $size" | bc -l)" "$(echo "$bytes / 1048576" | bc -l)")")
    base_time["$variant$samples"]=$t
  done
  growth["$variant"]=$(printf "%.1f" \
    "$(echo "${base_time[$variant$largest]} / ${base_time[$variant$smallest]}" | bc -l)")
  printf "%-12s growth %s -> %s samples: %sx\n" "$variant" "$smallest" "$largest" \
    "${growth[$variant]}"
done

# The folder run against one call converting the same logs (both options on, 3-component).
folder_logs="${FOLDER_LOGS:-20}"
folder="$work/folder_${folder_logs}_${folder_samples}"
mkdir -p "$folder"
for ((i = 1; i <= folder_logs; i++)); do
  f=$(printf "%s/log%02d.csv" "$folder" "$i")
  [ -f "$f" ] || "$generate" --variant 3c --samples "$folder_samples" --seed "$i" --profile "$i" \
    --direction $((i % 2)) --out "$f"
done
out="$out_root/out_folder"
fw=(); fr=(); lw=(); lr=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$out"; mkdir -p "$out"; sync
  /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$convert" --variant 3c --avg-heading \
    --level-signals --folder "$folder" --combined day.txt --output-dir "$out"
  read -r t u s < "$work/time.txt"
  fw+=("$t"); fr+=("$(echo "($u + $s) / $t" | bc -l)")
  rm -rf "$out"; mkdir -p "$out"; sync
  /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$convert" --variant 3c --avg-heading \
    --level-signals --output-dir "$out" "$folder"/*.csv
  read -r t u s < "$work/time.txt"
  lw+=("$t"); lr+=("$(echo "($u + $s) / $t" | bc -l)")
done
rm -rf "$out"
folder_wall=$(printf "%s\n" "${fw[@]}" | median)
folder_cpu=$(printf "%s\n" "${fr[@]}" | median)
logs_wall=$(printf "%s\n" "${lw[@]}" | median)
logs_cpu=$(printf "%s\n" "${lr[@]}" | median)
folder_ratio=$(echo "$folder_wall / $logs_wall" | bc -l)
echo
printf "folder run of %d logs of %d samples: %.2f s, (user + sys) / wall %.2f\n" "$folder_logs" \
  "$folder_samples" "$folder_wall" "$folder_cpu"
printf "the same logs in one call:     %.2f s, (user + sys) / wall %.2f\n" "$logs_wall" "$logs_cpu"
printf "folder run / one call: %.2f\n" "$folder_ratio"
[ -z "${4:-}" ] && [ "$out_root" != "$work" ] && rmdir "$out_root" 2>/dev/null || true

# The README's table from this run.
cores=$(nproc)
cpu_model=$(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo 2>/dev/null || true)
load=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo "?")
floor_place=$([ "$out_root" = "$work" ] && echo "$work" || echo "memory ($out_root)")
echo
echo "Measured on ${cpu_model:-an unnamed CPU}, $cores cores (load average $load when the run"
echo "ended), medians of $runs runs, both options on, outputs and floor in $floor_place; floor ="
echo "reading the log once plus writing the same bytes with \`dd\`:"
echo
echo "| log | samples | time | CPU | floor | time/floor | peak memory | peak/log size | output |"
echo "|---|---|---|---|---|---|---|---|---|"
printf "%s\n" "${table_rows[@]}"
echo
printf "Growth %s -> %s samples: %sx (3-component), %sx (gradiometer). A folder run of %d\n" \
  "$smallest" "$largest" "${growth[3c]}" "${growth[gradiometer]}" "$folder_logs"
printf "3-component logs of %d samples: %.2f s, (user + sys) / wall %.2f; one call on the same\n" \
  "$folder_samples" "$folder_wall" "$folder_cpu"
printf "logs: %.2f s, %.2f; folder run / one call %.2f.\n" "$logs_wall" "$logs_cpu" "$folder_ratio"

# The long sweep of the fast number texts against the exact path (the regular tests run a
# short one).
if [ -x "$build/tests/number_text_sweep_test" ]; then
  echo
  echo "Long sweep of the fast number texts (${SWEEP:-20000000} values per range):"
  ZELVANE_SWEEP="${SWEEP:-20000000}" "$build/tests/number_text_sweep_test" --gtest_brief=1 | tail -3
fi
