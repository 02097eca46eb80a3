// velmora-compare, run as a program on small hand-made annotation pairs.
#include <cstdio>
#include <map>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velmora {
namespace {

using testing::CommandResult;
using testing::ScratchDir;
using testing::writeFile;
using testing::writeGzipFile;

// The start is at left on the forward strand and at right on the reverse strand, with the stop at
// the other end. Genes written with three values keep the default posterior of 0.9.
struct Gene {
    int left;      // 1-based, left < right
    int right;
    bool forward;
    double truePosterior = 0.9;  // written to Velmora tables only
};

// Figures of the pair below: 7 genes each; 5 share a stop (R6/P6 share the
// position but not the strand); 1 same start, 2 upstream, 2 downstream.
const std::vector<Gene> referenceGenes = {
    {101, 400, true},   {1001, 1300, true}, {2001, 2300, false}, {3001, 3600, false},
    {5001, 5300, true}, {6001, 6300, true}, {8001, 8300, true},
};
// Starts differ by whole codons: 995 against 1001 is 6 bases, or 2 codons. The distinct posteriors
// let the listing tests tell which row a value came from. The reference gene 5001..5300 has no
// counterpart here.
const std::vector<Gene> predictedGenes = {
    {101, 400, true, 0.91},    // same start
    {995, 1300, true, 0.8},    // 2 codons upstream
    {2001, 2306, false, 0.7},  // 2 codons upstream
    {3001, 3591, false, 0.6},  // 3 codons downstream
    {6300, 6599, false, 0.5},  // stop position of the reference's 6001..6300, other strand
    {7001, 7300, true, 0.4},   // not in the reference
    {8010, 8300, true, 0.3},   // 3 codons downstream
};

// The record name becomes the first column of each row. The heading line with its newline is 16
// characters long, and a test that joins two such texts relies on that length to cut the second
// heading.
std::string gff3Text(const std::vector<Gene>& genes, const std::string& record) {
    std::string text = "##gff-version 3\n";
    for (std::size_t i = 0; i < genes.size(); ++i)
        text += record + "\ttest\tCDS\t" + std::to_string(genes[i].left) + "\t" + std::to_string(genes[i].right) +
                "\t.\t" + (genes[i].forward ? "+" : "-") + "\t0\tID=cds" + std::to_string(i) + "\n";
    return text;
}

// The length column leaves out the stop codon: 101..400 gives (400 - 101 - 2) / 3 = 99. The gene's
// posterior is the middle one of the last three columns and the remainder is halved around it, so
// 0.8 is written as 0.1, 0.8 and 0.1, which add up to 1.
std::string tableLine(const Gene& gene) {
    char line[128];
    std::snprintf(line, sizeof line, "%10d%10d %c%15d%15g%15g%15g\n", gene.left, gene.right, gene.forward ? '+' : '-',
                  (gene.right - gene.left - 2) / 3, (1 - gene.truePosterior) / 2, gene.truePosterior,
                  (1 - gene.truePosterior) / 2);
    return line;
}

// The header goes in as given, so a record line such as ">chr1\n" must bring its own newline.
// Without a header the table names no record.
std::string velmoraTable(const std::vector<Gene>& genes, const std::string& header = "") {
    std::string text = header;
    for (const Gene& gene : genes) text += tableLine(gene);
    return text;
}

// Each gene preceded by a weaker candidate 3 codons further upstream.
std::string candidateTable(const std::vector<Gene>& genes) {
    std::string text;
    for (const Gene& gene : genes) {
        // Only the start moves: the conditional picks left or right as the target of +=. Gene
        // 101..400 with posterior 0.91 gets a decoy 92..400 with 0.091. As the decoy is written
        // first, a reader that took the first row of each stop would report wrong starts.
        Gene decoy = gene;
        (gene.forward ? decoy.left : decoy.right) += gene.forward ? -9 : 9;
        decoy.truePosterior = gene.truePosterior / 10;
        text += tableLine(decoy) + tableLine(gene);
    }
    return text;
}

// Rows are numbered from 1. Unlike the Velmora table, the length is in bases and includes the stop
// codon, so 101..400 gives 300.
std::string geneMarkSText(const std::vector<Gene>& genes) {
    std::string text = "Predicted genes\n   Gene    Strand    LeftEnd    RightEnd       Gene     Class\n"
                       "    #                                         Length\n";
    for (std::size_t i = 0; i < genes.size(); ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%5zu        %c %10d  %10d  %10d       1\n", i + 1,
                      genes[i].forward ? '+' : '-', genes[i].left, genes[i].right, genes[i].right - genes[i].left + 1);
        text += line;
    }
    return text;
}

