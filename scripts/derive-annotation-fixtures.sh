#!/usr/bin/env bash
# Usage: derive-annotation-fixtures.sh REFSEQ_GFF[.gz] OUTDIR [GENOME_FASTA[.gz]]
#
# Turns the CDS rows of one sequence record (the first one that has CDS rows)
# of a RefSeq GFF3 file into gene lists in other input layouts, in GFF order:
#   genbank.ptt    NCBI protein table
#   genemarks.lst  GeneMark-style gene list
#   med.txt        "<start> <end> <strand>" per gene
#   counts.txt     how many CDS rows were seen, kept and skipped
# Skipped: rows marked pseudo=true, partial rows (partial=true, start_range=,
# end_range=), and every row of a CDS split over several rows sharing one ID=.
# Counts are GFF rows; a row is counted under the first reason that applies
# (pseudo, then partial, then split), so cds_total = kept + all skipped.
#
# The protein-table title is the FASTA definition line when GENOME_FASTA is
# given (the GFF carries no organism name), otherwise the sequence id.
set -euo pipefail

prog=$(basename "$0")

die() {
    printf '%s: error: %s\n' "$prog" "$*" >&2
    exit 1
}

# Joins a tool's non-empty message lines into one.
oneline() {
    awk 'NF { printf "%s%s", sep, $0; sep = " " }' "$1"
}

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    printf 'usage: %s REFSEQ_GFF[.gz] OUTDIR [GENOME_FASTA[.gz]]\n' "$prog" >&2
    exit 2
fi

gff=$1
outdir=$2
fasta=${3:-}

if [ ! -f "$gff" ] || [ ! -r "$gff" ]; then
    die "GFF file not found or not readable: $gff"
fi
command -v gzip >/dev/null 2>&1 || die "gzip not found"
mkdir -p -- "$outdir" || die "cannot create output directory: $outdir"

tmp=$(mktemp -d "$outdir/.fixtures.XXXXXX") || die "cannot create temporary directory in $outdir"
trap 'rm -rf -- "$tmp"' EXIT

# Only FASTA header lines are needed; gzip -f passes plain files through.
: >"$tmp/deflines"
if [ -n "$fasta" ]; then
    if [ ! -f "$fasta" ] || [ ! -r "$fasta" ]; then
        die "FASTA file not found or not readable: $fasta"
    fi
    gzip -dcf -- "$fasta" 2>"$tmp/gunzip.log" | awk '/^>/ { print substr($0, 2) }' >"$tmp/deflines" \
        || die "cannot read FASTA file $fasta: $(oneline "$tmp/gunzip.log")"
fi

# A gzip error explains any awk error it causes, so it is reported instead.
if ! gzip -dcf -- "$gff" 2>"$tmp/gunzip.log" | awk -F '\t' \
    -v prog="$prog" -v deffile="$tmp/deflines" \
    -v ptt="$tmp/genbank.ptt" -v lst="$tmp/genemarks.lst" \
    -v med="$tmp/med.txt" -v counts="$tmp/counts.txt" '
