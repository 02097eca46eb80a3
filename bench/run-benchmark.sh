#!/usr/bin/env bash
# Whole-run benchmark on E. coli K-12 (../shared/data): Velmora's wall time,
# passes per cascade stage, peak memory and start agreement with RefSeq, beside
# Prodigal on the same genome in the same run. Times are the best of RUNS runs
# (3 x RUNS for the short Velmora runs, whose times a shared machine disturbs most).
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

# best_of COUNT COMMAND...: prints "seconds peak_kb" of the fastest of COUNT runs.
best_of() {
  local best="" line count=$1
  shift
  for _ in $(seq "$count"); do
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
read -r seconds peak <<<"$(best_of $((3 * runs)) "$velmora" ecoli.fna.gz glimmer3.predict)"

mkdir -p extended && cd extended
settings EXTENDED=1 > settings
ln -s "$genome" ecoli.fna.gz
"$velmora" ecoli.fna.gz ../glimmer3.predict > console.txt
read -r extendedSeconds extendedPeak <<<"$(best_of $((3 * runs)) "$velmora" ecoli.fna.gz ../glimmer3.predict)"
cd ..

gzip -dc "$genome" > ecoli.fna
read -r prodigalSeconds prodigalPeak <<<"$(best_of "$runs" prodigal -i ecoli.fna -o prodigal.gff -f gff -q)"

printf '%-28s %10s %12s %14s %s\n' "run" "wall (s)" "peak (MB)" "RefSeq agree" "passes per stage"
printf '%-28s %10s %12s %13s%% %s\n' "Glimmer3 input" "-" "-" "$(agreement glimmer3.predict)" "-"
printf '%-28s %10s %12.1f %13s%% %s\n' "Velmora" "$seconds" "$(echo "$peak" | awk '{print $1/1024}')" \
  "$(agreement ecoli.fnatis_predictions.txt)" "$(passes console.txt)"
printf '%-28s %10s %12.1f %13s%% %s\n' "Velmora, EXTENDED=1" "$extendedSeconds" "$(echo "$extendedPeak" | awk '{print $1/1024}')" \
  "$(agreement extended/ecoli.fnatis_predictions.txt)" "$(passes extended/console.txt)"
printf '%-28s %10s %12.1f %13s%% %s\n' "Prodigal" "$prodigalSeconds" "$(echo "$prodigalPeak" | awk '{print $1/1024}')" \
  "$(agreement prodigal.gff)" "-"
# A 12 Mb genome, the size of the largest bacterial genomes: E. coli three
# times over, cut at 12,000,000 bases, with Glimmer3's genes in every copy.
mkdir -p big && cd big
settings > settings
size=$(grep -v '>' ../ecoli.fna | tr -d '\n' | wc -c)
{ echo ">ecoli_x3 E. coli K-12 three times, first 12 Mb"
  grep -v '>' ../ecoli.fna | tr -d '\n' | awk '{ s = $0 $0 $0; s = substr(s, 1, 12000000)
    for (i = 1; i <= length(s); i += 80) print substr(s, i, 80) }'; } > big.fna
awk -v size="$size" 'NR == 1 { print; next }
  { for (k = 0; k < 3; k++) { a = $2 + k * size; b = $3 + k * size
      if (a <= 12000000 && b <= 12000000) printf "%s_%d %d %d %s %s\n", $1, k, a, b, $4, $5 } }' \
  ../glimmer3.predict > big.predict
read -r bigSeconds bigPeak <<<"$(best_of "$runs" "$velmora" big.fna big.predict)"
cd ..

printf '%-28s %10s %12.1f %14s %s\n' "Velmora, 12 Mb genome" "$bigSeconds" "$(echo "$bigPeak" | awk '{print $1/1024}')" "-" \
  "$(grep -c . big/big.fnatis_predictions.txt) genes"
awk -v v="$seconds" -v p="$prodigalSeconds" 'BEGIN {printf "Velmora is %.1f times faster than Prodigal\n", p / v}'
awk -v v="$seconds" -v e="$extendedSeconds" 'BEGIN {printf "EXTENDED=1 takes %.2f times the plain run'"'"'s time\n", e / v}'
awk -v small="$peak" -v big="$bigPeak" -v size="$size" 'BEGIN {
  printf "12 Mb peak memory: %.1f MB; E. coli peak scaled to 12 Mb: %.1f MB\n", big / 1024, small / 1024 * 12000000 / size }'
