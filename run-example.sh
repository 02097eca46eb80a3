#!/usr/bin/env bash
# Builds Velmora and corrects the Glimmer3 starts of the bundled
# Streptococcus suis genome. Outputs land in build/example/.
set -euo pipefail
cd "$(dirname "$0")"
# Only what the build needs; the test suite's tools come with run-tests.sh.
scripts/install-dependencies.sh --build
# The tests are built too when GoogleTest is there, so run-tests.sh can reuse the build.
tests=OFF
dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q "install ok installed" && tests=ON
cmake --preset release -DVELMORA_TESTS="$tests" >/dev/null
cmake --build --preset release -j "$(nproc)" --target velmora >/dev/null
mkdir -p build/example
# --force: a second run replaces the example's own earlier outputs.
build/release/src/velmora correct --force -o build/example \
    examples/ssuis_sc84.fna.gz examples/ssuis_sc84.glimmer3.predict.gz
echo
echo "outputs in build/example: ssuis_sc84.gff3 (the corrected annotation), .faa, .ffn, .tsv,"
echo "  .candidates.tsv, .model.txt, .summary.json, .report.html and two MultiQC files"
