#!/usr/bin/env bash
# Builds Velmora and runs the whole test suite in three builds: release (GCC),
# sanitize (GCC with AddressSanitizer/UndefinedBehaviorSanitizer) and clang
# (Clang). Name presets to run only those. With CI set, warnings fail the
# build and a test whose data or tools are missing fails instead of skipping.
# VELMORA_JOBS sets the parallel jobs (default: the cores, at most 8).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-dependencies.sh
cores=$(nproc)
jobs=${VELMORA_JOBS:-$((cores < 8 ? cores : 8))}
werror=OFF
[ -n "${CI:-}" ] && werror=ON
presets=("$@")
[ "${#presets[@]}" -eq 0 ] && presets=(release sanitize clang)
for preset in "${presets[@]}"; do
  echo "== $preset"
  # Stated each time: run-example.sh may have configured the release build without tests.
  cmake --preset "$preset" -DVELMORA_TESTS=ON -DVELMORA_WERROR="$werror" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
