#!/usr/bin/env bash
# Usage: library_example.sh SOURCE_DIR BUILD_DIR GENOME PRODIGAL_GFF [LINKER_FLAGS]
# Installs the build into a scratch prefix, builds the README's library
# example (the first ```cpp block of its "Library" section, with the section's
# first ```cmake block) against it with find_package(Velmora), runs it on
# GENOME with Prodigal's genes and checks that it prints the genes the
# installed velmora's two-argument run writes in its prediction table with
# the recommended settings file. Without GENOME or
# PRODIGAL_GFF it skips (status 77), or fails when CI is set.
set -euo pipefail
source_dir=$1
build_dir=$2
genome=$3
annotation=$4
linker_flags=${5:-}

skip() {
  echo "$1"
  [ -z "${CI:-}" ] || { echo "CI is set: the library example must run"; exit 1; }
  exit 77
}
[ -f "$genome" ] || skip "no $genome"
[ -s "$annotation" ] || skip "no $annotation (scripts/cached-prodigal-gff.sh makes it; it needs prodigal)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The first block of each language after the heading that names the library.
extract() {
  awk -v language="$1" '
    /^#+ / { in_section = ($0 ~ /Library/) }
    in_section && !done && $0 == "```" language { inside = 1; next }
    inside && $0 == "```" { inside = 0; done = 1; next }
    inside { print }
  ' "$source_dir/README.md"
}
mkdir -p "$work/example"
extract cpp > "$work/example/correct_starts.cpp"
extract cmake > "$work/example/CMakeLists.txt"
[ -s "$work/example/correct_starts.cpp" ] || { echo "README.md: no cpp block in a Library section"; exit 1; }
[ -s "$work/example/CMakeLists.txt" ] || { echo "README.md: no cmake block in a Library section"; exit 1; }

cmake --install "$build_dir" --prefix "$work/prefix" > "$work/install.log"
cmake -S "$work/example" -B "$work/example-build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" \
      -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" > "$work/configure.log"
cmake --build "$work/example-build" > "$work/build.log" || { cat "$work/build.log"; exit 1; }

"$work/example-build/correct-starts" "$genome" "$annotation" | sort > "$work/library.tsv"

# The two-argument run in a folder of its own: ./settings, outputs named by
# the genome argument's first nine characters ("ecoli.fna").
mkdir -p "$work/run"
ln -s "$(realpath "$genome")" "$work/run/ecoli.fna"
ln -s "$(realpath "$annotation")" "$work/run/genes.gff"
cat > "$work/run/settings" <<'SETTINGS'
INPUT=GFF3
START=ATG
START=GTG
START=TTG
STOP=TAA
STOP=TAG
STOP=TGA
UPSTREAM=30
DOWNSTREAM=20
MAXORDER=2
EXTENDED=1
SETTINGS
(cd "$work/run" && "$work/prefix/bin/velmora" ecoli.fna genes.gff > console.txt) ||
  { cat "$work/run/console.txt"; exit 1; }
# The table names records on ">id" lines only when the genome has several.
# (head ends the pipe early: gzip's broken pipe is no failure.)
first_id=$( (gzip -cdf "$genome" || true) | head -n 1 | sed 's/^>[[:space:]]*//; s/[[:space:]].*//')
awk -v id="$first_id" '/^>/ { id = substr($0, 2); next } { print id "\t" $1 "\t" $2 "\t" $3 }' \
    "$work/run/ecoli.fnatis_predictions.txt" | sort > "$work/velmora.tsv"

genes=$(wc -l < "$work/velmora.tsv")
[ "$genes" -gt 1000 ] || { echo "velmora wrote only $genes genes"; cat "$work/run/console.txt"; exit 1; }
if ! cmp -s "$work/library.tsv" "$work/velmora.tsv"; then
  echo "the library example's genes differ from velmora's:"
  diff "$work/library.tsv" "$work/velmora.tsv" | head -20
  exit 1
fi
echo "the library example prints velmora's $genes corrected genes"