// Coordinates run in reading direction, start first, so the reverse gene 2001..2306 is written as
// 2306 2001. The frame is a fixed +1 or -2, not worked out from the position; its sign gives the
// strand.
std::string glimmer3Text(const std::vector<Gene>& genes) {
    std::string text = ">chr1 test genome\n";
    for (std::size_t i = 0; i < genes.size(); ++i) {
        char line[128];
        const Gene& g = genes[i];
        std::snprintf(line, sizeof line, "orf%05zu %8d %8d  %s     5.42\n", i + 1, g.forward ? g.left : g.right,
                      g.forward ? g.right : g.left, g.forward ? "+1" : "-2");
        text += line;
    }
    return text;
}

// Length is in amino acids without the stop: 101..400 gives 300 / 3 - 1 = 99. Six dashes fill the
// columns from PID to Product. The same text serves the GENBANK and the REFSEQ case.
std::string proteinTableText(const std::vector<Gene>& genes) {
    std::string text = "test genome - 1..9000\n" + std::to_string(genes.size()) +
                       " proteins\nLocation\tStrand\tLength\tPID\tGene\tSynonym\tCode\tCOG\tProduct\n";
    for (const Gene& g : genes)
        text += std::to_string(g.left) + ".." + std::to_string(g.right) + "\t" + (g.forward ? "+" : "-") + "\t" +
                std::to_string((g.right - g.left + 1) / 3 - 1) + "\t-\t-\t-\t-\t-\t-\n";
    return text;
}

// These rows have neither a heading nor a record name, so the tests must name the format by
// option, and a listing can take the record only from the other side.
std::string medText(const std::vector<Gene>& genes) {
    std::string text;
    for (const Gene& g : genes)
        text += std::to_string(g.left) + " " + std::to_string(g.right) + (g.forward ? " +\n" : " -\n");
    return text;
}

CommandResult runCompare(const std::vector<std::string>& arguments, const ScratchDir& dir) {
    return testing::runProgram(testing::compareExecutable(), arguments, dir.path().string());
}

// The "label: value" lines, labels without their indent.
std::map<std::string, std::string> figures(const std::string& output) {
    std::map<std::string, std::string> found;
    std::size_t begin = 0;
    while (begin < output.size()) {
        std::size_t end = output.find('\n', begin);
        // A last line without a newline ends where the text ends; begin then passes the size and
        // the loop stops.
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(begin, end - begin);
        begin = end + 1;
        const std::size_t colon = line.find(": ");
        // Lines without a colon and space, such as the tab-separated rows of --list, hold no
        // figure and are skipped.
        if (colon == std::string::npos) continue;
        // The colon itself is not a space, so the search ends at or before it and the label's
        // length cannot wrap. "  same start (%): 20.00" gives the key "same start (%)" and the
        // value "20.00". A label met twice keeps the later value.
        const std::size_t indent = line.find_first_not_of(' ');
        found[line.substr(indent, colon - indent)] = line.substr(colon + 2);
    }
    return found;
}

// share is text because the percentage is compared as printed, with its two decimals.
struct Figures {
    int reference, prediction, matching, same;
    const char* share;
    int upstream, downstream;
};

void expectFigures(const CommandResult& result, const Figures& expected) {
    // ASSERT_EQ returns from this helper only, so the calling test goes on. Below, [] yields an
    // empty string for a missing label, which makes the check fail with a message instead of
    // throwing.
    ASSERT_EQ(result.status, 0) << result.output << result.errorOutput;
    std::map<std::string, std::string> found = figures(result.output);
    EXPECT_EQ(found["genes in reference"], std::to_string(expected.reference)) << result.output;
    EXPECT_EQ(found["genes in prediction"], std::to_string(expected.prediction));
    EXPECT_EQ(found["genes with matching stop"], std::to_string(expected.matching));
    EXPECT_EQ(found["of these with the same start"], std::to_string(expected.same));
    EXPECT_EQ(found["same start (%)"], expected.share);
    EXPECT_EQ(found["predicted start upstream of reference"], std::to_string(expected.upstream));
    EXPECT_EQ(found["predicted start downstream of reference"], std::to_string(expected.downstream));
}

