#!/usr/bin/env bash
# Builds Velmora and corrects the Glimmer3 starts of the bundled
# Streptococcus suis genome. Outputs land in build/example/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-dependencies.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
mkdir -p build/example
cp examples/settings build/example/settings
cd build/example
rm -f ssuis_sc8*.txt paramters.txt
cp ../../examples/ssuis_sc84.fna.gz ../../examples/ssuis_sc84.glimmer3.predict.gz .
../release/src/velmora ssuis_sc84.fna.gz ssuis_sc84.glimmer3.predict.gz
echo
echo "outputs in build/example: ssuis_sc8tis_predictions.txt, ssuis_sc8all_candidates.txt, paramters.txt"
