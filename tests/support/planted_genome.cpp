#include "support/planted_genome.h"

#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>
#include <string_view>

#include "support/test_support.h"

namespace velmora::testing {

namespace {

// Draws built on the raw engine output only: std::mt19937 is fully specified,
// the standard distributions are not, and the genome must be the same on
// every standard library.
struct Draw {
    std::mt19937 engine;

    explicit Draw(std::uint32_t seed) : engine(seed) {}

    // Uniform in [0, 1) with 24-bit resolution.
    double unit() { return static_cast<double>(engine() >> 8) * (1.0 / 16777216.0); }
    // Uniform integer in [low, high].
    std::int32_t between(std::int32_t low, std::int32_t high) {
        const std::uint64_t range = static_cast<std::uint64_t>(high - low) + 1;
        return low + static_cast<std::int32_t>((static_cast<std::uint64_t>(engine()) * range) >> 32);
    }
    bool chance(double p) { return unit() < p; }
    // Index into weights, chosen in proportion to them.
    std::size_t weighted(const double* weights, std::size_t count) {
        double total = 0;
        for (std::size_t i = 0; i < count; ++i) total += weights[i];
        double target = unit() * total;
        for (std::size_t i = 0; i + 1 < count; ++i) {
            if (target < weights[i]) return i;
            target -= weights[i];
        }
        return count - 1;
    }
};

constexpr std::string_view letters = "ACGT";

// Intergenic DNA: somewhat AT-rich (A, C, G, T).
constexpr std::array<double, 4> intergenicWeights{0.32, 0.18, 0.18, 0.32};

char intergenicBase(Draw& draw) { return letters[draw.weighted(intergenicWeights.data(), 4)]; }

bool isStop(std::string_view codon) { return codon == "TAA" || codon == "TAG" || codon == "TGA"; }
// The start codons the test's settings name.
bool isStart(std::string_view codon) { return codon == "ATG" || codon == "GTG" || codon == "TTG"; }

// Codon usage: amino acids at the shares of a typical bacterial proteome
// (methionine, and so in-frame ATG, near 2.8%), each spread over its codons
// with a random bias, so that coding windows differ from intergenic ones.
struct CodonUsage {
    std::vector<std::string> codons;
    std::vector<double> weights;
};

// The standard genetic code, codons in the order TTT, TTC, TTA, TTG, TCT, ...
constexpr std::string_view geneticCode = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";
constexpr std::string_view codeOrder = "TCAG";
constexpr std::string_view aminoAcids = "ARNDCQEGHILKMFPSTWYV";
// Percent of residues, in the order of aminoAcids.
constexpr std::array<double, 20> aminoAcidShares{9.5,  5.5, 3.9, 5.1, 1.1, 4.4, 5.8, 7.4, 2.3, 6.0,
                                                 10.7, 4.4, 2.8, 3.9, 4.4, 5.8, 5.4, 1.5, 2.8, 7.1};

CodonUsage makeCodonUsage(Draw& draw) {
    CodonUsage usage;
    std::vector<char> residue;
    std::array<double, 20> synonymTotal{};
    for (std::size_t i = 0; i < geneticCode.size(); ++i) {
        if (geneticCode[i] == '*') continue;
        usage.codons.push_back(std::string{codeOrder[i / 16], codeOrder[i / 4 % 4], codeOrder[i % 4]});
        const double u = draw.unit();
        usage.weights.push_back(0.1 + u * u);
        residue.push_back(geneticCode[i]);
        synonymTotal[aminoAcids.find(geneticCode[i])] += usage.weights.back();
    }
    for (std::size_t c = 0; c < usage.codons.size(); ++c) {
        const std::size_t a = aminoAcids.find(residue[c]);
        usage.weights[c] *= aminoAcidShares[a] / synonymTotal[a];
    }
    return usage;
}

const std::string& drawCodon(Draw& draw, const CodonUsage& usage) {
    return usage.codons[draw.weighted(usage.weights.data(), usage.weights.size())];
}

// Binding-site-like motifs, strongest first, with their draw weights. Every
// planted gene carries a clear site: the test is about frames and strands, and
// weak sites would only blur the figure that shows a coordinate fault.
constexpr std::array<std::string_view, 3> motifVariants{"AGGAGG", "GGAGG", "AGGAG"};
constexpr std::array<double, 3> motifWeights{0.5, 0.3, 0.2};

std::string drawMotif(Draw& draw) {
    std::string motif(motifVariants[draw.weighted(motifWeights.data(), motifWeights.size())]);
    // A mismatch lies where it leaves four bases of AGGAGG in a row, so every
    // gene keeps a motif; a mismatch inside a four-letter motif would remove it.
    // It never brings in a T: every stop and start codon holds one, so a codon
    // lying wholly inside the motif can be neither.
    if (motif.size() >= 5 && draw.chance(0.1)) {
        const std::int32_t last = static_cast<std::int32_t>(motif.size()) - 1;
        const std::size_t at =
            static_cast<std::size_t>(draw.chance(0.5) ? draw.between(0, last - 4) : draw.between(4, last));
        static constexpr std::string_view others = "ACG";
        char replacement = motif[at];
        while (replacement == motif[at]) replacement = others[static_cast<std::size_t>(draw.between(0, 2))];
        motif[at] = replacement;
    }
    return motif;
}

std::string drawFrom(Draw& draw, const std::array<std::string_view, 3>& choices, const std::array<double, 3>& weights) {
    return std::string(choices[draw.weighted(weights.data(), weights.size())]);
}

constexpr std::array<std::string_view, 3> startCodons{"ATG", "GTG", "TTG"};
constexpr std::array<double, 3> trueStartWeights{0.80, 0.12, 0.08};
constexpr std::array<double, 3> decoyStartWeights{0.5, 0.3, 0.2};
constexpr std::array<std::string_view, 3> stopCodons{"TAA", "TGA", "TAG"};
constexpr std::array<double, 3> stopWeights{0.6, 0.3, 0.1};

// Writes one gene into text, which holds the gene's own strand from room bases
// before the start codon to the end of the stop codon (codons of the gene).
// Returns the number of planted upstream decoys.
std::int32_t plantGene(Draw& draw, const CodonUsage& usage, std::string& text, std::int32_t room, std::int32_t codons) {
    const std::int32_t s = room;  // first base of the true start codon
    text.replace(static_cast<std::size_t>(s), 3, drawFrom(draw, startCodons, trueStartWeights));
    for (std::int32_t c = 1; c + 1 < codons; ++c)
        text.replace(static_cast<std::size_t>(s + 3 * c), 3, drawCodon(draw, usage));
    text.replace(static_cast<std::size_t>(s + 3 * (codons - 1)), 3, drawFrom(draw, stopCodons, stopWeights));
    // A downstream decoy early in the body, where a wrong annotation would put it.
    const std::int32_t decoyCodon = draw.between(2, 30);
    text.replace(static_cast<std::size_t>(s + 3 * decoyCodon), 3, drawFrom(draw, startCodons, decoyStartWeights));

    const std::string motif = drawMotif(draw);
    const std::int32_t gap = draw.between(6, 8);  // bases between the motif's last base and the start codon
    const std::int32_t motifBegin = s - gap - static_cast<std::int32_t>(motif.size());
    text.replace(static_cast<std::size_t>(motifBegin), motif.size(), motif);

    // The open frame before the start: ext codons, then a stop that bounds it.
    const std::int32_t minExt = (gap + static_cast<std::int32_t>(motif.size()) + 2) / 3;
    const std::int32_t maxExt = std::min((room - 3) / 3, 40);
    if (maxExt < minExt) throw std::logic_error("planted genome: no room for the motif");
    const std::int32_t ext = draw.between(minExt, maxExt);
    text.replace(static_cast<std::size_t>(s - 3 * (ext + 1)), 3, drawFrom(draw, stopCodons, stopWeights));

    // Decoys keep clear of the motif (codon 6 ends 16 bases before the start).
    std::vector<std::int32_t> slots;
    for (std::int32_t k = 6; k <= ext; ++k) slots.push_back(k);
    std::int32_t decoys = draw.chance(0.25) ? 0 : draw.between(1, 3);
    decoys = std::min<std::int32_t>(decoys, static_cast<std::int32_t>(slots.size()));
    for (std::int32_t i = 0; i < decoys; ++i) {
        const std::int32_t pick = draw.between(i, static_cast<std::int32_t>(slots.size()) - 1);
        std::swap(slots[static_cast<std::size_t>(i)], slots[static_cast<std::size_t>(pick)]);
    }
    slots.resize(static_cast<std::size_t>(decoys));
    for (std::int32_t k : slots)
        text.replace(static_cast<std::size_t>(s - 3 * k), 3, drawFrom(draw, startCodons, decoyStartWeights));

    // Every other codon of the open frame is redrawn until it is neither a stop
    // (which would cut the frame) nor a start (so the decoys are exactly the
    // planted ones and only the true start has the motif before it).
    for (std::int32_t k = 1; k <= ext; ++k) {
        if (std::find(slots.begin(), slots.end(), k) != slots.end()) continue;
        const std::int32_t at = s - 3 * k;
        while (isStop(std::string_view(text).substr(static_cast<std::size_t>(at), 3)) ||
               isStart(std::string_view(text).substr(static_cast<std::size_t>(at), 3))) {
            for (std::int32_t i = at; i < at + 3; ++i)
                if (i < motifBegin || i >= motifBegin + static_cast<std::int32_t>(motif.size()))
                    text[static_cast<std::size_t>(i)] = intergenicBase(draw);
        }
    }
    return decoys;
}

// The in-frame start codons of the open frame that ends at the gene's stop,
// as offsets in text (the gene's own strand), ascending.
std::vector<std::int32_t> frameStarts(std::string_view text, std::int32_t stopAt) {
    std::vector<std::int32_t> starts;
    for (std::int32_t p = stopAt - 3; p >= 0; p -= 3) {
        const std::string_view codon = text.substr(static_cast<std::size_t>(p), 3);
        if (isStop(codon)) break;
        if (isStart(codon)) starts.push_back(p);
    }
    std::reverse(starts.begin(), starts.end());
    return starts;
}

}  // namespace

PlantedGenome buildPlantedGenome(const PlantedGenomeOptions& options) {
    Draw draw(options.seed);
    const CodonUsage usage = makeCodonUsage(draw);
    const std::size_t n = static_cast<std::size_t>(options.geneCount);

    std::vector<bool> forward(n);
    std::vector<std::int32_t> codons(n);
    std::vector<std::int32_t> gaps(n + 1);  // gaps[i] precedes gene i; gaps[n] ends the genome
    for (std::size_t i = 0; i < n; ++i) {
        forward[i] = draw.chance(0.5);
        codons[i] = draw.between(options.minGeneLength / 3, options.maxGeneLength / 3);
    }
    for (std::int32_t& gap : gaps) gap = draw.between(options.minIntergenic, options.maxIntergenic);

    PlantedGenome genome;
    std::vector<std::int32_t> begin(n);  // 0-based first base of each gene
    std::int64_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        total += gaps[i];
        begin[i] = static_cast<std::int32_t>(total);
        total += 3 * codons[i];
    }
    total += gaps[n];
    genome.bases.resize(static_cast<std::size_t>(total));
    for (char& base : genome.bases) base = intergenicBase(draw);

    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t length = 3 * codons[i];
        // The upstream room is the gap on the start's side; two genes whose
        // starts face each other share their gap half and half.
        std::int32_t room = 0;
        if (forward[i])
            room = (i > 0 && !forward[i - 1]) ? gaps[i] / 2 : gaps[i];
        else
            room = (i + 1 < n && forward[i + 1]) ? gaps[i + 1] / 2 : gaps[i + 1];
        const std::int32_t from = forward[i] ? begin[i] - room : begin[i];
        std::string text = genome.bases.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(room + length));
        if (!forward[i]) text = reverseComplement(text);
        const std::int32_t decoys = plantGene(draw, usage, text, room, codons[i]);
        if (!forward[i]) text = reverseComplement(text);
        genome.bases.replace(static_cast<std::size_t>(from), text.size(), text);

        PlantedGene gene;
        gene.left = begin[i] + 1;
        gene.right = begin[i] + length;
        gene.forward = forward[i];
        gene.trueStart = forward[i] ? gene.left : gene.right;
        gene.annotatedStart = gene.trueStart;
        gene.upstreamDecoys = decoys;
        genome.genes.push_back(gene);
    }

    // Exactly round(share * n) genes, chosen by a partial shuffle, get a decoy
    // start: upstream or downstream in equal measure where both exist.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    const std::size_t wrong = static_cast<std::size_t>(options.wrongStartShare * static_cast<double>(n) + 0.5);
    // Read the finished genome on each gene's strand, so accidental starts count too.
    const std::int32_t size = static_cast<std::int32_t>(genome.bases.size());
    const std::string reverse = reverseComplement(genome.bases);
    for (std::size_t i = 0; i < wrong; ++i) {
        const std::size_t pick =
            static_cast<std::size_t>(draw.between(static_cast<std::int32_t>(i), static_cast<std::int32_t>(n) - 1));
        std::swap(order[i], order[pick]);
        PlantedGene& gene = genome.genes[order[i]];
        const std::string& strand = gene.forward ? genome.bases : reverse;
        const std::int32_t start = gene.forward ? gene.left - 1 : size - gene.right;
        const std::int32_t stopAt = gene.forward ? gene.right - 3 : size - gene.left - 2;
        std::vector<std::int32_t> upstream, downstream;
        for (std::int32_t p : frameStarts(strand, stopAt)) {
            if (p < start) upstream.push_back(p);
            // Early in the gene, as a gene finder's wrong call would be.
            if (p > start && p < start + 3 * 40) downstream.push_back(p);
        }
        const bool up = !upstream.empty() && (downstream.empty() || draw.chance(0.5));
        const std::vector<std::int32_t>& choices = up ? upstream : downstream;
        if (choices.empty()) throw std::logic_error("planted genome: gene without a decoy start");
        const std::int32_t p =
            choices[static_cast<std::size_t>(draw.between(0, static_cast<std::int32_t>(choices.size()) - 1))];
        gene.annotatedStart = gene.forward ? p + 1 : size - p;
    }
    return genome;
}

std::string plantedAnnotation(const PlantedGenome& genome) {
    std::string out;
    for (const PlantedGene& gene : genome.genes) {
        const std::int32_t left = gene.forward ? gene.annotatedStart : gene.left;
        const std::int32_t right = gene.forward ? gene.right : gene.annotatedStart;
        out += std::to_string(left) + ' ' + std::to_string(right) + (gene.forward ? " +\n" : " -\n");
    }
    return out;
}

std::string plantedFasta(const PlantedGenome& genome, const std::string& id, std::size_t lineWidth) {
    std::string out = ">" + id + "\n";
    for (std::size_t i = 0; i < genome.bases.size(); i += lineWidth) {
        out.append(genome.bases, i, lineWidth);
        out += '\n';
    }
    return out;
}

}  // namespace velmora::testing
