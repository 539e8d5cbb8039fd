#!/usr/bin/env bash
# Builds the fuzz targets of the readers and of the PDF destination with clang and libFuzzer, replays the kept inputs of
# fuzz/regressions/<target>/ and then fuzzes every target for a while on a seed corpus made from
# the sample list.
#   scripts/fuzz.sh [seconds per target, default 15] [zelmoro program that prepares the seed mailing]
# Without a program the settings, backup and sort results targets start from an empty corpus.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds="${1:-15}"
program="${2:-}"
build="$top/build-fuzz"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELMORO_FUZZ=ON -DZELMORO_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
targets=(textlist dbase testdeck xlsx xls sortresults settings backup pdf)
cmake --build "$build" --parallel --target "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
# The leaks the system libraries keep are passed over as in the test run (the OLE2 reader keeps a
# little of a directory it gives up on).
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
work="$build/run"
rm -rf "$work" && mkdir -p "$work/corpus"

# The seed mailing: the sample list prepared in a home of its own gives the settings, backup and
# sort results seeds.
share="$top/resources"
home=""
if [[ -n "$program" && -x "$program" ]]; then
  home="$work/home"
  mkdir -p "$home/Documents"
  (
    export HOME="$home" XDG_RUNTIME_DIR="$work"
    unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_DOCUMENTS_DIR
    "$program" --check-start >/dev/null
    tables="$home/.local/share/Zelmoro/tables"
    sed -i '7s/.*/123456/' "$tables/mailer.dat"
    cp "$share/sample-mailing.csv" "$home/Documents/"
    ZELMORO_PROMPT_SCRIPT=/dev/null "$program" "$home/Documents/sample-mailing.csv" NOWARN >/dev/null || true
  )
  home="$home/.local/share/Zelmoro"
fi
/usr/bin/python3 "$top/fuzz/make_corpus.py" "$work/corpus" "$share/sample-mailing.csv" $home

failed=0
for target in "${targets[@]}"; do
  fuzzer="$build/fuzz/fuzz_$target"
  mkdir -p "$work/corpus/$target"
  # Every input once found to crash, hang or run away is kept and must pass.
  kept=("$top/fuzz/regressions/$target"/*)
  if [[ -e "${kept[0]}" ]]; then
    if ! "$fuzzer" -rss_limit_mb=2048 -timeout=20 "${kept[@]}" >"$work/$target-regressions.log" 2>&1; then
      echo "FAILED: fuzz_$target on a kept input (log: $work/$target-regressions.log)"
      failed=1
    fi
  fi
  if ! (cd "$work" && "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -max_len=65536 \
      -print_final_stats=1 "$work/corpus/$target" >"$work/$target.log" 2>&1); then
    echo "FAILED: fuzz_$target found an input (log and crash file in $work)"
    tail -n 30 "$work/$target.log"
    failed=1
  else
    echo "fuzz_$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$') inputs in ${seconds} s, no fault"
  fi
done
exit "$failed"
