#!/usr/bin/env bash
# Usage: install-dependencies.sh [--build | --fuzz]
# Installs the Debian packages that are missing, and only those:
#   --build  what building needs (run-example.sh)
#   (none)   that, and what the whole test suite needs: GoogleTest, Clang for
#            the second compiler, Glimmer3, Prodigal and genometools
#   --fuzz   that, and Clang's runtime libraries for the libFuzzer targets
# Runs apt-get through sudo when not root; when nothing is missing it runs
# no apt-get at all, so a busy package manager does not matter then.
set -euo pipefail

packages=(cmake make g++ zlib1g-dev)
case "${1:-}" in
  --build) ;;
  "") packages+=(libgtest-dev clang tigr-glimmer prodigal genometools time snakemake multiqc chromium chromium-driver python3-selenium) ;;
  --fuzz) packages+=(libgtest-dev clang tigr-glimmer prodigal genometools time snakemake multiqc chromium chromium-driver python3-selenium libclang-rt-dev) ;;
  *) echo "usage: $(basename "$0") [--build | --fuzz]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
