/*
 * Runs annotation text through parsing, CDS extraction, a hand-made correction result and the
 * writer, then compares the written GFF3 with the expected text byte for byte. The existing-file
 * tests start with prepare, set starts and posteriors with choose, and call corrected, which fills
 * the outcomes that expectReadsBack later needs. Expected texts are edited copies of the input
 * lines, so a change to a line the test did not name also fails. The last test takes the other
 * path, from bare gene records to a new annotation.
 */
#include "report/corrected_gff3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "report/correction_fixtures.h"

namespace velmora {
namespace {

using testing::choose;
using testing::expectValidByGenometools;
using testing::genomeOf;
using testing::unscoredResult;

// Ends the last line with a newline too, so a FASTA section can be appended directly behind a
// closing ##FASTA line.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

// Writes one record with its bases wrapped at 60 to a line: 600 bases give a header and ten full
// lines. substr stops at the end of the string, so a shorter last line needs no special case, and
// empty bases leave just the header.
std::string fastaLines(const std::string& id, const std::string& bases) {
    std::string text = ">" + id + "\n";
    for (std::size_t i = 0; i < bases.size(); i += 60) text += bases.substr(i, 60) + "\n";
    return text;
}

// Carries one document through the steps of a test. The members are tied by index: outcomes[i]
// belongs to cds[i], while result.genes has its own, shorter numbering.
struct Rewrite {
    Gff3Document document;
    std::vector<AnnotatedCds> cds;
    // A CDS that already has a passedReason gets no gene here, so gene indices can lag behind CDS
    // indices. In the Bakta test cds[0] is partial, which makes gene 0 stand for cds[1] and gene 1
    // for cds[2].
    CorrectionResult result;
    // Empty until corrected has run.
    std::vector<CdsOutcome> outcomes;
};

// Parses the text and sets up a result in which no gene has been given a start yet; tests then
// call choose on the genes they want scored. The check is an EXPECT because ASSERT macros return
// without a value and so cannot be used in a function that returns one. The message is read only
// when the check fails, which is when failure holds something.
Rewrite prepare(const std::string& text, const BaseComposition& genome) {
    Rewrite rewrite;
    const StageResult failure = parseGff3Document(text, "in.gff3", rewrite.document);
    EXPECT_FALSE(failure) << failure->message;
    rewrite.cds = annotatedCdsOfDocument(rewrite.document, genome.records);
    rewrite.result = unscoredResult(rewrite.cds);
    return rewrite;
}

// Joins the chosen starts to the CDS and formats the document. It takes the rewrite by non-const
// reference because the outcomes stay in it for expectReadsBack, so call it after the last choose
// and before that check.
std::string corrected(Rewrite& rewrite) {
    const StageResult failure = joinOutcomes(rewrite.cds, rewrite.result, rewrite.outcomes);
    EXPECT_FALSE(failure) << failure->message;
    return formatCorrectedGff3(rewrite.document, rewrite.cds, rewrite.outcomes);
}

// The output read back as a document: same lines, and its CDS at the new places.
void expectReadsBack(const std::string& output, const Rewrite& rewrite) {
    // A failed ASSERT in this helper ends the helper alone; the calling test goes on.
    Gff3Document again;
    ASSERT_FALSE(parseGff3Document(output, "out.gff3", again));
    EXPECT_EQ(again.lines.size(), rewrite.document.lines.size());
    EXPECT_EQ(again.fastaSection, rewrite.document.fastaSection);
    const std::vector<Gff3Cds> cds = documentCds(again);
    // Must stop here on a mismatch, since the loop indexes the CDS read back and the original ones
    // side by side.
    ASSERT_EQ(cds.size(), rewrite.cds.size());
    for (std::size_t i = 0; i < cds.size(); ++i) {
        // Compared before the skip below, so a CDS passed through as partial must still be
        // recognised as partial in the output.
        EXPECT_EQ(cds[i].passedReason, rewrite.cds[i].passedReason) << i;
        if (rewrite.outcomes[i].status == CdsStatus::passed) continue;
        EXPECT_EQ(cds[i].start, rewrite.outcomes[i].left) << i;
        EXPECT_EQ(cds[i].end, rewrite.outcomes[i].right) << i;
    }
}

// Bakta: region, gene + CDS with Parent, a tRNA with its gene, a partial CDS at
// the contig's edge, ##FASTA.
const std::vector<std::string> baktaLines = {
    "##gff-version 3",
    "##feature-ontology https://github.com/The-Sequence-Ontology/SO-Ontologies/blob/v3.1/so.obo",
    "# Annotated with Bakta",
    "##sequence-region contig_1 1 600",
    "contig_1\tBakta\tregion\t1\t600\t.\t+\t.\tID=contig_1;Name=contig_1",
    "contig_1\tProdigal\tgene\t1\t90\t.\t-\t.\tID=ABC_0001_gene;locus_tag=ABC_0001;start_range=.,1",
    "contig_1\tProdigal\tCDS\t1\t90\t.\t-\t0\tID=ABC_0001;Name=hypothetical protein;locus_tag=ABC_0001;"
    "product=hypothetical protein;Parent=ABC_0001_gene;start_range=.,1",
    "contig_1\tProdigal\tgene\t100\t399\t.\t+\t.\tID=ABC_0002_gene;Name=dnaA;locus_tag=ABC_0002;gene=dnaA",
    "contig_1\tProdigal\tCDS\t100\t399\t.\t+\t0\tID=ABC_0002;Name=Chromosomal replication initiator protein DnaA;"
    "locus_tag=ABC_0002;product=Chromosomal replication initiator protein DnaA;"
    "Dbxref=COG:COG0593,RefSeq:WP_000059111.1,UniRef:UniRef50_P03004;gene=dnaA;Parent=ABC_0002_gene",
    "contig_1\ttRNAscan-SE\tgene\t420\t495\t.\t-\t.\tID=ABC_0003_gene;locus_tag=ABC_0003",
    "contig_1\ttRNAscan-SE\ttRNA\t420\t495\t.\t-\t.\tID=ABC_0003;Name=tRNA-Ala;locus_tag=ABC_0003;product=tRNA-Ala;"
    "Parent=ABC_0003_gene",
    "contig_1\tProdigal\tgene\t503\t598\t.\t-\t.\tID=ABC_0004_gene;locus_tag=ABC_0004",
    "contig_1\tProdigal\tCDS\t503\t598\t.\t-\t0\tID=ABC_0004;Name=hypothetical protein;locus_tag=ABC_0004;"
    "product=hypothetical protein;Parent=ABC_0004_gene",
    "##FASTA",
};

// Covers a passed, a moved and a kept CDS in one file. The gene row of the moved CDS must follow
// it, while the tRNA, the comments and the sequence must come back unchanged.
TEST(CorrectedGff3, BaktaFileComesBackWholeWithOnlyStartsAndAttributesChanged) {
    const std::string bases = testing::randomBases(600, 11);
    const BaseComposition genome = genomeOf({{"contig_1", bases}});
    const std::string input = joinLines(baktaLines) + fastaLines("contig_1", bases);
    Rewrite rewrite = prepare(input, genome);
    ASSERT_EQ(rewrite.cds.size(), 3u);
    EXPECT_EQ(rewrite.cds[0].passedReason, "partial");
    EXPECT_EQ(rewrite.cds[1].id, "ABC_0002");  // locus_tag names the outputs
    ASSERT_EQ(rewrite.result.genes.size(), 2u);
    // Gene 0 is cds[1], the forward CDS at 100 to 399. Its start goes from 100 to 94, and 6 bases
    // make the shift of 2 codons expected below.
    choose(rewrite.result, 0, 94, 399, 0.87);  // two codons upstream
    // The same ends as annotated, so this CDS is kept: it gets a posterior but no initial start or
    // shift, and its gene row stays as it was.
    choose(rewrite.result, 1, 503, 598, 0.93);
    const std::string output = corrected(rewrite);

    std::vector<std::string> expected = baktaLines;
    expected[6] += ";velmora_status=passed;velmora_reason=partial";
    expected[7] = "contig_1\tProdigal\tgene\t94\t399\t.\t+\t.\tID=ABC_0002_gene;Name=dnaA;locus_tag=ABC_0002;gene=dnaA";
    // The pattern is five characters long, both tabs included, so exactly the start column is
    // replaced and no 100 elsewhere in the line can match.
    expected[8].replace(expected[8].find("\t100\t"), 5, "\t94\t");
    expected[8] += ";velmora_status=moved;velmora_true_posterior=0.87;velmora_initial_start=100;velmora_shift_codons=2";
    expected[12] += ";velmora_status=kept;velmora_true_posterior=0.93";
    EXPECT_EQ(output, joinLines(expected) + fastaLines("contig_1", bases));
    expectReadsBack(output, rewrite);
    expectValidByGenometools(output);
    // The section still serves as the genome.
    Gff3Document again;
    // Parsed once more because the sequence check needs the document itself, which expectReadsBack
    // keeps to itself.
    ASSERT_FALSE(parseGff3Document(output, "out.gff3", again));
    std::string coded;
    std::vector<FastaRecord> records;
    ASSERT_FALSE(readFastaSection(again, "out.gff3", coded, records));
    EXPECT_EQ(coded, genome.forwardStrand);
}

// Prodigal: "# Sequence Data" comments, conf attributes ending in ";", and two
// runs concatenated, so 1_1 appears on both records.
const std::vector<std::string> prodigalLines = {
    "##gff-version  3",
    "# Sequence Data: seqnum=1;seqlen=600;seqhdr=\"contig_1 first\"",
    "# Model Data: version=Prodigal.v2.6.3;run_type=Single;model=\"Ab initio\";gc_cont=50.00;transl_table=11;uses_sd=1",
    "contig_1\tProdigal_v2.6.3\tCDS\t100\t399\t40.2\t+\t0\tID=1_1;partial=00;start_type=ATG;rbs_motif=GGAG;"
    "rbs_spacer=5-10bp;gc_cont=0.52;conf=99.99;score=40.20;cscore=35.10;sscore=5.10;rscore=3.20;uscore=0.50;tscore=1.40;",
    "contig_1\tProdigal_v2.6.3\tCDS\t451\t600\t10.1\t-\t0\tID=1_2;partial=10;start_type=Edge;rbs_motif=None;"
    "rbs_spacer=None;gc_cont=0.48;conf=91.10;score=10.10;cscore=10.10;sscore=0.00;rscore=0.00;uscore=0.00;tscore=0.00;",
    "##gff-version  3",
    "# Sequence Data: seqnum=1;seqlen=300;seqhdr=\"contig_2\"",
    "# Model Data: version=Prodigal.v2.6.3;run_type=Single;model=\"Ab initio\";gc_cont=50.00;transl_table=11;uses_sd=1",
    "contig_2\tProdigal_v2.6.3\tCDS\t30\t230\t20.0\t-\t0\tID=1_1;partial=00;start_type=GTG;rbs_motif=None;"
    "rbs_spacer=None;gc_cont=0.50;conf=99.00;score=20.00;cscore=15.00;sscore=5.00;rscore=0.00;uscore=1.00;tscore=1.00;",
    "contig_2\tProdigal_v2.6.3\tCDS\t240\t290\t5.0\t+\t0\tID=1_2;partial=00;start_type=ATG;rbs_motif=None;"
    "rbs_spacer=None;gc_cont=0.50;conf=70.00;score=5.00;cscore=4.00;sscore=1.00;rscore=0.00;uscore=0.00;tscore=0.00;",
};

// Two concatenated runs reuse the same IDs on different records. The test checks that these are
// not taken for parts of one CDS, that they become unique in the output, and that running on our
// own output does not pile up attributes.
TEST(CorrectedGff3, ProdigalFileKeepsItsCommentsAndRepeatedIds) {
    const BaseComposition genome =
        genomeOf({{"contig_1", testing::randomBases(600, 3)}, {"contig_2", testing::randomBases(300, 4)}});
    Rewrite rewrite = prepare(joinLines(prodigalLines), genome);
    ASSERT_EQ(rewrite.cds.size(), 4u);
    EXPECT_EQ(rewrite.cds[0].passedReason, "");
    EXPECT_EQ(rewrite.cds[1].passedReason, "partial");
    EXPECT_EQ(rewrite.cds[2].passedReason, "");  // an ID of another record: no split
    // Each name used on both records is made unique for the FASTA outputs.
    EXPECT_EQ(rewrite.cds[0].id, "contig_1_1_1");
    EXPECT_EQ(rewrite.cds[2].id, "contig_2_1_1");
    EXPECT_EQ(rewrite.cds[2].record, 1);
    // Four CDS but three genes, as the partial cds[1] has none: gene 1 is cds[2] at 30 to 230 and
    // gene 2 is cds[3] at 240 to 290.
    ASSERT_EQ(rewrite.result.genes.size(), 3u);
    choose(rewrite.result, 0, 103, 399, 0.5);  // one codon downstream
    // Gene 1 unscored: it keeps its start whatever the engine proposed.
    rewrite.result.genes[1].corrected.right = 239;
    choose(rewrite.result, 2, 240, 290, 0.25);
    const std::string output = corrected(rewrite);

    std::vector<std::string> expected = prodigalLines;
    // Turned into a comment rather than removed, which keeps the line count that expectReadsBack
    // compares.
    expected[5] = "# ##gff-version  3";  // GFF3 allows the pragma once
    // and an ID once per file: the repeated ones are scoped by their seqid.
    for (std::size_t line : {3, 4, 8, 9}) {
        const std::size_t id = expected[line].find("ID=") + 3;
        // Rows 3 and 4 lie on contig_1, rows 8 and 9 on contig_2. Inserting right behind "ID="
        // turns 1_1 into contig_1_1_1.
        expected[line].insert(id, line < 5 ? "contig_1_" : "contig_2_");
    }
    expected[3].replace(expected[3].find("\t100\t"), 5, "\t103\t");
    // No leading semicolon here, unlike in the Bakta test, because Prodigal's attribute column
    // already ends in one. The start went from 100 to 103, downstream, so the shift is negative.
    expected[3] += "velmora_status=moved;velmora_true_posterior=0.5;velmora_initial_start=100;velmora_shift_codons=-1";
    expected[4] += "velmora_status=passed;velmora_reason=partial";
    // The row keeps its end at 230 although 239 was set in the result: without a score the
    // proposal is not used.
    expected[8] += "velmora_status=passed;velmora_reason=unscorable";
    expected[9] += "velmora_status=kept;velmora_true_posterior=0.25";
    EXPECT_EQ(output, joinLines(expected));
    expectReadsBack(output, rewrite);
    expectValidByGenometools(output);
    // A second run replaces Velmora's attributes instead of repeating them.
    Rewrite again = prepare(output, genome);
    // The input of this run already has its start at 103, so the same choice now counts as kept,
    // not moved.
    choose(again.result, 0, 103, 399, 0.5);
    choose(again.result, 2, 240, 290, 0.25);
    again.result.genes[1].scored = false;
    std::vector<std::string> second = expected;
    // Rebuilt from the Prodigal line because expected[3] carries the attributes of the first run,
    // including the initial start and shift that must now be gone. The other rows come out the
    // same in both runs.
    second[3] = prodigalLines[3];
    second[3].replace(second[3].find("\t100\t"), 5, "\t103\t");
    second[3].insert(second[3].find("ID=") + 3, "contig_1_");
    second[3] += "velmora_status=kept;velmora_true_posterior=0.5";
    EXPECT_EQ(corrected(again), joinLines(second));
}

// Ensembl: gene -> mRNA -> exon + CDS, "###" separators, a gene with an
// untranslated stretch before its CDS.
const std::vector<std::string> ensemblLines = {
    "##gff-version 3",
    "##sequence-region   Chromosome 1 900",
    "#!genome-build European Nucleotide Archive ASM2732v1",
    "Chromosome\tEuropean Nucleotide Archive\tchromosome\t1\t900\t.\t.\t.\tID=chromosome:Chromosome;Alias=L43967.2;"
    "Is_circular=true",
    "###",
    "Chromosome\tena\tgene\t100\t399\t.\t-\t.\tID=gene:MG_001;Name=dnaN;biotype=protein_coding;"
    "description=DNA polymerase III%2C beta subunit;gene_id=MG_001;logic_name=ena",
    "Chromosome\tena\tmRNA\t100\t399\t.\t-\t.\tID=transcript:AAC1;Parent=gene:MG_001;Name=dnaN-1;"
    "biotype=protein_coding;transcript_id=AAC1",
    "Chromosome\tena\texon\t100\t399\t.\t-\t.\tParent=transcript:AAC1;Name=AAC1-1;constitutive=1;ensembl_end_phase=0;"
    "ensembl_phase=0;exon_id=AAC1-1;rank=1",
    "Chromosome\tena\tCDS\t100\t399\t.\t-\t0\tID=CDS:AAC1;Parent=transcript:AAC1;protein_id=AAC1",
    "###",
    "Chromosome\tena\tgene\t450\t800\t.\t+\t.\tID=gene:MG_002;biotype=protein_coding;gene_id=MG_002;logic_name=ena",
    "Chromosome\tena\tmRNA\t450\t800\t.\t+\t.\tID=transcript:AAC2;Parent=gene:MG_002;biotype=protein_coding;"
    "transcript_id=AAC2",
    "Chromosome\tena\texon\t450\t800\t.\t+\t.\tParent=transcript:AAC2;Name=AAC2-1;constitutive=1;exon_id=AAC2-1;rank=1",
    "Chromosome\tena\tCDS\t480\t779\t.\t+\t0\tID=CDS:AAC2;Parent=transcript:AAC2;protein_id=AAC2",
    "###",
    "Chromosome\tena\tncRNA_gene\t820\t890\t.\t+\t.\tID=gene:MG_0001;biotype=ncRNA;gene_id=MG_0001",
    "Chromosome\tena\tncRNA\t820\t890\t.\t+\t.\tID=transcript:MG_0001;Parent=gene:MG_0001;biotype=ncRNA",
    "Chromosome\tena\texon\t820\t890\t.\t+\t.\tParent=transcript:MG_0001;Name=MG_0001-1;rank=1",
    "###",
};

// Replaces columns 4 and 5 of a tab-separated row. Three steps over tabs leave tab at the first
// character of column 4, and afterEnd is the tab that closes column 5, so everything from column 6
// on is kept. With 100 and 408, "gene, 100, 399" becomes "gene, 100, 408". The line needs at least
// six columns, or the searches find no tab to stop at.
std::string withColumns(std::string line, const std::string& start, const std::string& end) {
    std::size_t tab = 0;
    for (int i = 0; i < 3; ++i) tab = line.find('\t', tab) + 1;
    const std::size_t afterEnd = line.find('\t', line.find('\t', tab) + 1);
    return line.substr(0, tab) + start + '\t' + end + line.substr(afterEnd);
}

// Checks which parents and exons go along with a CDS whose start moves. Rows sharing the start
// follow it both ways; rows that begin further out stay put unless the CDS would no longer fit
// inside them.
TEST(CorrectedGff3, EnsemblParentsAndTheirExonsMoveWhereTheyShareTheStart) {
    const BaseComposition genome = genomeOf({{"Chromosome", testing::randomBases(900, 5)}});
    const struct {
        std::int32_t reverseRight;  // new start (column 5) of the reverse CDS:AAC1, annotated 399
        std::int32_t forwardLeft;   // new start (column 4) of the forward CDS:AAC2, annotated 480
        // Leaves out row 8, the reverse CDS, whose end column is set for every case below. The
        // forward CDS in row 13 is listed only where it moves.
        std::vector<std::pair<std::size_t, std::pair<std::string, std::string>>> moved;  // line -> columns 4, 5
    } cases[] = {
        // Upstream on "-": gene, mRNA and exon share column 5 and follow it.
        // On "+" the gene starts before the CDS: nothing but the CDS moves.
        {408, 468, {{5, {"100", "408"}}, {6, {"100", "408"}}, {7, {"100", "408"}}, {13, {"468", "779"}}}},
        // Downstream on "-": all three shrink with it.
        {393, 480, {{5, {"100", "393"}}, {6, {"100", "393"}}, {7, {"100", "393"}}}},
        // Upstream past the mRNA's start: mRNA and gene are extended to hold
        // the CDS, and the exon that shared the mRNA's start goes with it.
        {399, 444, {{10, {"444", "800"}}, {11, {"444", "800"}}, {12, {"444", "800"}}, {13, {"444", "779"}}}},
    };
    for (const auto& c : cases) {
        // Prepared afresh for every case, since choose and corrected change the rewrite.
        Rewrite rewrite = prepare(joinLines(ensemblLines), genome);
        ASSERT_EQ(rewrite.cds.size(), 2u);
        EXPECT_EQ(rewrite.cds[0].id, "CDS:AAC1");
        // The left end of a reverse gene is its stop and stays at 100; the start is the right end.
        choose(rewrite.result, 0, 100, c.reverseRight, 0.75);
        choose(rewrite.result, 1, c.forwardLeft, 779, 0.625);
        const std::string output = corrected(rewrite);
        std::vector<std::string> expected = ensemblLines;
        for (const auto& [line, columns] : c.moved) expected[line] = withColumns(expected[line], columns.first, columns.second);
        expected[8] = withColumns(expected[8], "100", std::to_string(c.reverseRight));
        // Builds the attributes expected for one CDS. The posterior comes in as text, so the test
        // states the exact spelling of the number.
        auto velmora = [](std::int32_t initial, std::int32_t start, bool forward, const char* posterior) {
            if (start == initial) return std::string(";velmora_status=kept;velmora_true_posterior=") + posterior;
            // Upstream counts as positive on both strands, which means a smaller coordinate
            // forward and a larger one in reverse. Forward 480 to 468 gives 12 / 3 = 4, reverse
            // 399 to 408 gives 9 / 3 = 3, and reverse 399 to 393 gives -2. The cases move by whole
            // codons, so the division is exact.
            const std::int32_t shift = (forward ? initial - start : start - initial) / 3;
            return std::string(";velmora_status=moved;velmora_true_posterior=") + posterior +
                   ";velmora_initial_start=" + std::to_string(initial) + ";velmora_shift_codons=" + std::to_string(shift);
        };
        expected[8] += velmora(399, c.reverseRight, false, "0.75");
        expected[13] += velmora(480, c.forwardLeft, true, "0.625");
        EXPECT_EQ(output, joinLines(expected)) << c.reverseRight << ' ' << c.forwardLeft;
        expectReadsBack(output, rewrite);
        expectValidByGenometools(output);
    }
}

// Checks how the new attributes are joined on: a lone dot is replaced, a trailing semicolon is not
// doubled, and an earlier velmora_status is dropped wherever it stands, together with the space
// before it.
TEST(CorrectedGff3, AttributeColumnsWithoutValuesAndOddEndings) {
    const BaseComposition genome = genomeOf({{"c1", testing::randomBases(100, 9)}});
    const struct {
        std::string attributes;
        std::string written;
    } cases[] = {
        {".", "velmora_status=kept;velmora_true_posterior=0.5"},
        {"ID=a", "ID=a;velmora_status=kept;velmora_true_posterior=0.5"},
        {"ID=a;", "ID=a;velmora_status=kept;velmora_true_posterior=0.5"},
        {"ID=a; velmora_status=moved;Note=x", "ID=a;Note=x;velmora_status=kept;velmora_true_posterior=0.5"},
        {"velmora_status=moved", "velmora_status=kept;velmora_true_posterior=0.5"},
    };
    for (const auto& c : cases) {
        // Holds the first eight columns and the tab after them, so each case supplies just the
        // attribute column.
        const std::string row = "c1\tsrc\tCDS\t10\t39\t.\t+\t0\t";
        Rewrite rewrite = prepare(row + c.attributes + "\n", genome);
        ASSERT_EQ(rewrite.result.genes.size(), 1u);
        // The annotated start again, so each case expects the status kept.
        choose(rewrite.result, 0, 10, 39, 0.5);
        EXPECT_EQ(corrected(rewrite), row + c.written + "\n") << c.attributes;
    }
}

// Mangled Ensembl files with random moves: the rewrite never fails to parse
// again, keeps the line count, and leaves the FASTA section alone.
TEST(CorrectedGff3, MangledInputStillRewritesToADocument) {
    const BaseComposition genome = genomeOf({{"Chromosome", testing::randomBases(900, 5)}});
    // The short sequence in the section only has to survive as text. The CDS are matched against
    // the 900 bases of genome instead.
    const std::string text = joinLines(ensemblLines) + "##FASTA\n>Chromosome\nACGT\n";
    // A fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 random(17);
    static constexpr char letters[] = "\t\n;=,:%#.+-0123456789 CDSgeneIDParent";
    // The length is passed to leave out the terminating null character, which would otherwise be
    // one of the letters put into the text.
    const std::string alphabet(letters, sizeof letters - 1);
    for (int round = 0; round < 2000; ++round) {
        std::string mangled = text;
        // One to five edits, each overwriting one character or erasing up to four. At most 20
        // characters go, far fewer than the text has, so the modulo by its size never divides by
        // zero.
        for (int e = 0, edits = 1 + static_cast<int>(random() % 5); e < edits; ++e) {
            const std::size_t at = random() % mangled.size();
            if (random() % 2)
                mangled[at] = alphabet[random() % alphabet.size()];
            else
                mangled.erase(at, 1 + random() % 4);
        }
        Gff3Document document;
        // A set result means the parse failed. Damage may make the input unreadable, and such a
        // round has nothing to rewrite; the promise is only about documents that were accepted.
        if (parseGff3Document(mangled, "in.gff3", document)) continue;
        const std::vector<AnnotatedCds> cds = annotatedCdsOfDocument(document, genome.records);
        CorrectionResult result = unscoredResult(cds);
        for (std::size_t g = 0; g < result.genes.size(); ++g) {
            const GeneRecord& gene = result.genes[g].initial;
            // Gives -20 to 20 codons, that is -60 to 60 bases. The cast must come before the
            // subtraction, because in unsigned arithmetic a remainder below 20 would wrap to a
            // huge value.
            const std::int32_t shift = 3 * (static_cast<std::int32_t>(random() % 41) - 20);
            // The start is the left end forward and the right end in reverse. The limits keep a
            // forward start from falling below position 1, so 30 with a shift of -60 becomes 1,
            // and a reverse start from passing the gene's left end.
            if (gene.forward)
                choose(result, g, std::max(1, gene.left + shift), gene.right, 0.5);
            else
                choose(result, g, gene.left, std::max(gene.left, gene.right + shift), 0.5);
        }
        std::vector<CdsOutcome> outcomes;
        ASSERT_FALSE(joinOutcomes(cds, result, outcomes));
        const std::string output = formatCorrectedGff3(document, cds, outcomes);
        Gff3Document again;
        // Prints the damaged input, which is what is needed to replay the failing round.
        ASSERT_FALSE(parseGff3Document(output, "out.gff3", again)) << mangled;
        EXPECT_EQ(again.lines.size(), document.lines.size());
        EXPECT_EQ(again.fastaSection, document.fastaSection);
    }
}

// Covers input that has no GFF3 lines to keep. The genes are given out of order to show that IDs
// and rows follow the position on the genome, while cds stays in the order of the input.
TEST(CorrectedGff3, NewAnnotationForOtherFormats) {
    const BaseComposition genome = genomeOf({{"chr 1", testing::randomBases(600, 1)}, {"plasmid", testing::randomBases(300, 2)}});
    std::vector<GeneRecord> genes(4);
    // The first two values are the left and right ends, the fifth is the strand and the last the
    // record index, as the rows expected below show.
    genes[0] = {401, 499, 0, 0, false, 0, 0, 0, 0};
    genes[1] = {100, 399, 0, 0, true, 0, 0, 0, 0};
    genes[2] = {10, 99, 0, 0, true, 0, 0, 0, 1};
    genes[3] = {1, 60, 0, 0, false, 0, 0, 0, 0};
    const std::vector<AnnotatedCds> cds = annotatedCdsOfGenes(genes, genome.records, "ECO");
    // Numbered by record and then by left end: 1, 100 and 401 on the first record get 1 to 3, and
    // the gene on the plasmid gets 4 although its left end is only 10.
    EXPECT_EQ(cds[0].id, "ECO_00003");
    EXPECT_EQ(cds[1].id, "ECO_00002");
    EXPECT_EQ(cds[2].id, "ECO_00004");
    EXPECT_EQ(cds[3].id, "ECO_00001");
    // The space in the record name is percent-encoded, and the sequence-region line must spell the
    // name the same way as the rows.
    EXPECT_EQ(cds[0].seqid, "chr%201");
    CorrectionResult result = unscoredResult(cds);
    // From 499 to 505 is 6 bases, so the shift is 2. Gene 3 is never chosen and is therefore
    // written as unscorable, with a dot in the score column where the others have their posterior.
    choose(result, 0, 401, 505, 0.9);  // two codons upstream on "-"
    choose(result, 1, 100, 399, 0.8);
    choose(result, 2, 13, 99, 0.7);
    std::vector<CdsOutcome> outcomes;
    ASSERT_FALSE(joinOutcomes(cds, result, outcomes));
    const std::string gff3 = formatNewGff3(cds, outcomes, genome.records);
    EXPECT_EQ(gff3,
              "##gff-version 3\n"
              "##sequence-region chr%201 1 600\n"
              "##sequence-region plasmid 1 300\n"
              "chr%201\tVelmora\tCDS\t1\t60\t.\t-\t0\tID=ECO_00001;locus_tag=ECO_00001;velmora_status=passed;"
              "velmora_reason=unscorable\n"
              "chr%201\tVelmora\tCDS\t100\t399\t0.8\t+\t0\tID=ECO_00002;locus_tag=ECO_00002;velmora_status=kept;"
              "velmora_true_posterior=0.8\n"
              "chr%201\tVelmora\tCDS\t401\t505\t0.9\t-\t0\tID=ECO_00003;locus_tag=ECO_00003;velmora_status=moved;"
              "velmora_true_posterior=0.9;velmora_initial_start=499;velmora_shift_codons=2\n"
              "plasmid\tVelmora\tCDS\t13\t99\t0.7\t+\t0\tID=ECO_00004;locus_tag=ECO_00004;velmora_status=moved;"
              "velmora_true_posterior=0.7;velmora_initial_start=10;velmora_shift_codons=-1\n");
    expectValidByGenometools(gff3);
    Gff3Document document;
    ASSERT_FALSE(parseGff3Document(gff3, "new.gff3", document));
    EXPECT_EQ(documentCds(document).size(), 4u);
    // A locus-tag prefix with GFF3's reserved characters stays one value.
    EXPECT_EQ(encodeAttributeValue("a;b=c,d&e%f\tg"), "a%3Bb%3Dc%2Cd%26e%25f%09g");
}

}  // namespace
}  // namespace velmora
