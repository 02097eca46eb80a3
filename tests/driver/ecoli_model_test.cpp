// A model learned on E. coli from Prodigal's genes, written and read back,
// applied to E. coli again and to E. coli cut into 10,000 contigs too short
// to train on. Without the data it skips, and fails under CI.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "annotation/gene_list_reader.h"
#include "input/model_file_reader.h"
#include "report/model_file_writer.h"
#include "report/tis_table.h"
#include "support/test_support.h"
#include "velmora/io.h"
#include "velmora/model_application.h"

namespace velmora {
namespace {

using testing::readFile;
using testing::runProgram;
using testing::ScratchDir;
using testing::writeFile;

// The settings of the correct form: the recommended ones with input trust.
RunSettings correctFormSettings() {
    RunSettings settings = recommendedSettings();
    // Both learning and applying run with these settings, so a difference between their results
    // comes from the model and not from the configuration.
    settings.inputTrust = true;
    return settings;
}

class EcoliModel : public ::testing::Test {
protected:
    struct Learned {
        BaseComposition genome;
        Annotation annotation;
        CorrectionResult run;
        LearnedModel model;  // as read back from its file
        std::string verified;  // the verified starts, record named as in the genome
    };

    static const Learned& learned() {
        // The lambda runs once, on the first call, and the tests of this process share its result.
        // It uses EXPECT because ASSERT needs a function returning void, so a failed step is
        // reported once and the incomplete result is still handed out.
        static const Learned made = [] {
            Learned l;
            EXPECT_FALSE(readGenome(testing::sharedDataDir() + "/ecoli_k12_mg1655.fna.gz", l.genome));
            EXPECT_FALSE(readAnnotation(VELMORA_PRODIGAL_CACHE, "GFF3", l.genome, l.annotation));
            const StageResult trained = correctStarts(l.genome, l.annotation.genes, correctFormSettings(), l.run);
            EXPECT_FALSE(trained) << trained->message;
            // The text of the model is parsed straight back, so the tests score with what survives
            // formatting and reading, not with the model held in l.run.
            const StageResult read = readModelFile(formatModelFile(l.run.model), "ecoli.model.txt", l.model);
            EXPECT_FALSE(read) << read->message;
            std::istringstream verified(readFile(testing::sharedDataDir() + "/ecoli_k12_mg1655.verified_starts.gff"));
            std::string line;
            while (std::getline(verified, line)) {
                // A match at position 0 makes this a prefix test. The name is 9 characters long,
                // so "NC_000913" before the tab becomes "NC_000913.3"; lines that begin otherwise
                // pass unchanged.
                if (line.rfind("NC_000913\t", 0) == 0) line.insert(9, ".3");
                l.verified += line + "\n";
            }
            return l;
        }();
        return made;
    }

    void SetUp() override {
        // Both checks come before any call of learned(), which reads these files and keeps its
        // result for good.
        VELMORA_REQUIRE(!testing::sharedDataDir().empty(),
                        "no shared E. coli data in " + testing::sourceDir() + "/../shared/data");
        VELMORA_REQUIRE(std::filesystem::exists(VELMORA_PRODIGAL_CACHE),
                        std::string("no Prodigal predictions at ") + VELMORA_PRODIGAL_CACHE);
    }

