#!/usr/bin/env bash
# The Snakemake workflow end to end with the real velmora: three genomes from a
# sample sheet (the bundled example with Glimmer3's predictions, M. genitalium
# with translation table 4 and its Ensembl GFF3, the example again with no
# annotation so Prodigal runs), then two broken genomes with --keep-going, a
# fixed one, and the SLURM profile's plan.
# Usage: run-workflow-test.sh VELMORA [SOURCE_DIR]
# Exits 77 (skipped) when a tool or the data is missing, except under CI,
# where that fails the test.
set -euo pipefail
velmora=$(realpath "$1")
source_dir=$(realpath "${2:-$(dirname "$0")/../..}")
data=$(realpath -m "$source_dir/../shared/data")
snakefile=$source_dir/workflow/Snakefile
python=/usr/bin/python3

cannot_run() {
  if [ -n "${CI:-}" ]; then echo "FAIL: $1 (required in CI)"; exit 1; fi
  echo "SKIP: $1"
  exit 77
}
for tool in snakemake multiqc prodigal; do
  command -v "$tool" > /dev/null || cannot_run "$tool is not installed (apt-get install snakemake multiqc prodigal)"
done
mgen_genome=$data/Mycoplasma_genitalium_g37.ASM2732v1.dna.toplevel.fa.gz
mgen_gff=$data/Mycoplasma_genitalium_g37.ASM2732v1.46.gff3.gz
[ -f "$mgen_genome" ] && [ -f "$mgen_gff" ] || cannot_run "no M. genitalium data in $data"
help=$("$velmora" correct --help 2>&1 || true)
[[ $help == *--outdir* ]] || cannot_run "$velmora has no 'correct' command"

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-workflow.XXXXXX")
trap 'status=$?; if [ $status -eq 0 ]; then rm -rf "$work"; else echo "work folder kept: $work"; fi' EXIT
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }
run() { # run LOG ARGS...: snakemake with the test's config; its output goes to LOG
  local log=$1
  shift
  snakemake -s "$snakefile" --configfile config.yaml "$@" > "$log" 2>&1 || { tail -n 40 "$log"; fail "snakemake $* (see $log)"; }
}
nothing_to_do() {
  run "$1" --cores 1 -n
  grep -q 'Nothing to be done' "$1" || { cat "$1"; fail "$2: the rerun plans jobs"; }
}

# Relative paths in the sheet are relative to the working folder.
ln -s "$source_dir/examples" examples
cat > samples.tsv <<SHEET
name	genome	annotation	translation_table	format
sc84_glimmer	examples/ssuis_sc84.fna.gz	examples/ssuis_sc84.glimmer3.predict.gz		GLIMMER3
mgenitalium	$mgen_genome	$mgen_gff	4
sc84_prodigal	examples/ssuis_sc84.fna.gz
SHEET
printf 'samples: samples.tsv\nvelmora: %s\nvelmora_threads: 2\n' "$velmora" > config.yaml
good=(sc84_glimmer mgenitalium sc84_prodigal)

# summary.tsv against each genome's summary.json; the names given must be ok.
check_summary() {
  "$python" - results "$@" <<'PY'
import json, math, sys
outdir, good = sys.argv[1], sys.argv[2:]
lines = open(f"{outdir}/summary.tsv").read().splitlines()
header = lines[0].split("\t")
expected = ["name", "genes", "scored", "kept", "moved_upstream", "moved_downstream",
            "passed", "mean_true_posterior", "run_time", "status"]
assert header[:len(expected)] == expected, f"summary.tsv header {header}"
rows = {fields[0]: dict(zip(header, fields)) for fields in (line.split("\t") for line in lines[1:])}
for name in good:
    row = rows[name]
    summary = json.load(open(f"{outdir}/{name}/{name}.summary.json"))
    assert row["status"] == "ok", f"{name}: {row}"
    for key in ("genes", "scored", "kept", "moved_upstream", "moved_downstream", "passed"):
        assert int(row[key]) == summary[key], f"{name}: {key} {row[key]} against {summary[key]}"
    assert summary["genes"] > 300, f"{name}: only {summary['genes']} genes"
    assert summary["kept"] + summary["moved_upstream"] + summary["moved_downstream"] + summary["passed"] == summary["genes"], f"{name}: counts do not add up"
    assert math.isclose(float(row["mean_true_posterior"]), summary["mean_true_posterior"], abs_tol=1e-6), name
    assert float(row["run_time"]) >= 0, name
print(f"summary.tsv: {len(rows)} rows, {len(good)} checked against summary.json")
PY
}

