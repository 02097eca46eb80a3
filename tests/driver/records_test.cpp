// Genomes of several records, GFF3 in and out, proteins and the command-line
// options, through the built executable.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>

#include "support/test_support.h"

namespace velmora {
namespace {

using testing::readFile;
using testing::runProgram;
using testing::ScratchDir;
using testing::writeFile;

// Runs the built program on genomes of one or several records and compares what it writes with
// what can be worked out from the inputs. Many of the fixtures come from cutting the small genome
// in two and moving its genes to the new coordinates. Where the same genes are fed in through two
// files or formats, the prediction tables must be identical, and a prefix keeps the two runs apart
// in one folder. Other tests check the counts in the printed report, the refusals and the handling
// of options.
const std::string gff3Settings =
    "INPUT=GFF3\nSTART=ATG\nSTART=GTG\nSTART=TTG\nSTOP=TAA\nSTOP=TAG\nSTOP=TGA\nUPSTREAM=30\nDOWNSTREAM=20\nMAXORDER=2\n";

struct Record {
    std::string id;
    std::string bases;
};

std::string fastaOf(const std::vector<Record>& records) {
    std::string text;
    for (const Record& record : records) {
        // The words after the id make the program cut the id at the first space; its tables must
        // name the record as partA, without them.
        text += ">" + record.id + " test record\n";
        // Lines hold 70 bases; the last may be shorter, and a record without bases gets only its
        // header.
        for (std::size_t i = 0; i < record.bases.size(); i += 70) text += record.bases.substr(i, 70) + "\n";
    }
    return text;
}

// The small fixture's genome cut into two records, with its Glimmer3 genes as
// GFF3 on them (genes across the cut left out).
struct SplitFixture {
    std::vector<Record> records;
    std::string gff3;
    std::string glimmer3;  // the same genes as a Glimmer3 file with one ">id" line per record
    // Genes kept after the cut, which is the number a run on this fixture must report.
    int genes = 0;
};

SplitFixture splitSmallGenome() {
    const std::string dir = testing::sourceDir() + "/tests/data/small/";
    std::istringstream fasta(readFile(dir + "genome.fna"));
    std::string line, bases;
    // The header is skipped once, so the fixture genome has to be a single record.
    std::getline(fasta, line);
    while (std::getline(fasta, line)) bases += line;
    // toupper needs a value in the range of unsigned char, and aminoAcid knows only capital
    // letters.
    for (char& c : bases) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A multiple of three, so taking it off a coordinate leaves the remainder modulo three, on
    // which the forward reading frame rests, unchanged.
    const std::size_t cut = 60000;
    SplitFixture fixture;
    fixture.records = {{"partA", bases.substr(0, cut)}, {"partB", bases.substr(cut)}};
    fixture.gff3 = "##gff-version 3\n";
    std::map<std::string, std::string> glimmerRows;
    std::istringstream predictions(readFile(dir + "glimmer3.predict"));
    std::getline(predictions, line);
    std::string id, frame;
    long from = 0, to = 0;
    double score = 0;
    while (predictions >> id >> from >> to >> frame >> score) {
        const bool forward = frame[0] == '+';
        // Glimmer3 lists a reverse gene with from larger than to, while GFF3 wants the smaller end
        // first.
        const long left = std::min(from, to), right = std::max(from, to);
        // A gene from 59900 to 60200 lies on both sides of the cut and is left out.
        if (left <= static_cast<long>(cut) && right > static_cast<long>(cut)) continue;
        const bool second = left > static_cast<long>(cut);
        // Coordinates count from 1, so base 60001 becomes base 1 of partB, and a gene at 60101 to
        // 60400 moves to 101 to 400.
        const long shift = second ? static_cast<long>(cut) : 0;
        const std::string record = second ? "partB" : "partA";
        fixture.gff3 += record + "\tGlimmer3\tCDS\t" + std::to_string(left - shift) + "\t" +
                        std::to_string(right - shift) + "\t.\t" + (forward ? "+" : "-") + "\t0\tID=" + id + "\n";
        // Unlike the GFF3 row, this one keeps from and to in their original order, as the format
        // has it for reverse genes.
        glimmerRows[record] += id + " " + std::to_string(from - shift) + " " + std::to_string(to - shift) + " " + frame +
                               " 1.0\n";
        ++fixture.genes;
    }
    // Indexing the map gives an empty string for a record without genes, so both headers are
    // written in any case.
    fixture.glimmer3 = ">partA\n" + glimmerRows["partA"] + ">partB\n" + glimmerRows["partB"];
    return fixture;
}

// Translates one codon by place value: each base is a digit from 0 to 3 in the order T, C, A, G,
// and the index is 16a + 4b + c. ATG is 2, 0, 3, so index 35, which holds M. Any other letter
// gives X. The codon must have three characters.
char aminoAcid(const std::string& codon) {
    static const std::string bases = "TCAG";
    static const char* code = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";
    const auto a = bases.find(codon[0]), b = bases.find(codon[1]), c = bases.find(codon[2]);
    if (a == std::string::npos || b == std::string::npos || c == std::string::npos) return 'X';
    return code[16 * a + 4 * b + c];
}

// The table's genes per record: record id to (left, right, strand) lines.
std::map<std::string, std::vector<std::array<long, 3>>> tableGenes(const std::string& table) {
    std::map<std::string, std::vector<std::array<long, 3>>> genes;
    std::istringstream in(table);
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind('>', 0) == 0) {
            current = line.substr(1);
            // Makes an entry even when no gene follows, so the size of the map counts the records.
            genes[current];
            continue;
        }
        std::istringstream fields(line);
        long left = 0, right = 0;
        std::string strand;
        fields >> left >> right >> strand;
        // The strand becomes 1 for + and -1 for anything else, so that a gene fits an array of
        // numbers.
        genes[current].push_back({left, right, strand == "+" ? 1 : -1});
    }
    return genes;
}

