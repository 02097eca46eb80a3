"""The genomes a workflow run covers: read from a sample sheet or a folder.

Imported by the Snakefile at planning time, so everything here is cheap (no
genome is read, only stat-ed) and every mistake in the sheet is one message
naming the file and the line.
"""

import os

# Suffixes stripped from a file name to name a genome, as `velmora correct`
# does for its default --name.
FASTA_SUFFIXES = (".fna", ".fa", ".fasta", ".fas", ".fsa")
GFF_SUFFIXES = (".gff", ".gff3")
TRANSLATION_TABLES = ("11", "4", "25")
FORMATS = ("auto", "GFF3", "GENEMARKS", "GLIMMER3", "GENBANK", "REFSEQ", "MED")
COLUMNS = ("name", "genome", "annotation", "translation_table", "format")
# Names that would collide with the workflow's own entries in the output folder.
RESERVED_NAMES = ("logs", "prodigal", "multiqc_report_data", "multiqc_report.html", "summary.tsv")


class SampleError(Exception):
    """A sample sheet or genome folder that cannot be used, with the reason."""


def split_name(path):
    """(name, kind) of a genome file: kind is 'fasta', 'gff' or None (unknown suffix)."""
    base = os.path.basename(path)
    if base.endswith(".gz"):
        base = base[:-3]
    for suffix in FASTA_SUFFIXES:
        if base.endswith(suffix) and len(base) > len(suffix):
            return base[: -len(suffix)], "fasta"
    for suffix in GFF_SUFFIXES:
        if base.endswith(suffix) and len(base) > len(suffix):
            return base[: -len(suffix)], "gff"
    return base, None


def default_name(path):
    return split_name(path)[0]


def is_gff(path):
    return split_name(path)[1] == "gff"


def check_name(name, where):
    if not name:
        raise SampleError(f"{where}: empty genome name")
    if name in RESERVED_NAMES:
        raise SampleError(f"{where}: genome name '{name}' is reserved for the workflow's own outputs")
    if name.startswith(".") or any(c in name for c in "/\\") or any(c.isspace() for c in name):
        raise SampleError(f"{where}: genome name '{name}' must not start with '.' nor hold '/', '\\' or white space")


def make_sample(name, genome, annotation, table, fmt, where):
    """One checked record; empty strings mean absent."""
    check_name(name, where)
    if not genome:
        raise SampleError(f"{where}: no genome given")
    genome = os.path.expanduser(genome)
    annotation = os.path.expanduser(annotation) if annotation else None
    if table and table not in TRANSLATION_TABLES:
        raise SampleError(f"{where}: translation_table '{table}' is not one of {', '.join(TRANSLATION_TABLES)}")
    if fmt:
        known = {f.lower(): f for f in FORMATS}
        if fmt.lower() not in known:
            raise SampleError(f"{where}: format '{fmt}' is not one of {', '.join(FORMATS)}")
        fmt = known[fmt.lower()]
    single = annotation is None and is_gff(genome)
    if fmt and fmt != "auto" and annotation is None and not single:
        raise SampleError(f"{where}: format '{fmt}' given but no annotation (Prodigal's annotation is read as GFF3)")
    return {
        "name": name,
        "genome": genome,
        "annotation": annotation,
        "translation_table": table or None,
        "format": fmt or None,
        # A GFF3 genome without annotation is read as GFF3 with its ##FASTA
        # section; any other genome without annotation goes to Prodigal.
        "prodigal": annotation is None and not single,
        "where": where,
    }


