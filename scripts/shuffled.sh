#!/usr/bin/env bash
# Runs every test program of a build (<build>/bin/test_*) once more, whole, with its tests in a
# shuffled order, so that no test leans on what an earlier one left behind. The seed is printed:
# ZELMORO_TEST_SEED=<seed> repeats an order.
#
# This stage checks the order only. Leaks are checked by the first run of the suite; the leak
# checker runs at a program's exit, where it has been seen to crash inside a library's thread-local
# storage, and such a crash must not fail a correct suite here.
set -uo pipefail
build="${1:?usage: shuffled.sh <build folder>}"
cd "$build" || exit 2
seed="${ZELMORO_TEST_SEED:-$(( (RANDOM % 99999) + 1 ))}"
echo "Shuffled run, seed $seed"
# The last setting of an option counts.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir -p shuffled
pids=()
for program in bin/test_*; do
  [[ -f "$program" && -x "$program" ]] || continue
  log="shuffled/$(basename "$program").log"
  "$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 > "$log" 2>&1 &
  pids+=("$!:$program")
done
failed=0
for entry in "${pids[@]}"; do
  if ! wait "${entry%%:*}"; then
    program="${entry#*:}"
    echo "FAILED in shuffled order (seed $seed): $program"
    grep -E '^\[  FAILED  \]|Failure' "shuffled/$(basename "$program").log" | head -20
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "Every test program passed in shuffled order (seed $seed)"
exit "$failed"
