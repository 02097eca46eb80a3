#!/usr/bin/env bash
# One genome through `velmora correct` into its own folder.
#
# A genome velmora refuses is recorded, not raised: the status file gets
# "failed<TAB>velmora: <first line of the error>" and the job ends with 0, so
# the other genomes, the table and the report go on. What is no fault of the
# genome fails the job itself, to be retried on the next run: velmora not
# found or not executable (126, 127), a usage error (255: this workflow and
# that velmora disagree on options), a kill by a signal (out of memory or time).
#
# Usage: run-velmora.sh KEY=VALUE... with the keys velmora outdir name status
# log threads pass_threads genome and, optional (empty or absent: none),
# annotation table format extra prodigal_status; inputs is ignored (it is
# there for Snakemake to see a replaced input).
set -uo pipefail
velmora=velmora outdir='' name='' status='' log=/dev/null threads=1 pass_threads=auto
genome='' annotation='' table='' format='' extra='' prodigal_status='' inputs=''
for argument; do
  case $argument in
    velmora=* | outdir=* | name=* | status=* | log=* | threads=* | pass_threads=* | \
      genome=* | annotation=* | table=* | format=* | extra=* | prodigal_status=* | inputs=*)
      declare "$argument" ;;
    *) echo "run-velmora.sh: unknown argument '$argument'" >&2; exit 2 ;;
  esac
done
if [ -z "$outdir" ] || [ -z "$name" ] || [ -z "$status" ] || [ -z "$genome" ]; then
  echo "run-velmora.sh: outdir, name, status and genome are required" >&2
  exit 2
fi

# record STATE MESSAGE SECONDS: written whole or not at all.
record() {
  printf '%s\t%s\t%s\n' "$1" "$2" "$3" > "$status.tmp" && mv "$status.tmp" "$status"
}

if ! command -v -- "$velmora" > /dev/null; then
  echo "velmora: '$velmora' not found (set the config key 'velmora')" | tee "$log" >&2
  exit 1
fi

# A rerun starts from an empty folder: no output of an earlier run may sit
# beside a new failure.
rm -rf -- "$outdir"
mkdir -p -- "$outdir" "$(dirname -- "$log")"
: > "$log"

if [ -n "$prodigal_status" ]; then
  IFS=$'\t' read -r state message _ < "$prodigal_status"
  if [ "$state" != ok ]; then
    printf 'not run: %s\n' "$message" > "$log"
    record failed "$message" 0
    exit 0
  fi
fi


args=(correct -q --force -o "$outdir" -n "$name")
[ -n "$table" ] && args+=(--translation-table "$table")
[ -n "$format" ] && args+=(--format "$format")
case $pass_threads in
  true | yes | 1) args+=(--threads "$threads") ;;
  false | no | 0) ;;
  *) # read whole first: grep -q ending the pipe early could fail it under pipefail
    help=$("$velmora" correct --help 2>&1)
    [[ $help == *--threads* ]] && args+=(--threads "$threads") ;;
esac
# shellcheck disable=SC2206 # extra options are split at white space on purpose
[ -n "$extra" ] && args+=($extra)
args+=("$genome")
[ -n "$annotation" ] && args+=("$annotation")

start=$(date +%s.%N)
"$velmora" "${args[@]}" 2> "$log"
code=$?
seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')

if [ "$code" -eq 0 ]; then
  if [ -s "$outdir/$name.summary.json" ]; then
    record ok "" "$seconds"
  else
    record failed "velmora: exited 0 but wrote no $name.summary.json" "$seconds"
  fi
  exit 0
fi
if [ "$code" -eq 126 ] || [ "$code" -eq 127 ] || [ "$code" -eq 255 ] || [ "$code" -gt 128 ]; then
  echo "velmora correct ended with status $code for $name (see $log)" >&2
  exit 1
fi
message=$(grep -m 1 -v '^[[:space:]]*$' "$log" | tr '\t\r' '  ')
record failed "velmora: ${message:-exited with status $code}" "$seconds"
exit 0