def read_sheet(path):
    """Samples of a TSV sheet with a header line; '#' lines and blank lines are skipped."""
    try:
        with open(path, encoding="utf-8") as handle:
            lines = handle.read().splitlines()
    except (OSError, UnicodeDecodeError) as error:
        raise SampleError(f"{path}: cannot read the sample sheet ({error})") from None
    rows = [(number, line) for number, line in enumerate(lines, 1) if line.strip() and not line.startswith("#")]
    if not rows:
        raise SampleError(f"{path}: the sample sheet has no header line")
    header_line, header = rows[0][0], [cell.strip() for cell in rows[0][1].split("\t")]
    # Without a name (column or cell) a genome is named after its file.
    if "genome" not in header:
        raise SampleError(f"{path}:{header_line}: the header has no 'genome' column (columns are separated by tabs)")
    for column in header:
        if header.count(column) > 1:
            raise SampleError(f"{path}:{header_line}: column '{column}' appears twice in the header")
    unknown = [column for column in header if column not in COLUMNS]
    samples, seen = [], {}
    for number, line in rows[1:]:
        cells = [cell.strip() for cell in line.split("\t")]
        if len(cells) > len(header):
            raise SampleError(f"{path}:{number}: {len(cells)} cells but the header has {len(header)} columns")
        row = dict(zip(header, cells))
        where = f"{path}:{number}"
        genome = row.get("genome", "")
        name = row.get("name", "") or (default_name(genome) if genome else "")
        sample = make_sample(name, genome, row.get("annotation", ""),
                             row.get("translation_table", ""), row.get("format", ""), where)
        if name in seen:
            raise SampleError(f"{where}: genome name '{name}' already used on line {seen[name]}")
        seen[name] = number
        samples.append(sample)
    if not samples:
        raise SampleError(f"{path}: the sample sheet names no genome")
    return samples, unknown


def scan_folder(folder):
    """Samples of every genome file in a folder (not its subfolders).

    FASTA files are genomes; a GFF3 file of the same name is taken as its
    annotation, and a GFF3 file alone as a genome with its own ##FASTA section.
    """
    try:
        entries = sorted(os.listdir(folder))
    except OSError as error:
        raise SampleError(f"{folder}: cannot list the genome folder ({error.strerror})") from None
    fasta, gff = {}, {}
    for entry in entries:
        path = os.path.join(folder, entry)
        name, kind = split_name(entry)
        if kind is None or not os.path.isfile(path):
            continue
        chosen = fasta if kind == "fasta" else gff
        if name in chosen:
            raise SampleError(f"{folder}: '{chosen[name]}' and '{path}' both give the genome name '{name}'")
        chosen[name] = path
    samples = []
    for name in sorted(set(fasta) | set(gff)):
        where = fasta.get(name) or gff[name]
        if name in fasta:
            samples.append(make_sample(name, fasta[name], gff.get(name, ""), "", "", where))
        else:
            samples.append(make_sample(name, gff[name], "", "", "", where))
    if not samples:
        raise SampleError(f"{folder}: no genome file (.fna .fa .fasta .fas .fsa .gff .gff3, gzip or not) in the folder")
    return samples


def load(config):
    """(samples, warnings) from the config's `samples` sheet or `genomes` folder.

    The config's `translation_table` applies to every genome whose row gives none.
    """
    sheet, folder = config.get("samples") or "", config.get("genomes") or ""
    if sheet and folder:
        raise SampleError("config: set either 'samples' (a sample sheet) or 'genomes' (a folder), not both")
    if not sheet and not folder:
        raise SampleError("config: set 'samples' to a sample sheet or 'genomes' to a folder of genomes")
    table = str(config.get("translation_table") or "")
    if table and table not in TRANSLATION_TABLES:
        raise SampleError(f"config: translation_table '{table}' is not one of {', '.join(TRANSLATION_TABLES)}")
    if folder:
        samples, warnings = scan_folder(str(folder)), []
    else:
        samples, unknown = read_sheet(str(sheet))
        warnings = [f"{sheet}: column '{column}' is not used (known columns: {', '.join(COLUMNS)})"
                    for column in unknown]
    for sample in samples:
        sample["translation_table"] = sample["translation_table"] or table or None
    return samples, warnings


def genome_megabases(path):
    """Genome size in Mb estimated from the file without reading it.

    A gzip file's last four bytes hold its uncompressed size (modulo 4 GiB,
    last member only; garbage when the file is truncated): trusted only within
    the 2 to 20 times the compressed size that FASTA gives, else 4 times.
    """
    try:
        size = os.path.getsize(path)
        with open(path, "rb") as handle:
            if size < 18 or handle.read(2) != b"\x1f\x8b":
                return size / 1e6
            handle.seek(-4, os.SEEK_END)
            stored = int.from_bytes(handle.read(4), "little")
    except OSError:
        return 1.0
    return (stored if 2 * size <= stored <= 20 * size else 4 * size) / 1e6


def fingerprint(paths):
    """Size and modification time of each input: a replaced file reruns its genome
    even when it is older than the outputs (which the mtime rule alone misses)."""
    parts = []
    for path in paths:
        try:
            status = os.stat(path)
            parts.append(f"{status.st_size}:{status.st_mtime_ns}")
        except OSError:
            parts.append("missing")
    return " ".join(parts)
