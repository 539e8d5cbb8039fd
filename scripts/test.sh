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
# Leaks are checked in every test program and every program a test starts. The leak checker's
# interceptor of thread-local storage is off: it misreads the storage of libraries loaded after the
# start (the system's print support pulls in some) and then crashed at a program's exit.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"

# Once more, each test program whole with its tests in a shuffled order (scripts/shuffled.sh), so
# that no test leans on what an earlier one left behind; that stage checks the order, not leaks.
# Skipped when ctest was given a selection of tests.
if [ "$#" -eq 0 ]; then
  "$top/scripts/shuffled.sh" "$build" || exit 1

  # Every reader fuzzed for a short while on its seed corpus, and every input once found kept and
  # replayed (ZELMORO_FUZZ_SECONDS per target; 0 skips it).
  fuzz_seconds="${ZELMORO_FUZZ_SECONDS:-15}"
  if [ "$fuzz_seconds" -gt 0 ]; then
    "$top/scripts/fuzz.sh" "$fuzz_seconds" "$build/bin/zelmoro"
  fi
fi