# 1. Three genomes.
run first.log --cores 3
[ -s results/multiqc_report.html ] || fail "no results/multiqc_report.html"
check_summary "${good[@]}" || fail "summary.tsv does not match summary.json"
[ "$(tail -n +2 results/summary.tsv | wc -l)" -eq 3 ] || fail "summary.tsv has not 3 rows"
[ -s results/prodigal/sc84_prodigal.gff ] || fail "Prodigal wrote no annotation for sc84_prodigal"
[ ! -e results/prodigal/sc84_glimmer.gff ] || fail "Prodigal ran on a genome that has an annotation"
grep -q 'mqc-module-section-velmora' results/multiqc_report.html || fail "the MultiQC report has no Velmora section"
for name in "${good[@]}"; do
  grep -q ">$name<" results/multiqc_report.html || fail "the MultiQC report does not name $name"
done
# Translation table 4 reached velmora: M. genitalium's TGA codons read as W,
# so no protein holds an inner stop.
awk '/^>/ { if (seq != "") check(); seq = ""; next } { seq = seq $0 } END { check(); if (!n) exit 1 }
     function check() { n++; sub(/\*$/, "", seq); if (seq ~ /\*/) { print "inner stop: " seq; exit 1 } }' \
  results/mgenitalium/mgenitalium.faa || fail "mgenitalium.faa: no proteins, or a protein with an inner stop"
nothing_to_do rerun.log "after the first run"

# 2. Two broken genomes beside them: one Prodigal refuses, one velmora refuses.
printf 'this is not a genome\n' > broken.fna
head -c 20000 "$source_dir/examples/ssuis_sc84.fna.gz" > truncated.fna.gz
printf 'broken_prodigal\tbroken.fna\nbroken_velmora\ttruncated.fna.gz\texamples/ssuis_sc84.glimmer3.predict.gz\n' >> samples.tsv
good_statuses() { for name in "${good[@]}"; do stat -c '%y %n' "results/$name/$name.status"; done; }
before=$(good_statuses)
run broken.log --cores 3 --keep-going
[ "$(good_statuses)" = "$before" ] || fail "the three good genomes were redone"
check_summary "${good[@]}" || fail "summary.tsv does not match summary.json beside the broken genomes"
row() { awk -F'\t' -v n="$1" '$1 == n { print $10 "\t" $11 }' results/summary.tsv; }
case $(row broken_prodigal) in failed$'\t'prodigal:?*) ;; *) fail "broken_prodigal: $(row broken_prodigal)" ;; esac
case $(row broken_velmora) in failed$'\t'velmora:*truncated.fna.gz*) ;; *) fail "broken_velmora: $(row broken_velmora)" ;; esac
nothing_to_do rerun-broken.log "after the failures"

# 3. Fixed by a file older than the outputs: the genome is redone all the same.
zcat "$source_dir/examples/ssuis_sc84.fna.gz" > broken.fna
touch -d 2001-01-01 broken.fna
run fixed-plan.log --cores 1 -n
grep -q '^rule prodigal:' fixed-plan.log || fail "Prodigal is not planned again for the fixed genome"
run fixed.log --cores 3 --keep-going
check_summary "${good[@]}" broken_prodigal || fail "the fixed genome is not ok"
grep -q '>broken_prodigal<' results/multiqc_report.html || fail "the MultiQC report does not name the fixed genome"
nothing_to_do rerun-fixed.log "after the fix"

# 4. The SLURM profile plans the sheet (into a fresh folder, so every job is planned).
run slurm-plan.log --profile "$source_dir/workflow/profiles/slurm" --config outdir=planned -n
grep -qE '^correct +5 ' slurm-plan.log || { cat slurm-plan.log; fail "the SLURM profile does not plan 5 correct jobs"; }
echo "workflow: all checks passed"
