/*
 * Builds a complete made-up run for report code to print: random letters for two records, genes
 * with an annotated and a corrected position, site models and run settings. Nothing here runs the
 * correction; posteriors, models and stage figures are invented, while the coordinates and the
 * codons planted in the letters are made to fit each other. One random engine feeds the genes and
 * then the models, so an added or moved draw changes what is drawn after it. The genome is encoded
 * only after the last codon has been planted.
 */
#include "report/synthetic_run.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "input/nucleotide_coding.h"
#include "support/test_support.h"

namespace velmora::testing {

namespace {

constexpr std::int32_t upstream = 30;
constexpr std::int32_t downstream = 20;

// Planted codon at a gene's start along its strand (letters of the forward strand, 1-based coordinate).
void plantCodon(std::string& letters, std::size_t recordOffset, bool forward, std::int32_t start, const char* codon) {
    const std::string text = forward ? std::string(codon) : reverseComplement(codon);
    // A reverse gene starts at its highest coordinate, and its codon covers start - 2 to start.
    // For start 100 that is index 97 to 99 of the record, holding CAT for ATG.
    const std::size_t first = recordOffset + static_cast<std::size_t>(forward ? start - 1 : start - 3);
    letters.replace(first, 3, text);
}

SiteModel productModel(const std::vector<std::array<double, 4>>& marginals) {
    // Order 2: the joint of three bases as the product of their marginals.
    SiteModel model;
    model.rows = 64;
    model.columns = static_cast<std::int32_t>(marginals.size());
    model.values.resize(64 * marginals.size());
    const std::array<double, 4> uniform{0.25, 0.25, 0.25, 0.25};
    for (std::size_t c = 0; c < marginals.size(); ++c)
        for (std::size_t r = 0; r < 64; ++r) {
            const auto& m1 = c + 1 < marginals.size() ? marginals[c + 1] : uniform;
            const auto& m2 = c + 2 < marginals.size() ? marginals[c + 2] : uniform;
            // A row number packs three bases, two bits each, the first one highest: row 14 is 0,
            // 3, 2, or ATG. Past the last column there are no marginals, so uniform ones stand in.
            model.values[r * marginals.size() + c] = std::log(marginals[c][r >> 4] * m1[(r >> 2) & 3] * m2[r & 3]);
        }
    return model;
}

std::vector<std::array<double, 4>> marginals(std::mt19937& random, bool planted) {
    std::uniform_real_distribution<double> jitter(0.8, 1.2);
    std::vector<std::array<double, 4>> columns(upstream + 3 + downstream);
    for (auto& column : columns) {
        double total = 0;
        for (double& p : column) total += p = jitter(random);
        for (double& p : column) p /= total;
    }
    const auto set = [&](std::size_t c, std::array<double, 4> p) { columns[c] = p; };
    set(upstream, {0.80, 0.02, 0.12, 0.06});  // A, G, T: ATG GTG TTG
    set(upstream + 1, {0.01, 0.01, 0.01, 0.97});
    set(upstream + 2, {0.01, 0.01, 0.97, 0.01});
    // Columns 17 to 21 favour G, which leaves 8 columns before the start codon at column 30. The
    // start codon columns are set in every model, planted or not.
    if (planted)
        for (std::size_t c = upstream - 13; c < upstream - 8; ++c) set(c, {0.2, 0.05, 0.7, 0.05});  // GGAGG-like
    return columns;
}

}  // namespace

SyntheticRun makeSyntheticRun(std::size_t genes, unsigned seed, const std::string& name) {
    SyntheticRun run;
    std::mt19937 random(seed);
    const std::size_t lengths[2] = {std::max<std::size_t>(20000, genes * 700), 30000};
    std::string letters = randomBases(lengths[0] + lengths[1], seed);
    const std::size_t offsets[2] = {0, lengths[0]};
    const char* codons[] = {"ATG", "ATG", "ATG", "ATG", "GTG", "TTG"};

    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_real_distribution<double> unit(0, 1);
    for (std::size_t i = 0; i < genes; ++i) {
        const std::size_t record = i % 10 == 9 ? 1 : 0;
        const std::int32_t recordLength = static_cast<std::int32_t>(lengths[record]);
        const bool forward = i % 3 != 0;
        const std::int32_t codonsLong = 100 + pick(random) * 3;
        // Shift in codons, upstream positive: most genes keep their start.
        const int roll = pick(random);
        std::int32_t shift = 0;
        // Rolls 70 to 96 move the start 1 to 12 codons upstream and 97 to 99 move it 51 to 90; 55
        // to 68 move it 1 to 8 downstream and 69 moves it 51 to 70. Below 55 it stays.
        if (roll >= 70) shift = roll >= 97 ? 51 + pick(random) % 40 : 1 + pick(random) % 12;
        else if (roll >= 55) shift = roll == 69 ? -(51 + pick(random) % 20) : -(1 + pick(random) % 8);
        // Room for the longest gene (shift at most 90 codons either way) and a margin at both ends.
        const std::int32_t room = 3 * (codonsLong + 100) + 800;
        // The divisor stays positive: room is at most 3 * 497 + 800 = 2291 and either record has
        // at least 20000 bases. The 400 bases on the left also cover an initial start up to 210
        // bases before the corrected one.
        const std::int32_t left = 400 + static_cast<std::int32_t>(static_cast<std::size_t>(random()) %
                                                                   static_cast<std::size_t>(recordLength - room));
        GeneResult gene;
        gene.scored = pick(random) >= 4;
        if (!gene.scored) shift = 0;
        GeneRecord& initial = gene.initial;
        initial.record = static_cast<std::int32_t>(record);
        initial.forward = forward;
        // The shorter of the two versions has codonsLong codons. With 100 codons, a shift of 5
        // gives a corrected gene of 315 bases and an initial one of 300; a shift of -5 gives 300
        // and 315. The stop end is the same in both.
        const std::int32_t correctedLength = 3 * (codonsLong + std::max(shift, 0));
        GeneRecord corrected = initial;
        if (forward) {
            corrected.left = left;
            corrected.right = left + correctedLength - 1;
            initial.left = corrected.left + 3 * shift;
            initial.right = corrected.right;
        } else {
            corrected.left = left;
            corrected.right = left + correctedLength - 1;
            initial.right = corrected.right - 3 * shift;
            initial.left = corrected.left;
        }
        if (gene.scored) {
            const double u = unit(random);
            // The cube pushes values towards 1: u = 0.5 gives 0.875, then 0.075 upstream and 0.05
            // downstream. The last is the remainder, so the three add up to 1.
            corrected.truePosterior = i % 50 == 0 ? 1.0 : 1 - u * u * u;
            corrected.upstreamPosterior = (1 - corrected.truePosterior) * 0.6;
            corrected.downstreamPosterior = 1 - corrected.truePosterior - corrected.upstreamPosterior;
        } else {
            corrected = initial;
        }
        plantCodon(letters, offsets[record], forward, forward ? initial.left : initial.right,
                   codons[static_cast<std::size_t>(pick(random)) % 6]);
        // A moved gene needs a start codon at both places. The shift is at least one whole codon,
        // so the two do not overlap.
        if (shift != 0)
            plantCodon(letters, offsets[record], forward, forward ? corrected.left : corrected.right,
                       codons[static_cast<std::size_t>(pick(random)) % 6]);
        gene.corrected = corrected;
        run.result.genes.push_back(gene);
    }
    std::vector<FastaRecord> records{{"chromosome", 0, lengths[0]}, {"plasmid <p1>", lengths[0], lengths[1]}};
    run.genome = buildBaseComposition(buildEncodedGenome(encodeSequence(letters)), records);

    run.result.parameters.trueModel = productModel(marginals(random, true));
    run.result.parameters.upstreamFalseModel = productModel(marginals(random, false));
    run.result.parameters.downstreamFalseModel = productModel(marginals(random, false));
    run.result.stages = {{0, {0.82, 0.95, 0.991, 1}}, {1, {0.97, 0.996, 1}}, {2, {0.993, 1}}};

    RunContext& context = run.context;
    context.name = name;
    context.passedBeforeEngine = {{"partial", 3}, {"pseudo", 1}};
    context.settings.startCodons = {14, 46, 62};       // ATG GTG TTG
    context.settings.stopCodons = {48, 50, 56};        // TAA TAG TGA
    // Must match the 53 columns of the models (30 + 3 + 20); maxOrder 2 likewise goes with their
    // 64 rows.
    context.settings.upstreamLength = upstream;
    context.settings.downstreamLength = downstream;
    context.settings.maxOrder = 2;
    context.settings.extendedScoring = true;
    context.settings.inputFormat = "GFF3";
    context.inputTrust = true;
    context.version = "1.0.0";
    context.genomePath = "genomes/" + name + ".fna.gz";
    context.annotationPath = "prodigal/" + name + " \"draft\".gff";
    context.runTimeSeconds = 1.25;
    context.outputs = {name + ".gff3", name + ".summary.json", name + ".report.html"};
    return run;
}

}  // namespace velmora::testing
