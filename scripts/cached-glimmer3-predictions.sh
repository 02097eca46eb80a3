#!/usr/bin/env bash
# Usage: cached-glimmer3-predictions.sh GENOME_FASTA[.gz] OUT_PREDICT
# Makes Glimmer3's from-scratch predictions for GENOME once and keeps them at
# OUT_PREDICT for later test runs. Does nothing when GENOME is absent (the tests
# that need it skip then).
set -euo pipefail
genome=$1
out=$2
if [ ! -f "$genome" ]; then
  echo "no $genome: Glimmer3 predictions not made"
  exit 0
fi
if [ -s "$out" ] && [ "$out" -nt "$genome" ]; then
  echo "cached: $out"
  exit 0
fi
mkdir -p "$(dirname "$out")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$(dirname "$0")/make-glimmer3-predictions.sh" "$genome" "$work/predict" "$work/run"
mv "$work/predict" "$out"
echo "made: $out"
