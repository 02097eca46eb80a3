#!/usr/bin/env bash
# Usage: cached-prodigal-gff.sh GENOME_FASTA[.gz] OUT_GFF
# Makes Prodigal's GFF3 genes for GENOME once and keeps them at OUT_GFF for
# later test runs. When GENOME or prodigal is absent it makes nothing: the
# tests that need OUT_GFF skip then, or fail when CI is set, and so does this.
set -euo pipefail
genome=$1
out=$2
missing() {
  echo "$1: Prodigal's genes not made"
  [ -z "${CI:-}" ] || exit 1
  exit 0
}
[ -f "$genome" ] || missing "no $genome"
command -v prodigal >/dev/null || missing "no prodigal"
if [ -s "$out" ] && [ "$out" -nt "$genome" ]; then
  echo "cached: $out"
  exit 0
fi
mkdir -p "$(dirname "$out")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Prodigal reads plain FASTA only.
gzip -cdf "$genome" > "$work/genome.fna"
prodigal -q -f gff -i "$work/genome.fna" -o "$work/genes.gff"
mv "$work/genes.gff" "$out"
echo "made: $out"
