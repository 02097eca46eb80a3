#!/usr/bin/env bash
# Usage: cached-glimmer3-predictions.sh GENOME_FASTA[.gz] OUT_PREDICT
# Makes Glimmer3's from-scratch predictions for GENOME once and keeps them at
# OUT_PREDICT for later test runs. Without the genome or Glimmer3 it does
# nothing, so that the tests needing them skip, except when CI is set: then it
# fails.
set -euo pipefail
prog=$(basename "$0")
genome=$1
out=$2

unavailable() {
  if [ -n "${CI:-}" ]; then
    printf '%s: error: %s (CI needs it)\n' "$prog" "$1" >&2
    exit 1
  fi
  printf '%s: %s: Glimmer3 predictions not made\n' "$prog" "$1"
  exit 0
}

[ -f "$genome" ] || unavailable "no $genome"
# Where make-glimmer3-predictions.sh looks for the tools.
if [ -n "${GLIMMER_DIR:-}" ]; then
  [ -x "$GLIMMER_DIR/glimmer3" ] || unavailable "no glimmer3 in GLIMMER_DIR=$GLIMMER_DIR"
elif [ ! -x /usr/lib/tigr-glimmer/glimmer3 ] && ! command -v glimmer3 >/dev/null; then
  unavailable "no glimmer3 (Debian package tigr-glimmer)"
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
