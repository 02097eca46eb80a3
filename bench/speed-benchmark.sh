#!/usr/bin/env bash
# Speed, thread scaling and memory of the two-argument run, printed as
# Markdown tables (the README's Benchmark section holds one such printout):
#  1. E. coli K-12, plain and extended (EXTENDED=1, INPUT_TRUST=1), one
#     thread, against Prodigal on the same genome, in pairs run back to back;
#     the ratio is taken per pair and the median reported.
#  2. --threads 1/2/4/8 on a 64 Mb multi-record genome built from the shared
#     genomes (bench/make-multi-genome.py, at run time, in a scratch folder);
#     every thread count's outputs are compared byte for byte with one thread's.
#  3. 1 to 64 Mb: wall time and peak memory per Mb, one thread.
# Velmora's input is Prodigal's GFF3 for E. coli and the genomes' own CDS
# annotations for the built genomes. Times are medians of RUNS runs
# (/usr/bin/time); the machine may be shared, so read ratios from pairs.
# Every run writes into a fresh folder under BENCH_DIR (default: the system's
# temporary folder). Each output is synced to disk before it replaces an
# earlier one, so on a slow disk the sync of the 64 Mb candidate table
# (about 100 MB) bounds every thread count alike; BENCH_DIR=/dev/shm (a RAM
# file system) takes the disk out of the figures.
# Usage: [BENCH_DIR=FOLDER] bench/speed-benchmark.sh [RUNS] [MAX_MB]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
max_mb=${2:-64}
data="$root/../shared/data"
genome="$data/ecoli_k12_mg1655.fna.gz"
[ -f "$genome" ] || { echo "no $genome" >&2; exit 1; }
command -v prodigal >/dev/null || { echo "prodigal is not installed (apt-get install -y prodigal)" >&2; exit 1; }

cmake --preset release >/dev/null
cmake --build --preset release -j 8 >/dev/null
velmora="$root/build/release/src/velmora"

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/velmora-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
zcat "$genome" > ecoli.fna

settings() {
  printf 'INPUT=GFF3\nSTART=ATG\nSTART=GTG\nSTART=TTG\nSTOP=TAA\nSTOP=TAG\nSTOP=TGA\nUPSTREAM=30\nDOWNSTREAM=20\nMAXORDER=2\n'
  [ "$1" = extended ] && printf 'EXTENDED=1\nINPUT_TRUST=1\n'
  return 0
}

# timed OUT_PREFIX COMMAND...: runs it, prints "seconds peak_kb".
timed() {
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/errors.txt" || { echo "failed: $* ($(tail -1 "$work/errors.txt"))" >&2; exit 1; }
  cat "$work/time.txt"
}

median() { sort -g | awk '{v[NR]=$1} END {if (NR % 2) print v[(NR+1)/2]; else printf "%.3f\n", (v[NR/2]+v[NR/2+1])/2}'; }

# run_velmora DIR MODE GENOME ANNOTATION [ARGS]: a fresh run in DIR, prints "seconds peak_kb".
run_velmora() {
  local dir=$1 mode=$2 fasta=$3 annotation=$4
  shift 4
  rm -rf "$dir" && mkdir -p "$dir"
  settings "$mode" > "$dir/settings"
  ln -s "$fasta" "$dir/genome.fna"
  ln -s "$annotation" "$dir/annotation.gff"
  (cd "$dir" && timed "$velmora" genome.fna annotation.gff "$@")
}

echo "Machine: $(nproc) cores, $(lscpu | awk -F': +' '/^Model name/ {print $2; exit}'), $(uname -sr)"
echo "Velmora $(git -C "$root" rev-parse --short HEAD), $(prodigal -v 2>&1 | grep -o 'Prodigal V[0-9.]*' | head -1)"
echo "Run folders in $(dirname "$work") ($(findmnt -n -o FSTYPE -T "$work" 2>/dev/null | head -1 || stat -f -c %T "$work") file system)"
echo

# 1. E. coli against Prodigal
prodigal -i ecoli.fna -f gff -o prodigal.gff -q
: > pairs.txt
for _ in $(seq "$runs"); do
  read -r p pk <<<"$(timed prodigal -i ecoli.fna -f gff -o p.gff -q)"
  read -r v vk <<<"$(run_velmora run plain "$work/ecoli.fna" "$work/prodigal.gff")"
  read -r e ek <<<"$(run_velmora run extended "$work/ecoli.fna" "$work/prodigal.gff")"
  echo "$p $pk $v $vk $e $ek" >> pairs.txt
