#!/usr/bin/python3
"""Builds a multi-record benchmark genome of about SIZE Mb and its GFF3 CDS
annotation from the shared genomes (E. coli, M. genitalium, P. fluorescens).

The genomes are cut into pieces of at most 1 Mb (a CDS is kept with the piece
that holds it whole); pieces are taken round the genomes in turn until SIZE Mb
are reached. Each pass over a genome after the first renames its pieces,
substitutes 0.3 % of the bases (never inside an annotated stop codon) and
reverse-complements every other piece, so the copies differ from the
originals. Deterministic for a given SIZE.

usage: make-multi-genome.py DATA_DIR SIZE_MB OUT.fna OUT.gff3
"""
import gzip
import random
import sys

PIECE = 1_000_000
COMPLEMENT = bytes.maketrans(b"ACGTacgtNn", b"TGCAtgcaNn")


def read_fasta(path):
    with gzip.open(path, "rb") as handle:
        lines = handle.read().split(b"\n")
    return b"".join(line.strip() for line in lines[1:] if not line.startswith(b">")).upper()


def read_cds(path):
    seen, cds = {}, []
    with gzip.open(path, "rt") as handle:
        for line in handle:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 9 or fields[2] != "CDS":
                continue
            left, right = int(fields[3]), int(fields[4])
            ident = fields[8].split(";")[0]
            seen[ident] = seen.get(ident, 0) + 1
            if (right - left + 1) % 3 == 0:
                cds.append((ident, left, right, fields[6]))
    # CDS of several parts (frame shifts, split genes) are left out.
    return [c for c in cds if seen[c[0]] == 1]


def pieces_of(name, sequence, cds):
    out = []
    for begin in range(0, len(sequence), PIECE):
        end = min(len(sequence), begin + PIECE)
        genes = [(l - begin, r - begin, s) for _, l, r, s in cds if l > begin and r <= end]
        out.append((f"{name}_p{begin // PIECE + 1}", sequence[begin:end], genes))
    return out


def variant(piece, copy, index):
    name, sequence, genes = piece
    if copy == 0:
        return piece
    rng = random.Random(copy * 1_000_003 + index)
    bases = bytearray(sequence)
    guarded = set()
    for left, right, strand in genes:
        stop = right - 3 if strand == "+" else left - 1
        guarded.update(range(stop, stop + 3))
    for position in rng.sample(range(len(bases)), len(bases) * 3 // 1000):
        if position not in guarded:
            bases[position] = b"ACGT"[(b"ACGT".find(bases[position]) + rng.randrange(1, 4)) % 4]
    sequence = bytes(bases)
    if (copy + index) % 2 == 1:
        length = len(sequence)
        sequence = sequence.translate(COMPLEMENT)[::-1]
        genes = [(length - r + 1, length - l + 1, "-" if s == "+" else "+") for l, r, s in genes]
    return (f"{name}_copy{copy}", sequence, genes)


def main():
    data, size_mb, fasta_path, gff_path = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4]
    sources = [
        ("ecoli", "ecoli_k12_mg1655.fna.gz", "ecoli_k12_mg1655.refseq.gff.gz"),
        ("mgen", "Mycoplasma_genitalium_g37.ASM2732v1.dna.toplevel.fa.gz",
         "Mycoplasma_genitalium_g37.ASM2732v1.46.gff3.gz"),
        ("pflu", "Pseudomonas_fluorescens.ASM73042v1.dna.toplevel.fa.gz",
         "Pseudomonas_fluorescens.ASM73042v1.46.gff3.gz"),
    ]
    genomes = [pieces_of(name, read_fasta(f"{data}/{fa}"), read_cds(f"{data}/{gff}")) for name, fa, gff in sources]
    order = []  # (copy, genome, piece) round the genomes, piece by piece
    longest = max(len(g) for g in genomes)
    for copy in range(1000):
        for index in range(longest):
            for g, pieces in enumerate(genomes):
                if index < len(pieces):
                    order.append((copy, g, index))
        if len(order) * PIECE > 2 * size_mb * 1e6 + 10 * PIECE:
            break
    total, target = 0, size_mb * 1e6
    with open(fasta_path, "w") as fasta, open(gff_path, "w") as gff:
        gff.write("##gff-version 3\n")
        for copy, g, index in order:
            if total >= target:
                break
            name, sequence, genes = variant(genomes[g][index], copy, index)
            total += len(sequence)
            fasta.write(f">{name}\n")
            text = sequence.decode()
            fasta.write("\n".join(text[i:i + 80] for i in range(0, len(text), 80)) + "\n")
            for n, (left, right, strand) in enumerate(genes):
                gff.write(f"{name}\tbench\tCDS\t{left}\t{right}\t.\t{strand}\t0\tID={name}_cds{n + 1}\n")
    print(f"{total} bases")


if __name__ == "__main__":
    main()
