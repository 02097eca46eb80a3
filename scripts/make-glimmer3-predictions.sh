#!/usr/bin/env bash
# Usage: make-glimmer3-predictions.sh GENOME_FASTA[.gz] OUT_PREDICT [WORKDIR]
#
# Predicts genes from scratch with Glimmer3: trains an ICM on long,
# non-overlapping ORFs of the genome itself, then scores the genome with it.
# Writes Glimmer3's .predict list to OUT_PREDICT. Intermediate files stay in
# WORKDIR when given, otherwise in a temporary directory that is removed.
#
# Glimmer tools are taken only from $GLIMMER_DIR if set, else from Debian's
# /usr/lib/tigr-glimmer (tigr-glimmer does not put them on PATH), else PATH.
set -euo pipefail

prog=$(basename "$0")

die() {
    printf '%s: error: %s\n' "$prog" "$*" >&2
    exit 1
}

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    printf 'usage: %s GENOME_FASTA[.gz] OUT_PREDICT [WORKDIR]\n' "$prog" >&2
    exit 2
fi

genome=$1
out=$2
workdir=${3:-}

[ -f "$genome" ] || die "genome file not found: $genome"
[ -r "$genome" ] || die "genome file not readable: $genome"
outdir=$(dirname -- "$out")
[ -d "$outdir" ] || die "output directory does not exist: $outdir"

find_tool() {
    local name=$1
    if [ -n "${GLIMMER_DIR:-}" ]; then
        [ -x "$GLIMMER_DIR/$name" ] || die "Glimmer3 tool '$name' not found in GLIMMER_DIR=$GLIMMER_DIR"
        printf '%s\n' "$GLIMMER_DIR/$name"
        return 0
    fi
    if [ -x "/usr/lib/tigr-glimmer/$name" ]; then
        printf '%s\n' "/usr/lib/tigr-glimmer/$name"
        return 0
    fi
    # PATH comes last: "extract" is a common name for unrelated programs.
    command -v "$name" 2>/dev/null && return 0
    die "Glimmer3 tool '$name' not found (install Debian package tigr-glimmer or set GLIMMER_DIR)"
}

long_orfs=$(find_tool long-orfs)
extract=$(find_tool extract)
build_icm=$(find_tool build-icm)
glimmer3=$(find_tool glimmer3)
command -v gzip >/dev/null 2>&1 || die "gzip not found"

if [ -n "$workdir" ]; then
    mkdir -p -- "$workdir" || die "cannot create work directory: $workdir"
else
    workdir=$(mktemp -d "${TMPDIR:-/tmp}/glimmer3.XXXXXX") || die "cannot create temporary directory"
    trap 'rm -rf -- "$workdir"' EXIT
fi

# run_step STEP STDIN STDOUT CMD...: runs one pipeline step with its chatter
# going to a log; on failure reports the step and the tool's last message on
# one line. STDIN/STDOUT "-" mean /dev/null and the log.
run_step() {
    local step=$1 in=$2 out=$3 log="$workdir/$1.log" status=0
    shift 3
    [ "$in" = - ] && in=/dev/null
    [ "$out" = - ] && out=$log
    # Truncate first: a reused WORKDIR must not accumulate old output.
    : >"$log"
    : >"$out"
    "$@" <"$in" >>"$out" 2>>"$log" || status=$?
    if [ "$status" -ne 0 ]; then
        local last
        last=$(grep -v '^[[:space:]]*$' "$log" | tail -n 1 || true)
        die "$step failed (exit $status)${last:+: $last}"
    fi
}

# Glimmer tools read plain FASTA only, so gzipped input is unpacked first.
magic=$(od -An -tx1 -N2 -- "$genome" | tr -d ' \n')
if [ "$magic" = "1f8b" ]; then
    fasta="$workdir/genome.fna"
    if ! gzip -dc -- "$genome" >"$fasta" 2>"$workdir/gunzip.log"; then
        die "cannot gunzip $genome: $(awk 'NF { printf "%s%s", sep, $0; sep = " " }' "$workdir/gunzip.log")"
    fi
else
    fasta=$genome
fi
grep -q '^>' "$fasta" || die "no FASTA header line in $genome"

run_step long-orfs - - "$long_orfs" -n -t 1.15 "$fasta" "$workdir/longorfs.coords"
[ -s "$workdir/longorfs.coords" ] || die "long-orfs found no training ORFs"

run_step extract - "$workdir/train.seqs" "$extract" -t "$fasta" "$workdir/longorfs.coords"
[ -s "$workdir/train.seqs" ] || die "extract wrote no training sequences"

run_step build-icm "$workdir/train.seqs" - "$build_icm" -r "$workdir/model.icm"
[ -s "$workdir/model.icm" ] || die "build-icm wrote no model"

run_step glimmer3 - - "$glimmer3" -o50 -g110 -t30 "$fasta" "$workdir/model.icm" "$workdir/g3"
predict="$workdir/g3.predict"
[ -s "$predict" ] || die "glimmer3 wrote no .predict file"
head -n 1 "$predict" | grep -q '^>' || die "glimmer3 .predict file has no header line"

# Copy then rename so a failed run never leaves a truncated OUT_PREDICT.
cp -- "$predict" "$out.tmp.$$" || die "cannot write $out"
mv -f -- "$out.tmp.$$" "$out" || die "cannot write $out"

genes=$(grep -vc '^>' "$out" || true)
printf '%s: %s genes written to %s\n' "$prog" "$genes" "$out" >&2
