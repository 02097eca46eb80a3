#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target for SECONDS (default
# 60), all at once, one process each. Each target first replays its inputs in
# fuzz/regressions/<target>/, then fuzzes a scratch copy of fuzz/corpus/<target>/
# so the repository corpus stays as it is. Exits non-zero when any target
# reports a crash, leak, timeout, out-of-memory or sanitizer error.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
targets=(fuzz_settings fuzz_fasta fuzz_annotation fuzz_run fuzz_model)

scripts/install-dependencies.sh --fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]}"

bin=$root/build/fuzz/fuzz
work=$root/build/fuzz/runs
rm -rf "$work"
mkdir -p "$work"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Prints the first sanitizer or libFuzzer report line of a log.
report_of() {
  grep -m1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:|ALARM: working on the last Unit|out-of-memory|fuzz invariant violated|deadly signal' "$1" || true
}

run_target() {
  local target=$1 dir=$work/$1
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp -r "$root/fuzz/corpus/$target/." "$dir/corpus/"
  local regressions=$root/fuzz/regressions/$target
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    if ! "$bin/$target" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts/" \
        "$regressions"/* >"$dir/regressions.log" 2>&1; then
      echo "regression" >"$dir/failed"
      return
    fi
  fi
  local extra=()
  # Whole runs need room for a genome of a few kilobases.
  [ "$target" = fuzz_run ] && extra+=(-max_len=12000)
  "$bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/" "${extra[@]}" "$dir/corpus" >"$dir/fuzz.log" 2>&1 ||
    echo "fuzz" >"$dir/failed"
}

echo "== fuzzing ${targets[*]} for $seconds s each"
for target in "${targets[@]}"; do run_target "$target" & done
wait

status=0
for target in "${targets[@]}"; do
  dir=$work/$target
  if [ -f "$dir/failed" ]; then
    status=1
    phase=$(cat "$dir/failed")
    log=$dir/$([ "$phase" = regression ] && echo regressions || echo fuzz).log
    echo "FAIL $target ($phase): $(report_of "$log")"
    echo "  log: $log"
    # A replayed input that fails is its own reproducer.
    if [ "$phase" = regression ]; then
      replayed=$(grep '^Running: ' "$log" | tail -n 1 | cut -d' ' -f2-)
      [ -n "$replayed" ] && echo "  reproducer: $replayed (replay: $bin/$target $replayed)"
    fi
    for artifact in "$dir"/artifacts/*; do
      [ -e "$artifact" ] && echo "  reproducer: $artifact (replay: $bin/$target $artifact)"
    done
  else
    runs=$(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$dir/fuzz.log" | grep -o '[0-9]*$' || echo '?')
    echo "ok   $target: $runs runs"
  fi
done
exit $status
