#!/usr/bin/python3
"""Runs MultiQC over three folders of Velmora outputs and checks that its
report holds one Velmora section naming the three genomes, with a table row
and a bar per genome.

usage: multiqc_check.py REPORT_FIXTURE WORKDIR

REPORT_FIXTURE writes a synthetic run's files into a folder. Exit 77 (skip)
when multiqc is missing, unless CI is set: then that is a failure."""

import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

SKIP = 77
GENOMES = ["ecoli_like", "mgen_like", "pflu_like"]


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    fixture, work = sys.argv[1], pathlib.Path(sys.argv[2])
    multiqc = shutil.which("multiqc")
    if not multiqc:
        if os.environ.get("CI"):
            print("FAILED: multiqc is missing; CI needs it (apt-get install -y multiqc)", file=sys.stderr)
            return 1
        print("skipped: multiqc is missing", file=sys.stderr)
        return SKIP
    shutil.rmtree(work, ignore_errors=True)
    folders = []
    for seed, name in enumerate(GENOMES, start=1):
        folder = work / f"run{seed}"
        subprocess.run([fixture, str(folder), name, str(150 * seed), str(seed)], check=True)
        folders.append(str(folder))
    out = work / "multiqc"
    subprocess.run([multiqc, "--quiet", "--no-ansi", "--force", "--outdir", str(out), *folders], check=True,
                   env={**os.environ, "HOME": str(work)})

    failures = []
    html = (out / "multiqc_report.html").read_text(encoding="utf-8")
    sections = re.findall(r'<h2 id="velmora"[^>]*>\s*Velmora', html)
    if len(sections) != 1:
        failures.append(f"{len(sections)} Velmora sections in the MultiQC report, expected 1")
    data = json.loads((out / "multiqc_data" / "multiqc_data.json").read_text(encoding="utf-8"))
    saved = data.get("report_saved_raw_data", {})
    table = saved.get("multiqc_velmora_table", {})
    moves = saved.get("multiqc_velmora_moves_plot", {})
    for name, folder in zip(GENOMES, folders):
        summary = json.loads((pathlib.Path(folder) / f"{name}.summary.json").read_text(encoding="utf-8"))
        row = table.get(name)
        if row is None:
            failures.append(f"{name}: no row in the Velmora table")
        else:
            for key in ["genes", "scored", "passed", "kept", "moved_upstream", "moved_downstream"]:
                if row.get(key) != summary[key]:
                    failures.append(f"{name}: table {key} {row.get(key)!r}, summary {summary[key]!r}")
        bar = moves.get(name)
        if bar is None:
            failures.append(f"{name}: no bar in the moves plot")
        elif sum(bar.values()) != summary["genes"]:
            failures.append(f"{name}: the bar adds up to {sum(bar.values())}, genes {summary['genes']}")
        if name not in html:
            failures.append(f"{name}: not named in the MultiQC report")
    for failure in failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    if not failures:
        print(f"one Velmora section naming {', '.join(GENOMES)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
