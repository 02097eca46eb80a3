// The pipeline outputs on the shared genomes' own annotations (RefSeq and
// Ensembl GFF3), with a hand-made result moving some starts: the rewrite stays
// valid GFF3 and, for Mycoplasma, table 4 gives proteins without inner stops.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "input/base_composition.h"
#include "input/fasta_reader.h"
#include "input/text_source.h"
#include "report/cds_fasta.h"
#include "report/corrected_gff3.h"
#include "report/correction_fixtures.h"

namespace velmora {
namespace {

// Reads in pieces until a read returns 0. Since that alone does not tell a proper end from a
// broken stream, streamProblem is asked afterwards. EXPECT is used because the ASSERT macros
// cannot return from a function with a result.
std::string wholeFile(const std::string& path) {
    TextSource source;
    EXPECT_TRUE(source.open(path)) << path;
    std::string text;
    char buffer[1 << 16];
    while (const std::size_t got = source.read(buffer, sizeof buffer)) text.append(buffer, got);
    EXPECT_EQ(source.streamProblem(), "");
    return text;
}

// File names are relative to the shared data folder; table is the number of the genetic code the
// genome is read with.
struct RealCase {
    const char* genome;
    const char* annotation;
    std::int32_t table;
};

class RealAnnotation : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealAnnotation, RewriteIsValidAndProteinsFollowTheTable) {
    const std::string data = testing::sharedDataDir();
    VELMORA_REQUIRE(!data.empty(), "no shared data");
    const RealCase& c = GetParam();
    std::string coded;
    std::vector<FastaRecord> records;
    ASSERT_FALSE(readGenomeFasta(data + "/" + c.genome, coded, records));
    const BaseComposition genome = buildBaseComposition(buildEncodedGenome(std::move(coded)), records);

    const std::string text = wholeFile(data + "/" + c.annotation);
    Gff3Document document;
    ASSERT_FALSE(parseGff3Document(text, c.annotation, document));
    const std::vector<AnnotatedCds> cds = annotatedCdsOfDocument(document, genome.records);
    CorrectionResult result = testing::unscoredResult(cds);
    // Keeps the loops below from passing on a nearly empty annotation.
    ASSERT_GT(result.genes.size(), 400u);
    // Every gene scored; every seventh moved one codon upstream where it can.
    for (std::size_t g = 0; g < result.genes.size(); ++g) {
        // Upstream means a smaller left on the forward strand and a larger right on the reverse
        // one. Coordinates count from 1, so left 4 may move to 1 but left 3 has to stay, and right
        // may not pass the record's length. A step of three bases keeps the reading frame.
        GeneRecord gene = result.genes[g].initial;
        const std::size_t length = genome.records[static_cast<std::size_t>(gene.record)].length;
        if (g % 7 == 0 && gene.forward && gene.left > 3) gene.left -= 3;
        if (g % 7 == 0 && !gene.forward && static_cast<std::size_t>(gene.right) + 3 <= length) gene.right += 3;
        testing::choose(result, g, gene.left, gene.right, 0.75);
    }
    std::vector<CdsOutcome> outcomes;
    // Outcomes run parallel to cds: entry i of one belongs to entry i of the other throughout the
    // test.
    ASSERT_FALSE(joinOutcomes(cds, result, outcomes));

    const std::string output = formatCorrectedGff3(document, cds, outcomes);
    Gff3Document again;
    ASSERT_FALSE(parseGff3Document(output, "out.gff3", again));
    EXPECT_EQ(again.lines.size(), document.lines.size());
    // Only CDS rows and the features sharing their starts differ.
    std::size_t differing = 0;
    // Lines can be compared by index because the rewrite keeps their number. A changed line must
    // carry a feature, so comments and directives have to come through untouched.
    for (std::size_t l = 0; l < document.lines.size(); ++l)
        if (document.lines[l].text != again.lines[l].text) {
            ++differing;
            ASSERT_GE(document.lines[l].feature, 0) << document.lines[l].text;
        }
    // At most one gene in seven is moved, yet at least as many lines must differ as there are
    // CDSs, so rows of unmoved genes are expected to change too.
    EXPECT_GE(differing, cds.size());
    testing::expectValidByGenometools(output);

    const std::optional<GeneticCode> code = geneticCodeOf(c.table);
    ASSERT_TRUE(code);
    const std::string proteins = formatProteinFasta(cds, outcomes, genome, *code);
    EXPECT_GE(static_cast<std::size_t>(std::count(proteins.begin(), proteins.end(), '>')), result.genes.size());
    // The annotated genes read in their own table have no inner stop, but
    // for the selenoproteins the file marks (transl_except).
    std::size_t translated = 0;
    std::size_t tgaInside = 0;
    for (std::size_t i = 0; i < cds.size(); ++i) {
        // The outcome is copied and set back to the annotated ends, because the codon added by a
        // made-up move could itself be a stop.
        CdsOutcome annotated = outcomes[i];
        annotated.left = cds[i].left;
        annotated.right = cds[i].right;
        if (!hasSequenceEntry(cds[i], annotated, genome) || outcomes[i].status == CdsStatus::passed) continue;
        ++translated;
        const std::string_view digits = cdsDigits(cds[i], annotated, genome);
        const std::string protein = translateCoded(digits, *code);
        const bool marked = attributeValue(document.features[static_cast<std::size_t>(cds[i].feature)], "transl_except");
        if (!marked) {
            // The whole protein is searched, so this also relies on the closing stop not being
            // written as an asterisk.
            EXPECT_EQ(protein.find('*'), std::string::npos) << cds[i].id << ' ' << protein;
        }
        // Starts behind the start codon and ends before the last one: with 12 digits only the
        // codons at 3 and 6 are visited. The digits stand for A, C, G and T as 0 to 3.
        for (std::size_t codon = 3; codon + 3 < digits.size(); codon += 3) {
            if (digits.substr(codon, 3) != "320") continue;  // TGA
            ++tgaInside;
            if (c.table == 4) {
                EXPECT_EQ(protein[codon / 3], 'W') << cds[i].id;
            }
        }
    }
    EXPECT_GT(translated, 400u);
    // Mycoplasma genes are full of TGA codons; with table 11 they would be stops.
    if (c.table == 4) {
        // Shows that the check for W above really ran on many codons.
        EXPECT_GT(tgaInside, 1000u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SharedGenomes, RealAnnotation,
    ::testing::Values(RealCase{"ecoli_k12_mg1655.fna.gz", "ecoli_k12_mg1655.refseq.gff.gz", 11},
                      RealCase{"Mycoplasma_genitalium_g37.ASM2732v1.dna.toplevel.fa.gz",
                               "Mycoplasma_genitalium_g37.ASM2732v1.46.gff3.gz", 4},
                      RealCase{"Pseudomonas_fluorescens.ASM73042v1.dna.toplevel.fa.gz",
                               "Pseudomonas_fluorescens.ASM73042v1.46.gff3.gz", 11}),
    [](const ::testing::TestParamInfo<RealCase>& info) {
        // Test names may hold only letters, digits and underscores, so the file names cannot
        // serve. Names must also differ, so a further genome needs a branch of its own here.
        return std::string(info.param.table == 4 ? "Mgenitalium" : info.index == 0 ? "Ecoli" : "Pfluorescens");
    });

}  // namespace
}  // namespace velmora
