#!/usr/bin/env bash
# The Snakemake workflow on many genomes: genomes per hour through the whole
# run (Prodigal + velmora correct + summary + MultiQC) with --cores 1, 4 and
# all, the share of job time spent in Prodigal and in Velmora, and the time
# `snakemake -n` takes to plan a 10,000-row sample sheet.
#
# The genome set: 8 kinds from ../shared/data and the bundled example (S. suis
# with Glimmer3's predictions and through Prodigal; M. genitalium with its
# Ensembl GFF3 and through Prodigal, translation table 4; P. fluorescens with
# its Ensembl GFF3 and through Prodigal; E. coli with its RefSeq GFF3 and
# through Prodigal), COPIES renamed copies of each (default 3: 24 genomes).
#
# Usage: bench/workflow-benchmark.sh [COPIES] [--plan-only]
# (VELMORA=PATH benchmarks another velmora than build/release/src/velmora)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
copies=3 plan_only=no
for argument; do
  case $argument in
    --plan-only) plan_only=yes ;;
    *[!0-9]* | '') echo "usage: bench/workflow-benchmark.sh [COPIES] [--plan-only]" >&2; exit 2 ;;
    *) copies=$argument ;;
  esac
done
data=$root/../shared/data
examples=$root/examples
for file in ecoli_k12_mg1655.fna.gz ecoli_k12_mg1655.refseq.gff.gz \
  Mycoplasma_genitalium_g37.ASM2732v1.dna.toplevel.fa.gz Mycoplasma_genitalium_g37.ASM2732v1.46.gff3.gz \
  Pseudomonas_fluorescens.ASM73042v1.dna.toplevel.fa.gz Pseudomonas_fluorescens.ASM73042v1.46.gff3.gz; do
  [ -f "$data/$file" ] || { echo "no $data/$file"; exit 1; }
done
for tool in snakemake multiqc prodigal; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed (apt-get install snakemake multiqc prodigal)"; exit 1; }
done

cmake --preset release > /dev/null
cmake --build --preset release -j 8 > /dev/null
velmora=${VELMORA:-$root/build/release/src/velmora}
help=$("$velmora" correct --help 2>&1 || true)
if [ "$plan_only" = no ] && [[ $help != *--outdir* ]]; then
  echo "note: $velmora has no 'correct' command: planning time only"
  plan_only=yes
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
snakefile=$root/workflow/Snakefile
mgen=$data/Mycoplasma_genitalium_g37.ASM2732v1
pflu=$data/Pseudomonas_fluorescens.ASM73042v1
# name genome annotation translation_table format
kinds="sc84_glimmer	$examples/ssuis_sc84.fna.gz	$examples/ssuis_sc84.glimmer3.predict.gz		GLIMMER3
sc84_prodigal	$examples/ssuis_sc84.fna.gz
mgen_ensembl	$mgen.dna.toplevel.fa.gz	$mgen.46.gff3.gz	4
mgen_prodigal	$mgen.dna.toplevel.fa.gz		4
pflu_ensembl	$pflu.dna.toplevel.fa.gz	$pflu.46.gff3.gz
pflu_prodigal	$pflu.dna.toplevel.fa.gz
ecoli_refseq	$data/ecoli_k12_mg1655.fna.gz	$data/ecoli_k12_mg1655.refseq.gff.gz
ecoli_prodigal	$data/ecoli_k12_mg1655.fna.gz"

# sheet ROWS: a sample sheet of ROWS genomes cycling over the kinds.
sheet() {
  printf 'name\tgenome\tannotation\ttranslation_table\tformat\n'
  awk -F'\t' -v OFS='\t' -v rows="$1" '{ kind[NR] = $0 } END {
    for (i = 0; i < rows; i++) { $0 = kind[i % NR + 1]; $1 = sprintf("%s_%05d", $1, i); print } }' <<< "$kinds"
}
printf 'samples: samples.tsv\nvelmora: %s\n' "$velmora" > config.yaml

# Planning: every job of a 10,000-row sheet (none done yet).
sheet 10000 > samples.tsv
planning=$(/usr/bin/time -f '%e %M' snakemake -s "$snakefile" --configfile config.yaml --cores 1 -n -q 2>&1 > /dev/null | tail -n 1)
planning_slurm=$(/usr/bin/time -f '%e' snakemake -s "$snakefile" --configfile config.yaml \
  --profile "$root/workflow/profiles/slurm" -n -q 2>&1 > /dev/null | tail -n 1)
echo "planning 10,000 genomes (snakemake -n): ${planning% *} s, peak $((${planning#* } / 1024)) MiB; with the SLURM profile ${planning_slurm} s"
[ "$plan_only" = yes ] && exit 0

genomes=$((8 * copies))
sheet "$genomes" > samples.tsv
echo "$genomes genomes ($copies copies of 8 kinds, half through Prodigal), $(nproc) cores"
printf '%-8s %10s %14s %8s\n' cores seconds genomes/hour failed
for cores in 1 4 all; do
  rm -rf results .snakemake
  seconds=$(/usr/bin/time -f '%e' snakemake -s "$snakefile" --configfile config.yaml --cores "$cores" --keep-going -q 2>&1 > /dev/null | tail -n 1)
  failed=$(awk -F'\t' 'NR > 1 && $10 != "ok"' results/summary.tsv | wc -l)
  printf '%-8s %10s %14.0f %8d\n' "$cores" "$seconds" "$(awk -v n="$genomes" -v s="$seconds" 'BEGIN { print n / s * 3600 }')" "$failed"
  if [ "$cores" = 1 ]; then
    # Job times of the one-core run, where no job slows another.
    share=$(awk -F'\t' 'FNR == 2 { split(FILENAME, part, "/"); time[part[4]] += $1 }
      END { total = time["prodigal"] + time["correct"] + time["multiqc.tsv"]
            printf "Prodigal %.1f s (%.0f %%), velmora correct %.1f s (%.0f %%), MultiQC %.1f s (%.0f %%)",
              time["prodigal"], 100 * time["prodigal"] / total, time["correct"], 100 * time["correct"] / total,
              time["multiqc.tsv"], 100 * time["multiqc.tsv"] / total }' \
      results/logs/benchmarks/prodigal/*.tsv results/logs/benchmarks/correct/*.tsv results/logs/benchmarks/multiqc.tsv)
  fi
done
echo "job time at --cores 1: $share"
[ "$failed" -eq 0 ] || { echo "failed genomes:"; awk -F'\t' 'NR > 1 && $10 != "ok" { print $1 ": " $11 }' results/summary.tsv; }
