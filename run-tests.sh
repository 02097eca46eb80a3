#!/usr/bin/env bash
# Builds Velmora and runs the whole test suite: the release build, then the
# AddressSanitizer/UndefinedBehaviorSanitizer build. Name one preset to run only it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-dependencies.sh
jobs=$(nproc)
presets=("$@")
[ "${#presets[@]}" -eq 0 ] && presets=(release sanitize)
for preset in "${presets[@]}"; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