// The starts add up to the matches, 1 + 2 + 2 = 5, and 1 of 5 gives 20.00. Tests that only change
// the format of either side reuse these figures, since the format must not affect the result.
const Figures pairFigures = {7, 7, 5, 1, "20.00", 2, 2};

TEST(Compare, CountsStartsOfEveryPredictionFormat) {
    const struct {
        const char* name;
        std::string text;
        const char* format;  // empty: detected
        bool gzip;
    } cases[] = {
        {"GFF3", gff3Text(predictedGenes, "chr1"), "", false},
        {"GFF3 gzip", gff3Text(predictedGenes, "chr1"), "", true},
        {"GFF3 named", gff3Text(predictedGenes, "chr1"), "GFF3", false},
        {"prediction table", velmoraTable(predictedGenes), "", false},
        {"prediction table gzip", velmoraTable(predictedGenes), "", true},
        {"prediction table with a record line", velmoraTable(predictedGenes, ">chr1\n"), "", false},
        {"candidate table", candidateTable(predictedGenes), "", false},
        {"candidate table named", candidateTable(predictedGenes), "VELMORA", false},
        {"GLIMMER3", glimmer3Text(predictedGenes), "", false},
        {"GLIMMER3 gzip", glimmer3Text(predictedGenes), "", true},
        {"GENEMARKS", geneMarkSText(predictedGenes), "GENEMARKS", false},
        {"GENBANK", proteinTableText(predictedGenes), "GENBANK", false},
        {"REFSEQ gzip", proteinTableText(predictedGenes), "REFSEQ", true},
        {"MED", medText(predictedGenes), "MED", false},
    };
    ScratchDir dir;
    writeFile(dir.file("reference.gff"), gff3Text(referenceGenes, "chr1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Plain files share one name and packed files another, so the name tells nothing of the
        // format and the cases with an empty format rest on the content. A later case overwrites
        // the earlier file of the same name.
        const std::string path = dir.file(c.gzip ? "prediction.gz" : "prediction.txt");
        if (c.gzip)
            writeGzipFile(path, c.text);
        else
            writeFile(path, c.text);
        std::vector<std::string> arguments;
        if (*c.format) arguments = {"--prediction-format", c.format};
        arguments.push_back(dir.file("reference.gff"));
        arguments.push_back(path);
        expectFigures(runCompare(arguments, dir), pairFigures);
    }
}

// MED has to be named by option, while GLIMMER3 is detected. The GLIMMER3 text has a record line
// and the table has none, and the genes must still pair.
TEST(Compare, ReadsTheReferenceInOtherFormatsToo) {
    ScratchDir dir;
    writeFile(dir.file("reference.med"), medText(referenceGenes));
    writeFile(dir.file("reference.g3"), glimmer3Text(referenceGenes));
    writeFile(dir.file("prediction.txt"), velmoraTable(predictedGenes));
    expectFigures(runCompare({"--reference-format", "MED", dir.file("reference.med"), dir.file("prediction.txt")}, dir),
                  pairFigures);
    expectFigures(runCompare({dir.file("reference.g3"), dir.file("prediction.txt")}, dir), pairFigures);
}

TEST(Compare, PairsGenesOnlyWithinOneRecordWhenBothSidesNameIt) {
    ScratchDir dir;
    writeFile(dir.file("reference.gff"), gff3Text(referenceGenes, "chr1"));
    const struct {
        const char* name;
        // The id ends at the first space, so ">chr1.2 first" names chr1.2. In the GFF3 of two
        // records, substr(16) removes the second heading line. The genes on chr2 still count as
        // predicted, 7 + 7 = 14, while the matches stay at 5.
        std::string prediction;
        Figures expected;
    } cases[] = {
        // Record ids agree but for a version suffix.
        {"GFF3 of a versioned id", gff3Text(predictedGenes, "chr1.3"), pairFigures},
        {"table of a versioned id", velmoraTable(predictedGenes, ">chr1.2 first\n"), pairFigures},
        // A record the reference lacks pairs with nothing, beside one it has.
        {"GFF3 of two records", gff3Text(predictedGenes, "chr2") + gff3Text(predictedGenes, "chr1").substr(16),
         {7, 14, 5, 1, "20.00", 2, 2}},
        // The same genes on two records: only the chr1 copy pairs.
        {"two-record table", velmoraTable(predictedGenes, ">chr2 second\n") + velmoraTable(predictedGenes, ">chr1\n"),
         {7, 14, 5, 1, "20.00", 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("prediction.txt"), c.prediction);
        expectFigures(runCompare({dir.file("reference.gff"), dir.file("prediction.txt")}, dir), c.expected);
    }
}

TEST(Compare, EndsWithAMessageWhenNoRecordOfTheReferenceIsInThePrediction) {
    ScratchDir dir;
    const struct {
        const char* name;
        std::string reference, prediction;
        // The first case checks the lists of both sides with the prediction's path between them;
        // the others look only for the reference's record in brackets.
        std::string records;  // the lists the message gives
    } cases[] = {
        {"GFF3 of another record", gff3Text(referenceGenes, "chr1"), gff3Text(predictedGenes, "chr2"),
         "(chr1) is named in prediction " + dir.file("prediction.txt") + " (chr2)"},
        {"table of another record", gff3Text(referenceGenes, "chr1"), velmoraTable(predictedGenes, ">chr2\n"),
         "(chr1)"},
        // Only a trailing number after a dot is a version.
        {"other name after the dot", gff3Text(referenceGenes, "NC_1.a"), gff3Text(predictedGenes, "NC_1"),
         "(NC_1.a)"},
        {"version in the middle", gff3Text(referenceGenes, "NC_1.3x"), gff3Text(predictedGenes, "NC_1.3"), "(NC_1.3x)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("reference.gff"), c.reference);
        writeFile(dir.file("prediction.txt"), c.prediction);
        const CommandResult result = runCompare({dir.file("reference.gff"), dir.file("prediction.txt")}, dir);
        EXPECT_EQ(result.status, 1);
        // With position 0, rfind can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(result.output.rfind("No sequence record of reference " + dir.file("reference.gff"), 0), 0u)
            << result.output;
        EXPECT_NE(result.output.find(c.records), std::string::npos) << result.output;
        // The first newline must also be the last character, which holds for exactly one
        // terminated line. For an empty output both sides would be npos and agree, but the prefix
        // test above already fails on that.
        EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << "one line: " << result.output;
    }
}

TEST(Compare, VerifiedEcoliStartsPairWithAPredictionOnTheVersionedRecord) {
    const std::string data = testing::sharedDataDir();
    VELMORA_REQUIRE(!data.empty(), "shared data folder is absent");
    ScratchDir dir;
    // The verified starts name NC_000913; the RefSeq annotation NC_000913.3.
    const CommandResult result =
        runCompare({data + "/ecoli_k12_mg1655.verified_starts.gff", data + "/ecoli_k12_mg1655.refseq.gff.gz"}, dir);
    // The status must be asserted before the figures are read: after a failed run the label would
    // be missing, [] would give an empty string, and std::stoi would throw on it.
    ASSERT_EQ(result.status, 0) << result.output;
    std::map<std::string, std::string> found = figures(result.output);
    // The bound of 760 below lets up to 9 of these 769 genes go without a matching stop.
    EXPECT_EQ(found["genes in reference"], "769");
    // RefSeq's starts are not all the verified ones, but nearly all stops pair.
    EXPECT_GE(std::stoi(found["genes with matching stop"]), 760) << result.output;
}

TEST(Compare, PairsEachGeneOnceAndEqualStartsFirstWhenStopsRepeat) {
    // Two reference genes share the stop 1300; the prediction's first gene
    // would take the first reference gene if equal starts were not paired first.
    ScratchDir dir;
    // The two starts lie 102 bases, or 34 codons, apart, so both genes read in the same frame up
    // to their common stop.
    writeFile(dir.file("reference.gff"), gff3Text({{1001, 1300, true}, {1103, 1300, true}}, "chr1"));
    // Paired in file order, 1202 would take 1001 and 1001 would take 1103: none the same, one
    // downstream, one upstream. With equal starts first, two are the same and 1202 stays
    // unmatched, though it still counts among the 3 predicted genes.
    writeFile(dir.file("prediction.gff"),
              gff3Text({{1202, 1300, true}, {1001, 1300, true}, {1103, 1300, true}}, "chr1"));
    expectFigures(runCompare({dir.file("reference.gff"), dir.file("prediction.gff")}, dir),
                  {2, 3, 2, 2, "100.00", 0, 0});
}

TEST(Compare, CandidateTableTakesTheFirstOfTheBestRowsPerStop) {
    ScratchDir dir;
    writeFile(dir.file("reference.gff"), gff3Text({{1001, 1300, true}, {2001, 2300, false}}, "chr1"));
    // Six rows come down to two genes, one per stop. In the tie at 0.7 the reference's own start
    // 1001 comes second, so taking the last of the best rows would show up as a same start. On the
    // reverse strand the stop is the left end 2001, and 2309 wins with 0.6.
    const std::vector<Gene> rows = {
        {1010, 1300, true, 0.2}, {995, 1300, true, 0.7},  {1001, 1300, true, 0.7},  // tie: 995 wins
        {2001, 2300, false, 0.1}, {2001, 2309, false, 0.6}, {2001, 2294, false, 0.3},
    };
    writeFile(dir.file("candidates.txt"), velmoraTable(rows));
    const CommandResult result = runCompare({"--list", dir.file("reference.gff"), dir.file("candidates.txt")}, dir);
    expectFigures(result, {2, 2, 2, 0, "0.00", 2, 0});
    // The shift is in codons and positive upstream: (1001 - 995) / 3 = 2 on the forward strand and
    // (2309 - 2300) / 3 = 3 on the reverse. The last column is the posterior of the chosen row.
    EXPECT_NE(result.output.find("chr1\t+\t1300\t1001\t995\t2\t0.7\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("chr1\t-\t2001\t2300\t2309\t3\t0.6\n"), std::string::npos) << result.output;
}

TEST(Compare, ListsTheDifferingStartsInReferenceOrder) {
    ScratchDir dir;
    writeFile(dir.file("reference.gff"), gff3Text(referenceGenes, "chr1"));
    writeFile(dir.file("prediction.txt"), velmoraTable(predictedGenes));
    writeFile(dir.file("prediction.med"), medText(predictedGenes));
    const std::string header = "record\tstrand\tstop\treference_start\tpredicted_start\tshift_codons\tposterior\n";
    // The row counts stand here for the reference alone, because it is GFF3 and the prediction is
    // a Velmora table. The text is compared whole, so order, indent and decimals are all fixed by
    // it.
    const std::string summary =
        "reference GFF3 CDS rows: 7 read, 7 kept, 0 pseudo, 0 partial, 0 split, 0 not whole codons, 0 bad coordinates, "
        "0 bad strand\n"
        "genes in reference: 7\n"
        "genes in prediction: 7\n"
        "genes with matching stop: 5\n"
        "  of these with the same start: 1\n"
        "  same start (%): 20.00\n"
        "  predicted start upstream of reference: 2\n"
        "  predicted start downstream of reference: 2\n";

    CommandResult result = runCompare({"--list", dir.file("reference.gff"), dir.file("prediction.txt")}, dir);
    EXPECT_EQ(result.status, 0);
    // Five genes match but four rows follow, as the equal start at stop 400 is left out, and so
    // are genes without a partner. Downstream shifts are negative: 3591 against 3600 on the
    // reverse strand gives -3.
    EXPECT_EQ(result.output, summary + header +
                                 "chr1\t+\t1300\t1001\t995\t2\t0.8\n"
                                 "chr1\t-\t2001\t2300\t2306\t2\t0.7\n"
                                 "chr1\t-\t3001\t3600\t3591\t-3\t0.6\n"
                                 "chr1\t+\t8300\t8001\t8010\t-3\t0.3\n");

    // No posteriors without a Velmora table, no record without a name on either side.
    result = runCompare({"--reference-format", "MED", "--prediction-format", "MED", "--list",
                         dir.file("prediction.med"), dir.file("prediction.med")},
                        dir);
    EXPECT_EQ(result.status, 0);
    // A file compared with itself has no differing starts, so the text from the heading to the end
    // must be the heading alone.
    EXPECT_EQ(result.output.substr(result.output.find("record\t")), header);
    // Options are accepted after a file name as well. The MED prediction has no record, so chr1
    // comes from the reference, and a dash stands for the absent posterior.
    result = runCompare({dir.file("reference.gff"), "--list", "--prediction-format", "MED", dir.file("prediction.med")},
                        dir);
    EXPECT_NE(result.output.find(header + "chr1\t+\t1300\t1001\t995\t2\t-\n"), std::string::npos) << result.output;
    // With the roles exchanged the shift changes sign, since 1001 lies 2 codons downstream of 995.
    // The record name now comes from the prediction.
    result = runCompare({"--list", "--reference-format", "MED", dir.file("prediction.med"), dir.file("reference.gff")},
                        dir);
    EXPECT_NE(result.output.find(header + "chr1\t+\t1300\t995\t1001\t-2\t-\n"), std::string::npos) << result.output;

    // Without --list only the summary.
    result = runCompare({dir.file("reference.gff"), dir.file("prediction.txt")}, dir);
    EXPECT_EQ(result.output, summary);
}

TEST(Compare, ReportsTheLeftOutGff3RowsOfEachSide) {
    ScratchDir dir;
    std::string reference = gff3Text(referenceGenes, "chr1");
    reference += "chr1\ttest\tCDS\t9001\t9300\t.\t+\t0\tID=p;pseudo=true\n";
    reference += "chr1\ttest\tCDS\t9401\t9700\t.\t+\t0\tID=q;partial=true\n";
    // 9801..9900 has 100 bases, not a multiple of three. The two rows above have 300 each and are
    // left out for their attributes alone, so each added row lands in a count of its own and 7 + 3
    // = 10 are read.
    reference += "chr1\ttest\tCDS\t9801\t9900\t.\t-\t0\tID=r\n";
    writeFile(dir.file("reference.gff"), reference);
    // The added row has a dot for its strand, which gives no reading direction, so 8 rows are read
    // and 7 kept.
    writeFile(dir.file("prediction.gff"), gff3Text(predictedGenes, "chr1") + "chr1\tt\tCDS\t1\t300\t.\t.\t0\tID=s\n");
    const CommandResult result = runCompare({dir.file("reference.gff"), dir.file("prediction.gff")}, dir);
    // Rows left out count neither as genes nor as matches, so the figures equal those of the plain
    // pair.
    expectFigures(result, pairFigures);
    const std::map<std::string, std::string> found = figures(result.output);
    EXPECT_EQ(found.at("reference GFF3 CDS rows"),
              "10 read, 7 kept, 1 pseudo, 1 partial, 0 split, 1 not whole codons, 0 bad coordinates, 0 bad strand");
    EXPECT_EQ(found.at("prediction GFF3 CDS rows"),
              "8 read, 7 kept, 0 pseudo, 0 partial, 0 split, 0 not whole codons, 0 bad coordinates, 1 bad strand");
}

TEST(Compare, RefusesWrongUsageAndBadInput) {
    ScratchDir dir;
    const std::string reference = dir.file("reference.gff");
    const std::string table = dir.file("prediction.txt");
    writeFile(reference, gff3Text(referenceGenes, "chr1"));
    writeFile(table, velmoraTable(predictedGenes));
    writeFile(dir.file("genes.med"), medText(predictedGenes));
    writeFile(dir.file("bad-row.txt"), velmoraTable(predictedGenes) + "       101       400 +  99 0.1 0.8\n");
    writeFile(dir.file("reversed.txt"), velmoraTable({{400, 101, true}}));
    // 101..401 has 301 bases, one more than 100 codons.
    writeFile(dir.file("partial-codon.txt"), velmoraTable({{101, 401, true}}));
    writeFile(dir.file("empty-record.txt"), ">\n" + velmoraTable(predictedGenes));
    writeGzipFile(dir.file("table.gz"), velmoraTable(predictedGenes));
    const std::string packed = testing::readFile(dir.file("table.gz"));
    // A gzip file ends in 8 bytes of checksum and size, so dropping 10 cuts into the compressed
    // data as well.
    writeFile(dir.file("cut.gz"), packed.substr(0, packed.size() - 10));
    // Nothing is written at this path, so the cases that use it meet a file that does not exist.
    const std::string missing = dir.file("absent.gff");
    std::filesystem::create_directory(dir.file("folder"));

    const struct {
        const char* name;
        std::vector<std::string> arguments;
        // 2 stands for a call the program cannot accept, 1 for files it cannot use.
        int status;
        std::string message;  // expected in the output
    } cases[] = {
        {"no argument", {}, 2, "expected two annotation files, got 0"},
        {"one argument", {reference}, 2, "got 1"},
        {"three arguments", {reference, table, table}, 2, "got 3"},
        {"unknown option", {"--bogus", reference, table}, 2, "unknown option --bogus"},
        {"format without value", {reference, table, "--reference-format"}, 2, "--reference-format needs a format"},
        {"unknown format", {"--prediction-format", "GFF", reference, table}, 2, "format \"GFF\" is not known"},
        {"missing reference", {missing, table}, 1, missing + " does not exist"},
        {"missing prediction named", {"--prediction-format", "MED", reference, missing}, 1, missing},
        {"missing GFF3 named", {"--reference-format", "GFF3", missing, table}, 1, missing + " does not exist"},
        {"folder", {reference, dir.file("folder")}, 1, dir.file("folder") + " is a directory"},
        {"undetectable", {reference, dir.file("genes.med")}, 1,
         "Cannot tell the format of annotation file " + dir.file("genes.med") + "; name it with --prediction-format"},
        {"not GFF3", {"--reference-format", "GFF3", dir.file("genes.med"), table}, 1,
         dir.file("genes.med") + " is not GFF3"},
        {"short table row", {reference, dir.file("bad-row.txt")}, 1,
         dir.file("bad-row.txt") + " line 8: not a table line"},
        {"reversed ends", {reference, dir.file("reversed.txt")}, 1, "line 1: the ends 400 and 101"},
        {"not whole codons", {"--prediction-format", "VELMORA", reference, dir.file("partial-codon.txt")}, 1,
         "line 1: the gene is not a whole number of codons"},
        {"record line without id", {reference, dir.file("empty-record.txt")}, 1, "line 1: a record line without"},
        {"truncated gzip", {"--prediction-format", "VELMORA", reference, dir.file("cut.gz")}, 1,
         dir.file("cut.gz") + " is a truncated gzip file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandResult result = runCompare(c.arguments, dir);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        // A refusal must come before the summary, so that no figures appear beside the message.
        EXPECT_EQ(result.output.find("genes in reference"), std::string::npos);
        // Usage errors bring the usage text along with their message, so only the cases with
        // status 1 are held to exactly one line.
        if (c.status == 2) {
            EXPECT_NE(result.output.find("usage: velmora-compare"), std::string::npos);
        } else {
            EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << "one line: " << result.output;
        }
    }
}

TEST(Compare, HelpPrintsTheUsage) {
    ScratchDir dir;
    const CommandResult result = runCompare({"--help"}, dir);
    // Help that was asked for is a success, whereas the same usage text after a wrong call comes
    // with status 2.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output.rfind("usage: velmora-compare", 0), 0u) << result.output;
    EXPECT_NE(result.output.find("--prediction-format"), std::string::npos);
}

TEST(Compare, RefSeqAnnotationOfEcoliMatchesItself) {
    const std::string data = testing::sharedDataDir();
    VELMORA_REQUIRE(!data.empty(), "shared data folder is absent");
    ScratchDir dir;
    const std::string gff = data + "/ecoli_k12_mg1655.refseq.gff.gz";
    const CommandResult result = runCompare({gff, gff}, dir);
    // Each kept gene must find its own copy with an equal start, so the matches equal the gene
    // count and no start differs.
    expectFigures(result, {4295, 4295, 4295, 4295, "100.00", 0, 0});
    const std::map<std::string, std::string> found = figures(result.output);
    // The counts add up: 4295 kept, 36 pseudo and 6 split make 4337 read. Both sides read the same
    // file, so one text serves for both lines.
    const std::string rows =
        "4337 read, 4295 kept, 36 pseudo, 0 partial, 6 split, 0 not whole codons, 0 bad coordinates, 0 bad strand";
    EXPECT_EQ(found.at("reference GFF3 CDS rows"), rows);
    EXPECT_EQ(found.at("prediction GFF3 CDS rows"), rows);
}

}  // namespace
}  // namespace velmora