TEST(Records, ASplitGenomeRunsWithGff3InAndOut) {
    const SplitFixture fixture = splitSmallGenome();
    ScratchDir dir;
    writeFile(dir.file("split.fna"), fastaOf(fixture.records));
    writeFile(dir.file("genes.gff"), fixture.gff3);
    writeFile(dir.file("settings"), gff3Settings);
    // Options before and between the two file names must not change which is the genome and which
    // the annotation.
    const auto result = runProgram(testing::velmoraExecutable(),
                                   {"--gff3", "out.gff3", "split.fna", "--proteins", "out.faa", "genes.gff"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("    SEQUENCE RECORDS: 2\n"), std::string::npos);
    EXPECT_NE(result.output.find("  NUMBER OF GENE: " + std::to_string(fixture.genes) + "\n"), std::string::npos);
    EXPECT_NE(result.output.find("  CORRECTED GENES (GFF3): out.gff3\n  PROTEINS OF THE CORRECTED GENES: out.faa\n"),
              std::string::npos);

    // Both tables group their rows under the records, in FASTA order, and every gene lies inside its record.
    const std::string table = readFile(dir.file("split.fnatis_predictions.txt"));
    EXPECT_EQ(table.rfind(">partA\n", 0), 0u);
    const auto genes = tableGenes(table);
    ASSERT_EQ(genes.size(), 2u);
    std::size_t total = 0;
    for (const Record& record : fixture.records) {
        for (const auto& gene : genes.at(record.id)) {
            EXPECT_GE(gene[0], 1);
            EXPECT_LE(gene[1], static_cast<long>(record.bases.size()));
            // A start moves by whole codons, so the length has to stay divisible by three.
            EXPECT_EQ((gene[1] - gene[0] + 1) % 3, 0);
        }
        total += genes.at(record.id).size();
    }
    // Correction may move starts, but it must neither lose a gene nor add one.
    EXPECT_EQ(total, static_cast<std::size_t>(fixture.genes));
    EXPECT_EQ(readFile(dir.file("split.fnaall_candidates.txt")).rfind(">partA\n", 0), 0u);

    // Every protein is the translation of its CDS, and carries the GFF3 feature's ID.
    std::map<std::string, std::string> proteins;
    {
        std::istringstream in(readFile(dir.file("out.faa")));
        std::string line, id;
        while (std::getline(in, line)) {
            if (line[0] == '>') {
                // The id lies between the > and the first space: in a header >ab c the space is at
                // 3, so two characters are taken from index 1.
                id = line.substr(1, line.find(' ') - 1);
                // Makes an entry even if no sequence line follows, so the count of proteins at the
                // end includes it.
                proteins[id];
            } else {
                proteins[id] += line;
            }
        }
    }
    std::istringstream gff(readFile(dir.file("out.gff3")));
    std::string line;
    std::getline(gff, line);
    EXPECT_EQ(line, "##gff-version 3");
    std::size_t features = 0;
    while (std::getline(gff, line)) {
        if (line[0] == '#') continue;
        std::istringstream columns(line);
        std::string seqid, source, type, start, end, score, strand, phase, attributes;
        std::getline(columns, seqid, '\t');
        std::getline(columns, source, '\t');
        std::getline(columns, type, '\t');
        std::getline(columns, start, '\t');
        std::getline(columns, end, '\t');
        std::getline(columns, score, '\t');
        std::getline(columns, strand, '\t');
        std::getline(columns, phase, '\t');
        std::getline(columns, attributes, '\t');
        EXPECT_EQ(source, "Velmora");
        EXPECT_EQ(type, "CDS");
        EXPECT_EQ(phase, "0");
        const Record& record = seqid == "partA" ? fixture.records[0] : fixture.records[1];
        const long left = std::stol(start), right = std::stol(end);
        // GFF3 counts from 1 and includes both ends: 101 to 400 becomes 300 bases from index 100.
        std::string cds = record.bases.substr(static_cast<std::size_t>(left - 1), static_cast<std::size_t>(right - left + 1));
        if (strand == "-") cds = testing::reverseComplement(cds);
        // The first residue is M whatever the start codon, so genes starting with GTG or TTG must
        // be written with M too.
        std::string expected = "M";
        // Begins after the start codon and leaves out the last codon: with 300 bases c runs from 3
        // to 294, which gives 98 residues after the M.
        for (std::size_t c = 3; c + 3 < cds.size(); c += 3) expected += aminoAcid(cds.substr(c, 3));
        // The attributes must begin with ID=, which is three characters, and the id ends at the
        // first semicolon.
        const std::string id = attributes.substr(3, attributes.find(';') - 3);
        // An id without a protein yields an empty string here and so fails as a mismatch.
        EXPECT_EQ(proteins[id], expected) << id;
        EXPECT_NE(attributes.find(";start_codon=" + cds.substr(0, 3) + ";"), std::string::npos) << line;
        // The score column and the true_posterior attribute must be the same text, not just nearly
        // equal numbers.
        EXPECT_EQ(attributes.find(";true_posterior=" + score + ";") != std::string::npos, true) << line;
        ++features;
    }
    EXPECT_EQ(features, static_cast<std::size_t>(fixture.genes));
    // Together with the check in the loop, this rules out repeated ids and proteins without a
    // feature.
    EXPECT_EQ(proteins.size(), features);

    // The external validator comes last, so the checks above run even where gt is not installed.
    const std::string gt = testing::onPath("gt");
    VELMORA_REQUIRE(!gt.empty(), "no gt on PATH (genometools): the GFF3 output is not validated");
    const auto validation = runProgram(gt, {"gff3validator", dir.file("out.gff3")}, "");
    EXPECT_EQ(validation.status, 0) << validation.output << validation.errorOutput;
}

TEST(Records, Glimmer3FilesWithOneHeaderPerRecordGiveTheSameGenes) {
    const SplitFixture fixture = splitSmallGenome();
    ScratchDir dir;
    writeFile(dir.file("split.fna"), fastaOf(fixture.records));
    writeFile(dir.file("genes.gff"), fixture.gff3);
    // The genome has no record of the added name: its one gene must be counted in the report and
    // must not change the predictions.
    writeFile(dir.file("genes.predict"), fixture.glimmer3 + ">unknown\norf9 100 400 +1 2.0\n");
    writeFile(dir.file("settings"), gff3Settings);
    ASSERT_EQ(runProgram(testing::velmoraExecutable(), {"split.fna", "genes.gff", "--prefix", "gff_"}, dir.path()).status,
              0);
    // Replaces the first settings line only; everything from its newline on is kept.
    writeFile(dir.file("settings"), "INPUT=GLIMMER3" + gff3Settings.substr(gff3Settings.find('\n')));
    const auto result =
        runProgram(testing::velmoraExecutable(), {"split.fna", "genes.predict", "--prefix", "glimmer_"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("  ANNOTATED GENES ON RECORDS THE GENOME LACKS: 1\n"), std::string::npos);
    EXPECT_EQ(readFile(dir.file("gff_tis_predictions.txt")), readFile(dir.file("glimmer_tis_predictions.txt")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("gff_paramters.txt")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("glimmer_paramters.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("paramters.txt")));
}

// Changes nothing but the ids and compares with a run on the original ones, so equal tables show
// that an id repeated on another record joins no genes.
TEST(Records, ConcatenatedProdigalGff3WithIdsRepeatedPerRecordLosesNoGene) {
    // Prodigal run on each contig alone numbers its genes 1_1, 1_2, ... again.
    const SplitFixture fixture = splitSmallGenome();
    std::string concatenated, line, record;
    std::istringstream rows(fixture.gff3);
    int number = 0;
    while (std::getline(rows, line)) {
        if (line.starts_with("#")) {
            concatenated += line + "\n";
            continue;
        }
        const std::string seqid = line.substr(0, line.find('\t'));
        // The count restarts when the record changes, so 1_1 can occur on partA and again on
        // partB.
        if (seqid != record) number = 0;
        record = seqid;
        // ID= is the last attribute in the fixture's rows, so everything from there on can be
        // replaced.
        concatenated += line.substr(0, line.rfind("ID=")) + "ID=1_" + std::to_string(++number) + "\n";
    }
    ScratchDir dir;
    writeFile(dir.file("split.fna"), fastaOf(fixture.records));
    writeFile(dir.file("unique.gff"), fixture.gff3);
    writeFile(dir.file("concatenated.gff"), concatenated);
    writeFile(dir.file("settings"), gff3Settings);
    ASSERT_EQ(runProgram(testing::velmoraExecutable(), {"split.fna", "unique.gff", "--prefix", "u_"}, dir.path()).status,
              0);
    const auto result =
        runProgram(testing::velmoraExecutable(), {"split.fna", "concatenated.gff", "--prefix", "c_"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    // Two features with one id on different records must not be taken for the parts of a split
    // gene.
    EXPECT_NE(result.output.find(" 0 split, "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("  NUMBER OF GENE: " + std::to_string(fixture.genes) + "\n"), std::string::npos);
    EXPECT_EQ(readFile(dir.file("c_tis_predictions.txt")), readFile(dir.file("u_tis_predictions.txt")));
}

TEST(Records, AProteinTableCountsTheRowsItLeavesOutOnlyWhenThereAreAny) {
    // The small fixture's Glimmer3 genes as a protein table, clean and with odd rows.
    const std::string dir0 = testing::sourceDir() + "/tests/data/small/";
    std::istringstream predictions(readFile(dir0 + "glimmer3.predict"));
    std::string line, id, frame, rows;
    std::getline(predictions, line);
    long from = 0, to = 0;
    double score = 0;
    int genes = 0;
    while (predictions >> id >> from >> to >> frame >> score) {
        // A row begins with left..right and the strand, which is the first character of a Glimmer3
        // frame such as +1.
        rows += std::to_string(std::min(from, to)) + ".." + std::to_string(std::max(from, to)) + "\t" + frame.substr(0, 1) +
                "\t1\t" + std::to_string(++genes) + "\t-\n";
    }
    const std::string head = "Test genome - 1..100\n";
    const std::string columns = "Location\tStrand\tLength\tPID\tGene\n";
    // In the second table the join row and the lone 99 lack two readable ends, but the header
    // announces both, so none is absent. The third announces three more than there are rows.
    const struct {
        const char* name;
        std::string table;
        std::string line;  // expected; empty: no such line at all
    } cases[] = {
        {"clean", head + std::to_string(genes) + " proteins\n" + columns + rows, ""},
        {"odd rows", head + std::to_string(genes + 2) + " proteins\n" + columns + rows + "join(1..5,7..9)\t+\n99\n",
         "  ANNOTATION ROWS: " + std::to_string(genes + 2) + " read; left out: 2 without two readable ends, 0 partial, "
         "0 announced but absent\n"},
        {"fewer rows than announced", head + std::to_string(genes + 3) + " proteins\n" + columns + rows,
         "  ANNOTATION ROWS: " + std::to_string(genes) + " read; left out: 0 without two readable ends, 0 partial, "
         "3 announced but absent\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::filesystem::copy_file(dir0 + "genome.fna", dir.file("genome.fna"));
        writeFile(dir.file("genes.ptt"), c.table);
        writeFile(dir.file("settings"), "INPUT=REFSEQ" + gff3Settings.substr(gff3Settings.find('\n')));
        const auto result = runProgram(testing::velmoraExecutable(), {"genome.fna", "genes.ptt"}, dir.path());
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_NE(result.output.find("  NUMBER OF GENE: " + std::to_string(genes) + "\n"), std::string::npos);
        if (c.line.empty())
            EXPECT_EQ(result.output.find("ANNOTATION ROWS"), std::string::npos) << result.output;
        else
            EXPECT_NE(result.output.find(c.line), std::string::npos) << result.output;
    }
}

TEST(Records, BadRecordsAndFeaturesAreCountedOrRefused) {
    ScratchDir dir;
    std::string a = testing::randomBases(5000, 1);
    const std::string b = testing::randomBases(3000, 2);
    // Index 397 is base 398, so this sets the last three bases of the gene 101 to 400.
    a.replace(397, 3, "TAA");  // the kept gene ends on a stop codon
    writeFile(dir.file("settings"), gff3Settings);
    writeFile(dir.file("g.fna"), fastaOf({{"a", a}, {"b", b}}));
    writeFile(dir.file("dup.fna"), fastaOf({{"a", a}, {"a", b}}));
    writeFile(dir.file("empty.fna"), ">a\n>b\n\n");
    writeFile(dir.file("features.gff"),
              "##gff-version 3\n"
              "a\tx\tCDS\t101\t400\t.\t+\t0\tID=ok\n"      // no start codon need: the run decides
              "c\tx\tCDS\t101\t400\t.\t+\t0\tID=nowhere\n" // no such record
              "b\tx\tCDS\t2801\t3100\t.\t+\t0\tID=beyond\n" // past b's end (3000)
              "b\tx\tCDS\t400\t101\t.\t+\t0\tID=reversed\n"
              "b\tx\tCDS\t101\t400\t.\t*\t0\tID=strandless\n");
    writeFile(dir.file("notgff.gff"), "a x CDS 101 400 . + 0 ID=spaces\n");
    writeFile(dir.file("med.txt"), "101 400 +\n");
    // Of the five features, reversed and strandless fail at once, which leaves the 3 kept; nowhere
    // and beyond drop out after that, which leaves one gene. The negative status in that row means
    // that the exit status is not checked, only the lines.
    const struct {
        std::string genome, annotation;
        std::vector<std::string> lines;
        int status;
    } cases[] = {
        {"g.fna", "features.gff",
         {"  GFF3 CDS FEATURES: 5 read, 3 kept; left out: 0 partial, 0 pseudo, 0 split, 0 not whole codons, 1 bad "
          "coordinates, 1 bad strand, 1 beyond their record",
          "  ANNOTATED GENES ON RECORDS THE GENOME LACKS: 1", "  NUMBER OF GENE: 1"},
         -2},
        {"dup.fna", "features.gff", {"Genome file dup.fna holds the record id a twice"}, 1},
        {"empty.fna", "features.gff", {"Genome file empty.fna holds no sequence"}, 1},
        {"g.fna", "notgff.gff", {"File notgff.gff is not GFF3"}, 1},
    };
    for (const auto& c : cases) {
        const auto result = runProgram(testing::velmoraExecutable(), {c.genome, c.annotation}, dir.path());
        if (c.status >= 0) {
            EXPECT_EQ(result.status, c.status) << result.output;
        }
        for (const std::string& line : c.lines) EXPECT_NE(result.output.find(line), std::string::npos) << result.output;
    }
}

// Wrong usage ends with 255, unlike the status 1 of a refused input, and the reason stands
// directly above the usage line. Help and version need no file names.
TEST(Options, HelpVersionAndWrongUsage) {
    ScratchDir dir;
    const auto help = runProgram(testing::velmoraExecutable(), {"--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("usage: velmora [options] GENOME ANNOTATION\n", 0), 0u);
    const auto version = runProgram(testing::velmoraExecutable(), {"--version"}, dir.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "velmora 1.0.0\n");
    const std::string usage = "usage: Velmora.exe FASTA_genome_sequence initial_annotations \n";
    const auto unknown = runProgram(testing::velmoraExecutable(), {"--fast", "g.fa", "a.txt"}, dir.path());
    EXPECT_EQ(unknown.status, 255);
    EXPECT_NE(unknown.output.find("unknown option --fast\n" + usage), std::string::npos);
    const auto three = runProgram(testing::velmoraExecutable(), {"--gff3", "x.gff", "g.fa", "a.txt", "b"}, dir.path());
    EXPECT_EQ(three.status, 255);
    // None of the four runs may leave a file, not even x.gff, which was named as an output.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Options, OutputPathsFromOptionsAreCheckedLikeTheOthers) {
    ScratchDir dir;
    std::filesystem::copy_file(testing::sourceDir() + "/tests/data/small/genome.fna", dir.file("small.fna"));
    std::filesystem::copy_file(testing::sourceDir() + "/tests/data/small/glimmer3.predict", dir.file("genes.predict"));
    std::filesystem::copy_file(testing::sourceDir() + "/tests/data/small/settings", dir.file("my.settings"));
    const std::string genomeBefore = readFile(dir.file("small.fna"));
    // The first two cases point an output at an input, the third points two outputs at one file,
    // and the last two name a folder and a settings file that do not exist. They share one folder,
    // so an input harmed by one case would upset the later ones.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--settings", "my.settings", "--gff3", "small.fna", "small.fna", "genes.predict"},
         "Output file small.fna would overwrite the input file small.fna; nothing was written"},
        {{"--settings", "my.settings", "--proteins", "my.settings", "small.fna", "genes.predict"},
         "Output file my.settings would overwrite the input file my.settings; nothing was written"},
        {{"--settings", "my.settings", "--gff3", "x", "--proteins", "x", "small.fna", "genes.predict"},
         "Output file x is named for two outputs; nothing was written"},
        {{"--settings", "my.settings", "--prefix", "no/such/", "small.fna", "genes.predict"},
         "Output file no/such/tis_predictions.txt cannot be written: No such file or directory"},
        {{"--settings", "none", "small.fna", "genes.predict"}, "Settings file none is missing in this folder."},
    };
    for (const auto& c : cases) {
        const auto result = runProgram(testing::velmoraExecutable(), c.arguments, dir.path());
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_NE(result.output.find(c.message + "\n"), std::string::npos) << result.output;
    }
    // The first case named the genome as an output, so its content is compared with the copy taken
    // before.
    EXPECT_EQ(readFile(dir.file("small.fna")), genomeBefore);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x")));

    // With --prefix the parameter file takes the prefix; the run succeeds in a folder of its own.
    std::filesystem::create_directory(dir.file("out"));
    // The prefix goes in front of the names as it stands, folder included, so out/run_ places the
    // files in out.
    const auto result = runProgram(testing::velmoraExecutable(),
                                   {"--settings", "my.settings", "--prefix", "out/run_", "small.fna", "genes.predict"},
                                   dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    for (const char* name : {"out/run_tis_predictions.txt", "out/run_all_candidates.txt", "out/run_paramters.txt"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
    // The expected table is stored under the default prefix; the name may differ, the content may
    // not.
    EXPECT_EQ(readFile(dir.file("out/run_tis_predictions.txt")),
              readFile(testing::sourceDir() + "/tests/data/small/expected/small.fnatis_predictions.txt"));
}

TEST(Records, AGff3FileWithItsGenomeServesAsBoth) {
    const SplitFixture fixture = splitSmallGenome();
    ScratchDir dir;
    // One file holds the features and, after the ##FASTA line, the genome; it is then given for
    // both arguments.
    writeFile(dir.file("both.gff"), fixture.gff3 + "##FASTA\n" + fastaOf(fixture.records));
    writeFile(dir.file("split.fna"), fastaOf(fixture.records));
    writeFile(dir.file("genes.gff"), fixture.gff3);
    writeFile(dir.file("settings"), gff3Settings);
    ASSERT_EQ(runProgram(testing::velmoraExecutable(), {"both.gff", "both.gff", "--prefix", "a_"}, dir.path()).status, 0);
    ASSERT_EQ(runProgram(testing::velmoraExecutable(), {"split.fna", "genes.gff", "--prefix", "b_"}, dir.path()).status, 0);
    EXPECT_EQ(readFile(dir.file("a_tis_predictions.txt")), readFile(dir.file("b_tis_predictions.txt")));
    writeFile(dir.file("nofasta.gff"), fixture.gff3);
    // Here the genome argument is a GFF3 file with features only, which must be refused with its
    // own message.
    const auto result = runProgram(testing::velmoraExecutable(), {"nofasta.gff", "genes.gff"}, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("Genome file nofasta.gff is a GFF3 file without a genome after a ##FASTA line"),
              std::string::npos);
}

}  // namespace
}  // namespace velmora
