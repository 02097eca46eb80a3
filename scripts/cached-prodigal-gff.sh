#!/usr/bin/env bash
# Usage: cached-prodigal-gff.sh GENOME_FASTA[.gz] OUT_GFF
# Makes Prodigal's GFF3 predictions for GENOME once and keeps them at OUT_GFF
# for later test runs; they are made again when the genome's bytes or the
# Prodigal version change (OUT_GFF.key records both). Without the genome or
# Prodigal it does nothing, so that the tests needing them skip, except when
# CI is set: then it fails.
set -euo pipefail
prog=$(basename "$0")
if [ $# -ne 2 ]; then
  printf 'usage: %s GENOME_FASTA[.gz] OUT_GFF\n' "$prog" >&2
  exit 2
fi
genome=$1
out=$2

unavailable() {
  if [ -n "${CI:-}" ]; then
    printf '%s: error: %s (CI needs it)\n' "$prog" "$1" >&2
    exit 1
  fi
  printf '%s: %s: Prodigal predictions not made\n' "$prog" "$1"
  exit 0
}

[ -f "$genome" ] || unavailable "no $genome"
prodigal=$(command -v prodigal) || unavailable "no prodigal on PATH (Debian package prodigal)"

# The key names the input bytes and the tool; a matching key means the cache is good.
key="$(sha256sum <"$genome" | cut -d' ' -f1) $("$prodigal" -v 2>&1 | grep -v '^[[:space:]]*$' | head -n 1)"
if [ -s "$out" ] && [ -f "$out.key" ] && [ "$(cat "$out.key")" = "$key" ]; then
  echo "cached: $out"
  exit 0
fi

mkdir -p "$(dirname "$out")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Prodigal reads plain FASTA only.
if [ "$(od -An -tx1 -N2 -- "$genome" | tr -d ' \n')" = "1f8b" ]; then
  gzip -dc -- "$genome" >"$work/genome.fna"
  fasta=$work/genome.fna
else
  fasta=$genome
fi
if ! "$prodigal" -q -f gff -i "$fasta" -o "$work/genes.gff" 2>"$work/log"; then
  printf '%s: error: prodigal failed on %s: %s\n' "$prog" "$genome" "$(tr '\n' ' ' <"$work/log")" >&2
  exit 1
fi
grep -q $'\tCDS\t' "$work/genes.gff" || { printf '%s: error: prodigal found no gene in %s\n' "$prog" "$genome" >&2; exit 1; }
# Written beside the target, then renamed: a cut run never leaves a partial cache.
cp -- "$work/genes.gff" "$out.tmp.$$"
mv -f -- "$out.tmp.$$" "$out"
printf '%s\n' "$key" >"$out.key"
echo "made: $out"