    // Of the 769 verified starts, how many the corrected genes of result start at.
    static int verifiedStarts(const CorrectionResult& result) {
        ScratchDir dir;
        std::vector<GeneRecord> corrected;
        for (const GeneResult& gene : result.genes) corrected.push_back(gene.corrected);
        // The copy is sorted, not the result itself, whose gene order the tests need when they
        // pair genes by index.
        sortForTable(corrected);
        std::string table;
        for (const GeneRecord& gene : corrected) appendTableLine(table, gene);
        writeFile(dir.file("verified.gff"), learned().verified);
        writeFile(dir.file("corrected.txt"), table);
        const auto compared = runProgram(testing::compareExecutable(), {dir.file("verified.gff"), dir.file("corrected.txt")}, "");
        EXPECT_EQ(compared.status, 0) << compared.output;
        const std::string label = "  of these with the same start: ";
        const std::size_t at = compared.output.find(label);
        if (at == std::string::npos) {
            ADD_FAILURE() << compared.output;
            return -1;
        }
        // The number begins right after the label and stoi stops at the first character that is
        // not a digit. A missing label has already been recorded as a failure, so -1 only ends the
        // function.
        return std::stoi(compared.output.substr(at + label.size()));
    }
};

// Within 0.3 points of 769 is within 2 genes.
TEST_F(EcoliModel, AppliedToItsOwnGenomeItGivesTheStartsOfTheRunThatLearnedIt) {
    const Learned& l = learned();
    CorrectionResult applied;
    const StageResult failure = applyModel(l.genome, l.annotation.genes, l.model, correctFormSettings(), applied);
    ASSERT_FALSE(failure) << failure->message;
    const int ran = verifiedStarts(l.run);
    const int scored = verifiedStarts(applied);
    std::size_t differ = 0;
    // Genes are paired by index, so both results must list them in the order of the annotation.
    // Both ends are compared because a start is the left end on the forward strand and the right
    // end on the reverse strand.
    for (std::size_t g = 0; g < applied.genes.size(); ++g)
        differ += applied.genes[g].corrected.left != l.run.genes[g].corrected.left ||
                  applied.genes[g].corrected.right != l.run.genes[g].corrected.right;
    std::cout << "E. coli model on E. coli: " << scored << " of 769 verified starts (the run that learned it: " << ran
              << "); " << differ << " of " << applied.genes.size() << " genes start elsewhere\n";
    RecordProperty("verified_same_starts", scored);
    EXPECT_LE(std::abs(scored - ran), 2);
    // The difference alone would also pass if both runs got worse together. This floor, about
    // 97.5% of 769, catches that.
    EXPECT_GE(scored, 750);
    EXPECT_EQ(differ, 0u);
}

// The start codon of the gene's reading frame furthest upstream, scanning
// back from its annotated start to the first stop in frame (strand text,
// 0-based, start codon's first base), or -1.
std::int64_t firstStartOf(const std::string& text, std::int64_t start) {
    auto codonAt = [&](std::int64_t p) { return text.substr(static_cast<std::size_t>(p), 3); };
    std::int64_t first = -1;
    // Steps of 3 stay in frame, and each start codon found replaces the one before, so the
    // furthest wins. In "ATGAAAGTG" from 6, GTG gives 6 and then ATG gives 0; with TAA in the
    // middle the scan ends and 6 is returned.
    for (std::int64_t p = start; p >= 0; p -= 3) {
        const std::string codon = codonAt(p);
        if (codon == "TAA" || codon == "TAG" || codon == "TGA") break;
        if (codon == "ATG" || codon == "GTG" || codon == "TTG") first = p;
    }
    return first;
}

std::string reverseComplementOf(const std::string& bases) {
    std::string out(bases.rbegin(), bases.rend());
    // The bases are already reversed here, so only the complement is left: "AACG" was turned into
    // "GCAA" and becomes "CGTT". A character other than upper-case A, C, G or T becomes N.
    for (char& c : out) c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : c == 'T' ? 'A' : 'N';
    return out;
}

TEST_F(EcoliModel, ItScoresEColiCutIntoTenThousandContigs) {
    const Learned& l = learned();
    const std::string genome =
        runProgram("/bin/gzip", {"-dc", testing::sharedDataDir() + "/ecoli_k12_mg1655.fna.gz"}, "").output;
    std::string bases;
    for (std::size_t i = genome.find('\n') + 1; i < genome.size(); ++i)
        if (genome[i] != '\n') bases += genome[i];
    // The exact length shows that decompression worked and that only sequence was collected, which
    // the contig bounds below depend on.
    ASSERT_EQ(bases.size(), 4641652u);
    constexpr std::size_t contigs = 10000;
    std::string fasta;
    std::vector<std::size_t> begins;
    for (std::size_t c = 0; c < contigs; ++c) {
        // Multiplying before dividing spreads the remainder, and each end is the next begin, so no
        // base is lost or used twice. Contig 0 covers 0 to 464 and contig 6 covers 2784 to 3249,
        // end excluded: lengths 464 and 465. The product exceeds 32 bits.
        const std::size_t begin = c * bases.size() / contigs, end = (c + 1) * bases.size() / contigs;
        begins.push_back(begin);
        fasta += ">contig" + std::to_string(c + 1) + "\n" + bases.substr(begin, end - begin) + "\n";
    }
    // The closing entry lets begins[c + 1] give the end of the last contig too.
    begins.push_back(bases.size());
    BaseComposition cut;
    ASSERT_FALSE(readGenomeBytes(fasta, "ecoli_contigs.fna", cut));
    ASSERT_EQ(cut.records.size(), contigs);

    // Prodigal's genes that lie inside one contig, in its coordinates, as the
    // gene list rules take them.
    std::vector<GeneRecord> genes;
    for (const GeneRecord& gene : l.annotation.genes) {
        // The contig is the last one beginning at or before the gene's 0-based left base. For left
        // 465 that base is 464, the search stops at entry 2, and the contig is 1; left 464 still
        // falls in contig 0.
        const auto c = static_cast<std::size_t>(
            std::upper_bound(begins.begin(), begins.end(), static_cast<std::size_t>(gene.left - 1)) - begins.begin() - 1);
        const std::int64_t length = static_cast<std::int64_t>(begins[c + 1] - begins[c]);
        GeneRecord moved = gene;
        moved.record = static_cast<std::int32_t>(c);
        moved.left = gene.left - static_cast<std::int32_t>(begins[c]);
        moved.right = gene.right - static_cast<std::int32_t>(begins[c]);
        // The left end lies in the contig by the search above, so only the right end can run past
        // it.
        if (moved.right > length || !keepGene(moved.left, moved.right, static_cast<std::int32_t>(length)))
            continue;
        genes.push_back(moved);
    }
    ASSERT_GT(genes.size(), 100u);

    CorrectionResult trained;
    // Training on them alone finds too little to learn from.
    const StageResult lack = correctStarts(cut, genes, correctFormSettings(), trained);
    // Training that succeeds is accepted as well; a failure must be of this one kind.
    if (lack) {
        EXPECT_TRUE(isLackOfTrainingData(*lack)) << lack->message;
    }
    std::cout << "training on the contigs: " << (lack ? lack->message : std::string("ran")) << "\n";

    CorrectionResult applied;
    const StageResult failure = applyModel(cut, genes, l.model, correctFormSettings(), applied);
    ASSERT_FALSE(failure) << failure->message;
    ASSERT_EQ(applied.genes.size(), genes.size());
    // Room for the windows: 30 bases before the frame's first start codon, 20 after the stop codon.
    std::size_t roomy = 0, scored = 0;
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const GeneRecord& gene = genes[g];
        const std::size_t c = static_cast<std::size_t>(gene.record);
        const std::string contig = bases.substr(begins[c], begins[c + 1] - begins[c]);
        const std::int64_t n = static_cast<std::int64_t>(contig.size());
        const std::string text = gene.forward ? contig : reverseComplementOf(contig);
        // A reverse gene is measured from the contig's right end. With n = 464, left 101 and right
        // 400, it starts at 64 and its stop codon at 361; on the forward strand these are 100 and
        // 397.
        const std::int64_t start = gene.forward ? gene.left - 1 : n - gene.right;
        const std::int64_t stop = gene.forward ? gene.right - 3 : n - gene.left - 2;
        const std::int64_t first = firstStartOf(text, start);
        // The lower limit of 30 also rules out the -1 of a frame without a start codon.
        const bool room = first >= 30 && stop + 3 + 20 <= n;
        roomy += room;
        scored += applied.genes[g].scored;
        // Equality checks both directions: a gene with room must be scored, and one without must
        // be left unscored.
        EXPECT_EQ(applied.genes[g].scored, room) << "gene " << g + 1 << " on contig" << c + 1;
    }
    std::cout << "E. coli model on E. coli in 10000 contigs: " << genes.size() << " genes inside a contig, " << scored
              << " scored (" << roomy << " with room for their windows)\n";
    // Without this, the loop would also pass if no gene had room and none was scored.
    EXPECT_GT(scored, 0u);
}

}  // namespace
}  // namespace velmora