function attr(s, key,    n, i, parts, k) {
    n = split(s, parts, ";")
    for (i = 1; i <= n; i++) {
        k = index(parts[i], "=")
        if (k > 0 && substr(parts[i], 1, k - 1) == key)
            return substr(parts[i], k + 1)
    }
    return ""
}
function fail(msg) {
    printf "%s: error: %s\n", prog, msg > "/dev/stderr"
    failed = 1
    exit 1
}
/^##sequence-region[ \t]/ {
    split($0, w, /[ \t]+/)
    seqlen[w[2]] = w[4]
    next
}
/^#/ || NF == 0 { next }
$3 == "region" && !($1 in seqlen) { seqlen[$1] = $5 }
$3 != "CDS" { next }
{
    if (seqid == "") seqid = $1
    if ($1 != seqid) { other++; next }
    if (NF < 9) fail("line " NR ": CDS row with fewer than 9 columns")
    if ($4 !~ /^[0-9]+$/ || $5 !~ /^[0-9]+$/ || $4 + 0 < 1 || $4 + 0 > $5 + 0)
        fail("line " NR ": bad CDS coordinates " $4 ".." $5)
    if ($7 != "+" && $7 != "-") fail("line " NR ": bad CDS strand " $7)
    n++
    lo[n] = $4 + 0; hi[n] = $5 + 0; str[n] = $7
    a = $9
    if (attr(a, "pseudo") == "true") why[n] = "pseudo"
    else if (attr(a, "partial") == "true" || attr(a, "start_range") != "" || attr(a, "end_range") != "")
        why[n] = "partial"
    id[n] = attr(a, "ID")
    if (id[n] != "") rows[id[n]]++
    gene[n] = attr(a, "gene"); tag[n] = attr(a, "locus_tag"); prod[n] = attr(a, "product")
}
END {
    if (failed) exit 1
    if (n == 0) fail("no CDS rows found")
    kept = 0; skp["pseudo"] = 0; skp["partial"] = 0; skp["split"] = 0
    for (i = 1; i <= n; i++) {
        if (why[i] == "" && id[i] != "" && rows[id[i]] > 1) why[i] = "split"
        if (why[i] == "") kept++
        else skp[why[i]]++
    }
    len = (seqid in seqlen) ? seqlen[seqid] : 0
    if (len == 0) for (i = 1; i <= n; i++) if (hi[i] > len) len = hi[i]

    # Definition line of the FASTA record with the same id, else the id.
    title = seqid
    while ((getline d < deffile) > 0) {
        k = index(d, " ")
        if (k > 0 && substr(d, 1, k - 1) == seqid) {
            title = substr(d, k + 1)
            sub(/^[ \t]+/, "", title)
            break
        }
    }
    close(deffile)

    printf "%s - 1..%d\n%d proteins\n", title, len, kept > ptt
    printf "Location\tStrand\tLength\tPID\tGene\tSynonym\tCode\tCOG\tProduct\n" > ptt

    printf "GeneMark-style gene list derived from RefSeq annotation\n" > lst
    printf "Sequence: %s\nSequence length: %d\n\nPredicted genes\n", seqid, len > lst
    printf "   Gene    Strand    LeftEnd    RightEnd       Gene     Class\n" > lst
    printf "    #                                         Length\n" > lst

    g = 0
    for (i = 1; i <= n; i++) {
        if (why[i] != "") continue
        g++
        glen = hi[i] - lo[i] + 1
        printf "%d..%d\t%s\t%d\t-\t%s\t%s\t-\t-\t%s\n", lo[i], hi[i], str[i], int(glen / 3) - 1, \
            (gene[i] == "" ? "-" : gene[i]), (tag[i] == "" ? "-" : tag[i]), \
            (prod[i] == "" ? "-" : prod[i]) > ptt
        printf "%5d        %s %10d  %10d  %10d       1\n", g, str[i], lo[i], hi[i], glen > lst
        printf "%d %d %s\n", lo[i], hi[i], str[i] > med
    }
    if (g == 0) printf "" > med

    printf "cds_total %d\ncds_kept %d\nskipped_pseudo %d\nskipped_partial %d\nskipped_split %d\n", \
        n, kept, skp["pseudo"], skp["partial"], skp["split"] > counts
    if (other > 0)
        printf "%s: note: ignored %d CDS rows of records other than %s\n", prog, other, seqid > "/dev/stderr"
}' 2>"$tmp/awk.log"; then
    if [ -s "$tmp/gunzip.log" ]; then
        die "cannot read $gff: $(oneline "$tmp/gunzip.log")"
    fi
    cat "$tmp/awk.log" >&2
    [ -s "$tmp/awk.log" ] || die "cannot derive fixtures from $gff"
    exit 1
fi
cat "$tmp/awk.log" >&2

for f in genbank.ptt genemarks.lst med.txt counts.txt; do
    mv -f -- "$tmp/$f" "$outdir/$f" || die "cannot write $outdir/$f"
done

printf '%s: %s\n' "$prog" "$(oneline "$outdir/counts.txt")" >&2
