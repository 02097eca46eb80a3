#!/usr/bin/env bash
# Whole-run benchmark on E. coli K-12 (../shared/data): Velmora's wall time,
# passes per cascade stage, peak memory and start agreement with RefSeq, beside
# Prodigal on the same genome in the same run. Times are the best of RUNS runs.
# Usage: bench/run-benchmark.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
data="$root/../shared/data"
genome="$data/ecoli_k12_mg1655.fna.gz"
reference="$data/ecoli_k12_mg1655.refseq.gff.gz"
[ -f "$genome" ] || { echo "no $genome"; exit 1; }

scripts/install-dependencies.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
velmora="$root/build/release/src/velmora"
compare="$root/build/release/src/velmora-compare"
predict="$root/build/cache/ecoli.glimmer3.predict"
scripts/cached-glimmer3-predictions.sh "$genome" "$predict" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ln -s "$genome" ecoli.fna.gz
cp "$predict" glimmer3.predict
settings() {
  printf 'INPUT=GLIMMER3\nSTART=ATG\nSTART=GTG\nSTART=TTG\nSTOP=TAA\nSTOP=TAG\nSTOP=TGA\nUPSTREAM=30\nDOWNSTREAM=20\nMAXORDER=2\n'
  [ -n "${1:-}" ] && printf '%s\n' "$1"
  return 0
}

# best_of COMMAND...: prints "seconds peak_kb" of the fastest of $runs runs.
best_of() {
  local best="" line
  for _ in $(seq "$runs"); do
    line=$(/usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1)
    if [ -z "$best" ] || awk -v a="${line% *}" -v b="${best% *}" 'BEGIN{exit !(a < b)}'; then best=$line; fi
  done
  echo "$best"
}

# passes per stage from the console: the percentage lines after each stage line
passes() {
  awk '/MARKOV MODEL:$/ {if (n) printf "%s%d", sep, n; if (n) sep="+"; n=0; next}
       /^ +[0-9.]+$/ {n++} END {printf "%s%d\n", sep, n}' "$1"
}

agreement() { "$compare" "$reference" "$1" | awk -F': ' '/same start \(%\)/ {print $2}'; }

settings > settings
"$velmora" ecoli.fna.gz glimmer3.predict > console.txt
read -r seconds peak <<<"$(best_of "$velmora" ecoli.fna.gz glimmer3.predict)"

gzip -dc "$genome" > ecoli.fna
read -r prodigalSeconds prodigalPeak <<<"$(best_of prodigal -i ecoli.fna -o prodigal.gff -f gff -q)"

printf '%-28s %10s %12s %14s %s\n' "run" "wall (s)" "peak (MB)" "RefSeq agree" "passes per stage"
printf '%-28s %10s %12s %13s%% %s\n' "Glimmer3 input" "-" "-" "$(agreement glimmer3.predict)" "-"
printf '%-28s %10s %12.1f %13s%% %s\n' "Velmora" "$seconds" "$(echo "$peak" | awk '{print $1/1024}')" \
  "$(agreement ecoli.fnatis_predictions.txt)" "$(passes console.txt)"
printf '%-28s %10s %12.1f %13s%% %s\n' "Prodigal" "$prodigalSeconds" "$(echo "$prodigalPeak" | awk '{print $1/1024}')" \
  "$(agreement prodigal.gff)" "-"
awk -v v="$seconds" -v p="$prodigalSeconds" 'BEGIN {printf "Velmora is %.1f times faster than Prodigal\n", p / v}'
