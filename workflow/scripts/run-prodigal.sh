#!/usr/bin/env bash
# Prodigal's annotation of one genome, for a genome the sheet gives none.
#
# Prodigal needs plain FASTA: a gzip genome is decompressed to a temporary
# file first. As in run-velmora.sh, a genome Prodigal (or gzip) refuses is
# recorded in the status file ("failed<TAB>prodigal: <error>") with an empty
# annotation and the job ends with 0; a missing program or a kill fails the job.
#
# Usage: run-prodigal.sh KEY=VALUE... with the keys prodigal genome table gff
# status log and, optional, extra; inputs is ignored (it is there for
# Snakemake to see a replaced input).
set -uo pipefail
prodigal=prodigal genome='' table=11 gff='' status='' log=/dev/null extra='' inputs=''
for argument; do
  case $argument in
    prodigal=* | genome=* | table=* | gff=* | status=* | log=* | extra=* | inputs=*) declare "$argument" ;;
    *) echo "run-prodigal.sh: unknown argument '$argument'" >&2; exit 2 ;;
  esac
done
if [ -z "$genome" ] || [ -z "$gff" ] || [ -z "$status" ]; then
  echo "run-prodigal.sh: genome, gff and status are required" >&2
  exit 2
fi

record() {
  printf '%s\t%s\t%s\n' "$1" "$2" "$3" > "$status.tmp" && mv "$status.tmp" "$status"
}
fail_genome() {
  : > "$gff"
  record failed "$1" 0
  exit 0
}

mkdir -p -- "$(dirname -- "$gff")" "$(dirname -- "$log")"
: > "$log"
if ! command -v -- "$prodigal" > /dev/null; then
  echo "prodigal: '$prodigal' not found (install prodigal or set the config key 'prodigal')" | tee "$log" >&2
  exit 1
fi

plain=$(mktemp "${TMPDIR:-/tmp}/velmora-prodigal.XXXXXX") || exit 1
trap 'rm -f -- "$plain" "$gff.tmp"' EXIT
# gzip -f passes a file that is not gzip through unchanged.
if ! gzip -cdf -- "$genome" > "$plain" 2> "$log"; then
  fail_genome "prodigal: cannot decompress $genome: $(grep -m 1 -v '^[[:space:]]*$' "$log" | tr '\t\r' '  ')"
fi

start=$(date +%s.%N)
# shellcheck disable=SC2086 # extra options are split at white space on purpose
"$prodigal" -q -i "$plain" -f gff -g "$table" -o "$gff.tmp" $extra 2> "$log"
code=$?
seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')
if [ "$code" -eq 0 ]; then
  mv -- "$gff.tmp" "$gff"
  record ok "" "$seconds"
  exit 0
fi
if [ "$code" -eq 126 ] || [ "$code" -eq 127 ] || [ "$code" -gt 128 ]; then
  echo "prodigal ended with status $code on $genome (see $log)" >&2
  exit 1
fi
# Prodigal's message is its first line naming an error; else its last line.
message=$(grep -m 1 -i -E 'error|fail|invalid|cannot|can.t' "$log" || grep -v '^[[:space:]]*$' "$log" | tail -n 1)
fail_genome "prodigal: $(printf '%s' "${message:-exited with status $code}" | tr '\t\r' '  ')"
