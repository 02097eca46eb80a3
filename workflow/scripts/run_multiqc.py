"""results/multiqc_report.html over the folders of every genome that ran.

Failed genomes are left out (their folders hold no Velmora output). MultiQC
gets only each genome's custom-content files (NAME_velmora_mqc.json, ...):
given the folders it searches every output for all its modules, ten times
slower (3.5 s per E. coli folder). They go as a file list, which no number of
genomes can make too long for a command line. When no genome ran, MultiQC
writes nothing, so a short page saying so takes the report's place.
"""

import html
import os
import subprocess
import sys

sys.path.insert(0, snakemake.scriptdir)  # noqa: F821
from gather_summary import read_status  # noqa: E402

multiqc = snakemake.params.multiqc  # noqa: F821
outdir = snakemake.params.outdir  # noqa: F821
names = list(snakemake.params.names)  # noqa: F821
report = snakemake.output[0]  # noqa: F821
log = snakemake.log[0]  # noqa: F821


def custom_content(folder):
    return sorted(os.path.join(folder, entry) for entry in os.listdir(folder) if "_mqc." in entry)


folders = [os.path.join(outdir, name) for name in names
           if read_status(os.path.join(outdir, name, f"{name}.status"))[0] == "ok"]
files = [path for folder in folders for path in custom_content(folder)]
file_list = os.path.join(outdir, "logs", "multiqc_files.txt")
os.makedirs(os.path.dirname(file_list), exist_ok=True)
with open(file_list, "w", encoding="utf-8") as handle:
    handle.writelines(path + "\n" for path in files)

if os.path.exists(report):
    os.remove(report)
with open(log, "w", encoding="utf-8") as handle:
    if files:
        subprocess.run([multiqc, "--force", "--no-ansi", "--title", "Velmora",
                        "--outdir", outdir, "--filename", os.path.basename(report),
                        "--file-list", file_list],
                       stdout=handle, stderr=subprocess.STDOUT, check=True)
    if not os.path.exists(report):
        handle.write("MultiQC wrote no report: no genome has Velmora results\n")
        with open(report, "w", encoding="utf-8") as page:
            page.write("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Velmora</title></head>"
                       f"<body><p>No genome of {len(names)} has Velmora results: "
                       f"see {html.escape(os.path.join(outdir, 'summary.tsv'))}.</p></body></html>\n")
