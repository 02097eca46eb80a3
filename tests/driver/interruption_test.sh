#!/usr/bin/env bash
# Usage: interruption_test.sh VELMORA SHARED_DATA_DIR
#
# Runs on E. coli K-12 over an earlier run's outputs and checks that
#   - kill -9 at random moments leaves each output byte for byte either the
#     earlier one or the new one (a temporary file may outlive kill -9);
#   - SIGTERM, SIGHUP and SIGINT leave no temporary file, end with 128 + the
#     signal's number, and leave the earlier outputs (or, once the renames
#     began, the whole new set);
#   - two runs started together with the same output names leave every file
#     equal to one of the two runs' own outputs.
# Exit 0 when all hold, 1 on the first fault, 77 (skipped) without the shared
# data, except under CI, where missing data is a failure.
set -u
set -m  # background runs in their own process groups, so SIGINT is not ignored

prog=$(basename "$0")
kills=${KILLS:-50}
terms=${TERMS:-10}
pairs=${PAIRS:-40}

if [ $# -ne 2 ]; then
    echo "usage: $prog VELMORA SHARED_DATA_DIR" >&2
    exit 2
fi
velmora=$1
data=$2
genome=$data/ecoli_k12_mg1655.fna.gz
gff=$data/ecoli_k12_mg1655.refseq.gff.gz
for f in "$genome" "$gff"; do
    if [ ! -r "$f" ]; then
        if [ -n "${CI:-}" ]; then
            echo "$prog: FAIL: shared data file $f is missing" >&2
            exit 1
        fi
        echo "$prog: skipped: shared data file $f is missing" >&2
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-interruption-XXXXXX") || exit 1
trap 'rm -rf -- "$work"' EXIT

die() {
    echo "$prog: FAIL: $*" >&2
    exit 1
}

outputs=(ecoli.fnatis_predictions.txt ecoli.fnaall_candidates.txt paramters.txt genes.gff3 proteins.faa)
settings_with() {
    printf 'INPUT=GFF3\nSTART=ATG\nSTART=GTG\nSTART=TTG\nSTOP=TAA\nSTOP=TAG\nSTOP=TGA\nUPSTREAM=30\nDOWNSTREAM=20\nMAXORDER=%s\n' "$1"
}
settings_with 1 >"$work/earlier.settings"
settings_with 2 >"$work/new.settings"

folder() {
    mkdir -p "$work/$1"
    ln -sf "$genome" "$work/$1/ecoli.fna.gz"
    ln -sf "$gff" "$work/$1/annotation.gff.gz"
}

# Runs in folder $1 with settings $2 (earlier|new), in the foreground.
run_in() {
    (cd "$work/$1" && exec "$velmora" --settings "$work/$2.settings" --gff3 genes.gff3 --proteins proteins.faa \
        ecoli.fna.gz annotation.gff.gz >/dev/null)
}

# Starts the same in the background; the job's pid is velmora's.
start_in() {
    cd "$work/$1" || exit 1
    "$velmora" --settings "$work/$2.settings" --gff3 genes.gff3 --proteins proteins.faa \
        ecoli.fna.gz annotation.gff.gz >/dev/null &
    cd "$work" || exit 1
}

temps_in() { find "$work/$1" -maxdepth 1 -name '.*.velmora-tmp' | wc -l; }

# Which reference each output of folder $1 equals: "earlier", "new", or a fault.
classify() {
    local out kind
    for out in "${outputs[@]}"; do
        if [ ! -e "$work/$1/$out" ]; then kind=missing
        elif cmp -s "$work/$1/$out" "$work/earlier/$out"; then kind=earlier
        elif cmp -s "$work/$1/$out" "$work/new/$out"; then kind=new
        else kind=neither; fi
        printf '%s ' "$kind"
    done
}

restore_earlier() {
    local out
    for out in "${outputs[@]}"; do cp -p "$work/earlier/$out" "$work/$1/$out"; done
}

folder earlier
folder new
run_in earlier earlier || die "the earlier run failed"
begin=$(date +%s%N)
run_in new new || die "the new run failed"
duration_ms=$((($(date +%s%N) - begin) / 1000000))
for out in "${outputs[@]}"; do
    cmp -s "$work/earlier/$out" "$work/new/$out" && die "$out is the same in both runs: the test could not tell them apart"
done
echo "$prog: one run takes ${duration_ms} ms"

# Sleeps a random time in [0, limit] milliseconds.
random_sleep() {
    local ms=$((RANDOM % ($1 + 1)))
    sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
}

folder kill
restore_earlier kill
untouched=0 replaced=0 mixed=0
for ((i = 1; i <= kills; ++i)); do
    start_in kill new
    pid=$!
    random_sleep $((duration_ms * 3 / 2))
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    kinds=$(classify kill)
    case " $kinds " in *" neither "* | *" missing "*) die "kill -9 #$i left outputs: $kinds" ;; esac
    case "$kinds" in
        "earlier earlier earlier earlier earlier ") untouched=$((untouched + 1)) ;;
        "new new new new new ") replaced=$((replaced + 1)) ;;
        *) mixed=$((mixed + 1)) ;;
    esac
    find "$work/kill" -maxdepth 1 -name '.*.velmora-tmp' -delete
    restore_earlier kill
done
echo "$prog: $kills runs killed with SIGKILL: every output whole ($untouched sets untouched, $replaced replaced," \
    "$mixed killed during the renames)"

signalled=0
for signal in TERM HUP INT; do
    case $signal in TERM) count=$terms status=143 ;; HUP) count=3 status=129 ;; INT) count=3 status=130 ;; esac
    for ((i = 1; i <= count; ++i)); do
        start_in kill new
        pid=$!
        random_sleep $((duration_ms * 8 / 10))
        kill -"$signal" "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        got=$?
        kinds=$(classify kill)
        [ "$(temps_in kill)" -eq 0 ] || die "SIG$signal #$i left a temporary file"
        if [ "$got" -eq "$status" ]; then
            signalled=$((signalled + 1))
            case "$kinds" in
                "earlier earlier earlier earlier earlier " | "new new new new new ") ;;
                *) die "SIG$signal #$i left a mixed set: $kinds" ;;
            esac
        elif [ "$got" -eq 0 ]; then
            [ "$kinds" = "new new new new new " ] || die "a run that ended before SIG$signal left $kinds"
        else
            die "SIG$signal #$i ended the run with status $got, not $status"
        fi
        restore_earlier kill
    done
done
[ "$signalled" -gt 0 ] || die "no run was caught by a signal"
echo "$prog: $signalled runs ended by SIGTERM, SIGHUP or SIGINT: no temporary file, outputs whole"

folder pair
for ((i = 1; i <= pairs; ++i)); do
    start_in pair earlier
    first=$!
    start_in pair new
    second=$!
    wait "$first" || die "pair #$i: the first run failed"
    wait "$second" || die "pair #$i: the second run failed"
    kinds=$(classify pair)
    case " $kinds " in *" neither "* | *" missing "*) die "pair #$i left outputs: $kinds" ;; esac
    [ "$(temps_in pair)" -eq 0 ] || die "pair #$i left a temporary file"
done
echo "$prog: $pairs pairs of concurrent runs: every file wholly one run's"
