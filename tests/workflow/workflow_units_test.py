#!/usr/bin/env python3
"""The workflow's planning and gathering code without Snakemake: how a sample
sheet or a genome folder is read, and how summary.tsv is put together from
status files and summary.json files, including the broken cases."""

import gzip
import json
import os
import random
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "workflow", "scripts"))
import gather_summary  # noqa: E402
import samples  # noqa: E402


class Folder(unittest.TestCase):
    def setUp(self):
        self._temporary = tempfile.TemporaryDirectory()
        self.root = self._temporary.name

    def tearDown(self):
        self._temporary.cleanup()

    def write(self, relative, text="", mode="w"):
        path = os.path.join(self.root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, mode) as handle:
            handle.write(text)
        return path


class SampleSheet(Folder):
    def sheet(self, text):
        return samples.read_sheet(self.write("samples.tsv", text))[0]

    def test_cells_and_columns(self):
        rows = self.sheet(
            "# comment\n"
            "name\tgenome\tannotation\ttranslation_table\tformat\r\n"
            "a\tg/a.fna\tg/a.gff\t4\tglimmer3\r\n"
            "\n"
            "\tg/b.fasta.gz\n"          # missing cells: absent; empty name: from the file
            "c\tg/c.gff3.gz\t\t\t\n"    # a GFF3 genome alone is its own annotation
            "d\tg/d.fsa\t\t25\t\n")
        got = [(r["name"], r["genome"], r["annotation"], r["translation_table"], r["format"], r["prodigal"])
               for r in rows]
        self.assertEqual(got, [
            ("a", "g/a.fna", "g/a.gff", "4", "GLIMMER3", False),
            ("b", "g/b.fasta.gz", None, None, None, True),
            ("c", "g/c.gff3.gz", None, None, None, False),
            ("d", "g/d.fsa", None, "25", None, True),
        ])

    def test_name_and_genome_columns_only_where_needed(self):
        rows = self.sheet("genome\nx/NC_1.fa.gz\n")
        self.assertEqual((rows[0]["name"], rows[0]["prodigal"]), ("NC_1", True))

    def test_mistakes_name_the_line(self):
        cases = [
            ("name\tannotation\nx\ty\n", "samples.tsv:1: the header has no 'genome' column"),
            ("name\tgenome\tname\nx\ty\tz\n", "samples.tsv:1: column 'name' appears twice"),
            ("name\tgenome\nx\n", "samples.tsv:2: no genome given"),
            ("name\tgenome\nx\ta.fna\ty\n", "samples.tsv:2: 3 cells but the header has 2 columns"),
            ("name\tgenome\nx\ta.fna\nx\tb.fna\n", "samples.tsv:3: genome name 'x' already used on line 2"),
            ("name\tgenome\ttranslation_table\nx\ta.fna\t5\n", "samples.tsv:2: translation_table '5' is not one of"),
            ("name\tgenome\tformat\nx\ta.fna\tGTF\n", "samples.tsv:2: format 'GTF' is not one of"),
            ("name\tgenome\tformat\nx\ta.fna\tGLIMMER3\n", "samples.tsv:2: format 'GLIMMER3' given but no annotation"),
            ("name\tgenome\nlogs\ta.fna\n", "samples.tsv:2: genome name 'logs' is reserved"),
            ("name\tgenome\na/b\ta.fna\n", "samples.tsv:2: genome name 'a/b' must not"),
            ("name\tgenome\n.x\ta.fna\n", "samples.tsv:2: genome name '.x' must not"),
            ("name\tgenome\na b\ta.fna\n", "samples.tsv:2: genome name 'a b' must not"),
            ("name\tgenome\n", "samples.tsv: the sample sheet names no genome"),
            ("# only a comment\n", "samples.tsv: the sample sheet has no header line"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                with self.assertRaises(samples.SampleError) as caught:
                    self.sheet(text)
                self.assertIn(message, str(caught.exception))

    def test_unreadable_sheet(self):
        with self.assertRaises(samples.SampleError) as caught:
            samples.read_sheet(os.path.join(self.root, "absent.tsv"))
        self.assertIn("absent.tsv: cannot read the sample sheet", str(caught.exception))

    def test_config(self):
        sheet = self.write("s.tsv", "name\tgenome\ttranslation_table\nx\ta.fna\t\ny\tb.fna\t11\n")
        found, warnings = samples.load({"samples": sheet, "translation_table": 4})
        self.assertEqual([s["translation_table"] for s in found], ["4", "11"])
        self.assertEqual(warnings, [])
        found, warnings = samples.load({"samples": self.write("t.tsv", "genome\tnote\na.fna\tgood\n")})
        self.assertEqual(len(warnings), 1)
        self.assertIn("column 'note' is not used", warnings[0])
        for config, message in [({}, "set 'samples'"),
                                ({"samples": sheet, "genomes": self.root}, "not both"),
                                ({"samples": sheet, "translation_table": 12}, "translation_table '12'")]:
            with self.subTest(config=config):
                with self.assertRaises(samples.SampleError) as caught:
                    samples.load(config)
                self.assertIn(message, str(caught.exception))


class GenomeFolder(Folder):
    def test_fasta_genomes_with_their_annotations(self):
        for name in ("a.fna.gz", "b.fa", "b.gff3", "c.gff3.gz", "notes.txt", "d.fasta"):
            self.write(f"g/{name}", ">x\nACGT\n")
        os.mkdir(os.path.join(self.root, "g", "sub.fna"))  # a folder is no genome
        found = samples.scan_folder(os.path.join(self.root, "g"))
        got = [(s["name"], os.path.basename(s["genome"]), s["annotation"] and os.path.basename(s["annotation"]),
                s["prodigal"]) for s in found]
        self.assertEqual(got, [("a", "a.fna.gz", None, True), ("b", "b.fa", "b.gff3", False),
                               ("c", "c.gff3.gz", None, False), ("d", "d.fasta", None, True)])

    def test_two_files_of_one_name(self):
        self.write("g/x.fna", ">x\n")
        self.write("g/x.fa.gz", ">x\n")
        with self.assertRaises(samples.SampleError) as caught:
            samples.scan_folder(os.path.join(self.root, "g"))
        self.assertIn("both give the genome name 'x'", str(caught.exception))

    def test_no_genome(self):
        self.write("g/readme.txt", "")
        for folder in ("g", "absent"):
            with self.subTest(folder=folder):
                with self.assertRaises(samples.SampleError):
                    samples.scan_folder(os.path.join(self.root, folder))


class GenomeSize(Folder):
    def test_size_without_reading(self):
        genome = ">x\n" + "ACGTTGCA" * 250000 + "\n"
        plain = self.write("plain.fna", genome)
        packed = os.path.join(self.root, "packed.fna.gz")
        bases = random.Random(7)
        with gzip.open(packed, "wt") as handle:
            handle.write("".join(f">r{i:03}\n{''.join(bases.choices('ACGT', k=3000))}\n" for i in range(300)))
        with open(packed, "rb") as handle:
            truncated = self.write("truncated.fna.gz", handle.read()[:5000], "wb")
        self.assertAlmostEqual(samples.genome_megabases(plain), len(genome) / 1e6)
        self.assertAlmostEqual(samples.genome_megabases(packed), 300 * (3000 + 7) / 1e6, places=3)
        # A truncated file's last bytes are no size: four times the file.
        self.assertAlmostEqual(samples.genome_megabases(truncated), 4 * 5000 / 1e6)
        self.assertEqual(samples.genome_megabases(os.path.join(self.root, "absent")), 1.0)

    def test_fingerprint_sees_a_replaced_older_file(self):
        path = self.write("a.fna", ">x\nACGT\n")
        first = samples.fingerprint([path])
        self.write("a.fna", ">x\nTTTT\n")
        os.utime(path, ns=(10**18, 10**18))
        self.assertNotEqual(samples.fingerprint([path]), first)
        self.assertEqual(samples.fingerprint([path + ".absent"]), "missing")


class SummaryTable(Folder):
    SUMMARY = {"genes": 10, "scored": 9, "kept": 5, "moved_upstream": 2, "moved_downstream": 2, "passed": 1,
               "mean_true_posterior": 0.8765432, "run_time_seconds": 0.25}

    def genome(self, name, status=None, summary=None):
        if status is not None:
            self.write(f"out/{name}/{name}.status", status)
        if summary is not None:
            self.write(f"out/{name}/{name}.summary.json",
                       summary if isinstance(summary, str) else json.dumps(summary))

    def table(self, names):
        path = os.path.join(self.root, "out", "summary.tsv")
        gather_summary.write_table(os.path.join(self.root, "out"), names, path)
        with open(path) as handle:
            lines = handle.read().splitlines()
        self.assertEqual(lines[0].split("\t"), list(gather_summary.COLUMNS))
        return {fields[0]: fields for fields in (line.split("\t") for line in lines[1:])}, [line.split("\t")[0] for line in lines[1:]]

    def test_every_genome_has_its_row(self):
        self.genome("ok", "ok\t\t1.5\n", self.SUMMARY)
        self.genome("no_time", "ok\t\t1.5\n", {k: v for k, v in self.SUMMARY.items() if k != "run_time_seconds"})
        self.genome("failed", "failed\tvelmora: x.fna: line 3: \tnot a base\t0.1\n")
        self.genome("no_summary", "ok\t\t1\n")
        self.genome("bad_json", "ok\t\t1\n", "{")
        self.genome("float_count", "ok\t\t1\n", dict(self.SUMMARY, genes=10.0))
        self.genome("bool_count", "ok\t\t1\n", dict(self.SUMMARY, kept=True))
        self.genome("no_mean", "ok\t\t1\n", dict(self.SUMMARY, mean_true_posterior=None))
        self.genome("odd_status", "maybe\n")
        names = ["ok", "no_time", "failed", "no_summary", "bad_json", "float_count", "bool_count",
                 "no_mean", "odd_status", "never_run"]
        rows, order = self.table(names)
        self.assertEqual(order, names)
        self.assertEqual(rows["ok"], ["ok", "10", "9", "5", "2", "2", "1", "0.876543", "0.250", "ok", ""])
        self.assertEqual(rows["no_time"][8], "1.500")  # the job's own time when the summary has none
        self.assertEqual(rows["failed"][1:], [""] * 8 + ["failed", "velmora: x.fna: line 3: not a base"])
        for name, reason in [("no_summary", "no_summary.summary.json"), ("bad_json", "not valid JSON"),
                             ("float_count", "no integer 'genes'"), ("bool_count", "no integer 'kept'"),
                             ("no_mean", "no number 'mean_true_posterior'"), ("odd_status", "unreadable status"),
                             ("never_run", "no status")]:
            with self.subTest(name=name):
                self.assertEqual(rows[name][1:9], [""] * 8)
                self.assertEqual(rows[name][9], "failed")
                self.assertIn(reason, rows[name][10])
        self.assertEqual(gather_summary.failed_names(os.path.join(self.root, "out", "summary.tsv")), names[2:])
        self.assertEqual(gather_summary.failed_names(os.path.join(self.root, "absent.tsv")), [])


if __name__ == "__main__":
    unittest.main(verbosity=1)
