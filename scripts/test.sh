#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Zelmoro under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the whole test suite.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
build="$top/build-test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELMORO_SANITIZE=ON -DZELMORO_TESTS=ON >/dev/null
cmake --build "$build" --parallel
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"

# Once more, each test program whole with its tests in a shuffled order, so that no test leans on
# what an earlier one left behind. The seed is printed: ZELMORO_TEST_SEED=<seed> repeats an order.
# Skipped when ctest was given a selection of tests.
if [ "$#" -eq 0 ]; then
  seed="${ZELMORO_TEST_SEED:-$(( (RANDOM % 99999) + 1 ))}"
  echo "Shuffled run, seed $seed"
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
  [ "$failed" -eq 0 ] || exit "$failed"

  # Every reader fuzzed for a short while on its seed corpus, and every input once found kept and
  # replayed (ZELMORO_FUZZ_SECONDS per target; 0 skips it).
  fuzz_seconds="${ZELMORO_FUZZ_SECONDS:-15}"
  if [ "$fuzz_seconds" -gt 0 ]; then
    "$top/scripts/fuzz.sh" "$fuzz_seconds" "$build/bin/zelmoro"
  fi
fi