done
col() { awk -v c="$1" '{print $c}' pairs.txt | median; }
ratio() { awk -v a="$1" -v b="$2" '{printf "%.1f\n", $a / $b}' pairs.txt | median; }
echo "### E. coli K-12 (4.6 Mb), one thread, $runs pairs"
echo
echo "| run | median s | peak MiB | Prodigal / Velmora (median of pairs) | ratio per pair |"
echo "|---|---|---|---|---|"
printf '| Prodigal 2.6.3 | %s | %.0f | | |\n' "$(col 1)" "$(echo "$(col 2) / 1024" | bc -l)"
printf '| Velmora plain | %s | %.0f | %s | %s |\n' "$(col 3)" "$(echo "$(col 4) / 1024" | bc -l)" "$(ratio 1 3)" \
  "$(awk '{printf "%s%.1f", sep, $1 / $3; sep=" "}' pairs.txt)"
printf '| Velmora extended (INPUT_TRUST=1) | %s | %.0f | %s | %s |\n' "$(col 5)" "$(echo "$(col 6) / 1024" | bc -l)" \
  "$(ratio 1 5)" "$(awk '{printf "%s%.1f", sep, $1 / $5; sep=" "}' pairs.txt)"
echo

# 2. threads on the largest built genome
/usr/bin/python3 "$root/bench/make-multi-genome.py" "$data" "$max_mb" big.fna big.gff >/dev/null
records=$(grep -c '>' big.fna)
echo "### --threads on a $max_mb Mb genome of $records records, median of $runs runs"
echo
echo "| run | threads | median s | speed-up over 1 thread | peak MiB | MiB per Mb | outputs as with 1 thread |"
echo "|---|---|---|---|---|---|---|"
for mode in plain extended; do
  base=""
  for threads in 1 2 4 8; do
    : > t.txt
    for _ in $(seq "$runs"); do run_velmora "t$threads" "$mode" "$work/big.fna" "$work/big.gff" --threads "$threads" >> t.txt; done
    seconds=$(awk '{print $1}' t.txt | median)
    peak=$(awk '{print $2}' t.txt | sort -n | tail -1)
    [ -z "$base" ] && base=$seconds
    same=yes
    for f in t1/*; do
      [ "$(basename "$f")" = genome.fna ] || [ "$(basename "$f")" = annotation.gff ] && continue
      cmp -s "$f" "t$threads/$(basename "$f")" || same=NO
    done
    awk -v m="$mode" -v t="$threads" -v s="$seconds" -v b="$base" -v k="$peak" -v mb="$max_mb" -v same="$same" \
      'BEGIN {printf "| %s | %d | %.2f | %.2f | %.0f | %.2f | %s |\n", m, t, s, b / s, k / 1024, k / 1024 / mb, same}'
  done
done
echo

# 3. scaling, one thread
echo "### Scaling, one thread (median of $runs runs)"
echo
echo "| genome Mb | records | plain s | plain MiB per Mb | extended s | extended MiB per Mb |"
echo "|---|---|---|---|---|---|"
size=1
while [ "$size" -le "$max_mb" ]; do
  /usr/bin/python3 "$root/bench/make-multi-genome.py" "$data" "$size" s.fna s.gff >/dev/null
  bases=$(grep -v '>' s.fna | tr -d '\n' | wc -c)
  line="| $(awk -v b="$bases" 'BEGIN {printf "%.1f", b / 1e6}') | $(grep -c '>' s.fna)"
  for mode in plain extended; do
    : > t.txt
    for _ in $(seq "$runs"); do run_velmora scale "$mode" "$work/s.fna" "$work/s.gff" >> t.txt; done
    seconds=$(awk '{print $1}' t.txt | median)
    peak=$(awk '{print $2}' t.txt | sort -n | tail -1)
    line+=$(awk -v s="$seconds" -v k="$peak" -v b="$bases" 'BEGIN {printf " | %.2f | %.2f", s, k / 1024 / (b / 1e6)}')
  done
  echo "$line |"
  size=$((size * 2))
done
