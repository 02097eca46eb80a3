#pragma once
// A synthetic genome whose true translation starts are known: genes on both
// strands with a binding-site-like motif before each true start, decoy start
// codons in frame before and after it, and an initial annotation in which a
// known share of the starts is wrong.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::testing {

// One planted gene, file frame: 1-based forward-strand positions, stop codon included.
struct PlantedGene {
    std::int32_t left = 0;            // leftmost base of the gene
    std::int32_t right = 0;           // rightmost base of the gene
    bool forward = true;              // true on the forward strand
    std::int32_t trueStart = 0;       // outer base of the true start codon: left on '+', right on '-'
    std::int32_t annotatedStart = 0;  // the same base of the start the initial annotation names
    std::int32_t upstreamDecoys = 0;  // in-frame start codons between the frame-bounding stop and the true start
};

struct PlantedGenome {
    std::string bases;               // the genome as letters A, C, G, T
    std::vector<PlantedGene> genes;  // in ascending order of left
};

struct PlantedGenomeOptions {
    std::uint32_t seed = 20240611;
    std::int32_t geneCount = 440;
    std::int32_t minGeneLength = 300;  // bases, start and stop codon included
    std::int32_t maxGeneLength = 1500;
    std::int32_t minIntergenic = 50;  // bases between neighbouring genes
    std::int32_t maxIntergenic = 400;
    double wrongStartShare = 0.4;  // share of genes whose initial start is a decoy
};

// Builds the genome from options.seed alone; the same options give the same genome everywhere.
PlantedGenome buildPlantedGenome(const PlantedGenomeOptions& options = {});

// The initial annotation, one "left right strand" line per gene, with the
// annotated starts in place of the true ones.
std::string plantedAnnotation(const PlantedGenome& genome);

// The genome as a single-record FASTA text with lines of lineWidth letters.
std::string plantedFasta(const PlantedGenome& genome, const std::string& id, std::size_t lineWidth = 70);

}  // namespace velmora::testing
