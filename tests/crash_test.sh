#!/usr/bin/env bash
# Kills the converter at random moments while it replaces earlier results, and checks that
# every target file is then either the earlier version or the complete new one, never a mix or
# a truncated file. SIGKILL may leave temporary files (named after their targets); SIGTERM
# must leave none and end with status 143 (the message it prints is checked by the suites,
# which signal only once the run is writing; here a signal may come before the program starts).
#
#   tests/crash_test.sh CONVERTER GENERATE_LOGS [KILLS]    (KILLS: 30 by default)
set -euo pipefail

convert="$1"
generate="$2"
kills="${3:-30}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Two generations of the same logs (same names, other readings), three logs each.
for generation in old new; do
  seed=$([ "$generation" = old ] && echo 11 || echo 29)
  mkdir -p "$work/$generation/logs"
  for n in 1 2 3; do
    "$generate" --variant 3c --samples 4000 --seed $((seed + n)) --profile "$n" --direction $((n % 2)) \
      --out "$work/$generation/logs/run0$n.csv" >/dev/null
  done
done

# Both kinds of run write into one folder: the point files of each log and the combined files.
run_converter() {  # generation, output folder
  "$convert" --variant 3c --quiet --output-dir "$2" "$work/$1/logs/"*.csv &&
    "$convert" --variant 3c --quiet --folder "$work/$1/logs" --combined day --output-dir "$2"
}

for generation in old new; do
  mkdir -p "$work/expected-$generation"
  run_converter "$generation" "$work/expected-$generation"
done
targets=$(cd "$work/expected-new" && ls)
[ "$(cd "$work/expected-old" && ls)" = "$targets" ] || { echo "target names differ" >&2; exit 1; }
for name in $targets; do
  if cmp -s "$work/expected-old/$name" "$work/expected-new/$name"; then
    echo "earlier and new $name are the same: the check would prove nothing" >&2
    exit 1
  fi
done

# One run of either kind, started in the background: $! is the converter itself.
start_run() {  # kind (logs|folder), generation, output folder
  if [ "$1" = logs ]; then
    "$convert" --variant 3c --quiet --output-dir "$3" "$work/$2/logs/"*.csv 2>"$work/stderr" &
  else
    "$convert" --variant 3c --quiet --folder "$work/$2/logs" --combined day --output-dir "$3" \
      2>"$work/stderr" &
  fi
}

# How long a whole run of each kind takes, in milliseconds: the kills fall within it.
declare -A span_ms
for kind in logs folder; do
  mkdir -p "$work/timing"
  start=$(date +%s%N)
  start_run "$kind" new "$work/timing"
  wait $!
  span_ms[$kind]=$(( ($(date +%s%N) - start) / 1000000 + 1 ))
done

failures=0
check_targets() {  # output folder, label
  local name
  for name in $targets; do
    if ! cmp -s "$1/$name" "$work/expected-old/$name" && ! cmp -s "$1/$name" "$work/expected-new/$name"; then
      echo "$2: $name is neither the earlier nor the new version" >&2
      failures=$((failures + 1))
    fi
  done
  local extra
  extra=$(cd "$1" && ls -A | grep -v -x -F "$targets" || true)
  for name in $extra; do
    # Only a killed run's temporary files, named after their targets, may be left.
    if [[ ! "$name" =~ ^\.(.+)\.zelvane-[A-Za-z0-9]{6}$ ]] || ! grep -q -x -F "${BASH_REMATCH[1]}" <<<"$targets"; then
      echo "$2: unexpected file $name" >&2
      failures=$((failures + 1))
    fi
  done
}

last_status=0
kill_run() {  # signal, iteration; sets last_status
  local out="$work/out"
  local kind=$([ $(( $2 % 2 )) = 0 ] && echo logs || echo folder)
  rm -rf "$out"
  cp -r "$work/expected-old" "$out"
  local delay_ms=$(( RANDOM % ${span_ms[$kind]} ))
  start_run "$kind" new "$out"
  local pid=$!
  sleep "$(printf '%d.%03d' $(( delay_ms / 1000 )) $(( delay_ms % 1000 )))"
  kill -"$1" "$pid" 2>/dev/null || true
  last_status=0
  { wait "$pid"; } 2>/dev/null || last_status=$?
  check_targets "$out" "$1 #$2 ($kind run) after ${delay_ms} ms"
}

for ((i = 1; i <= kills; i++)); do
  kill_run KILL "$i"
done

terms=$(( kills / 3 + 1 ))
for ((i = 1; i <= terms; i++)); do
  kill_run TERM "$i"
  status=$last_status
  leftovers=$(cd "$work/out" && ls -A | grep -F '.zelvane-' || true)
  if [ -n "$leftovers" ]; then
    echo "TERM #$i: temporary files remain: $leftovers" >&2
    failures=$((failures + 1))
  fi
  if [ "$status" != 0 ] && [ "$status" != 143 ]; then
    echo "TERM #$i: exit status $status, expected 143 (or 0 when the run had ended)" >&2
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "crash test: $failures failures" >&2
  exit 1
fi
echo "crash test: $kills kills and $terms terminations, every target whole (runs of ${span_ms[logs]} and ${span_ms[folder]} ms)"
