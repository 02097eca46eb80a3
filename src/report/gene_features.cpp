/*
 * Formats genes as GFF3 CDS lines and as protein FASTA. Both formatters walk the genes through
 * featureOrder and name each by its rank there, so the IDs agree between the two files as long as
 * both get the same gene list. The sequence comes from geneDigits, which cuts a gene out of its
 * record's strand; translateCds and lettersOf then turn those digits into residues or bases.
 */
#include "report/gene_features.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "report/output_file.h"

namespace velmora {

namespace {

// Amino acids by codon code 16*d0 + 4*d1 + d2 (A=0, C=1, G=2, T=3), the
// standard code that table 11 shares for sense and stop codons.
constexpr std::array<char, 64> makeCodonTable() {
    // The usual listing runs in T, C, A, G order.
    constexpr const char* tcag = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";
    // Maps a base digit to its place in the listing. ATG has digits 0, 3, 2, so table slot 14
    // takes listing entry 16*2 + 4*0 + 3 = 35, an M.
    constexpr int tcagIndex[4] = {2, 1, 3, 0};  // A, C, G, T
    std::array<char, 64> table{};
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            for (int c = 0; c < 4; ++c) table[16 * a + 4 * b + c] = tcag[16 * tcagIndex[a] + 4 * tcagIndex[b] + tcagIndex[c]];
    return table;
}
constexpr std::array<char, 64> codonTable = makeCodonTable();

// Reads the codon that begins at digit i; the caller must make sure that i + 2 is still inside
// digits.
char aminoAcidAt(std::string_view digits, std::size_t i) {
    const unsigned a = static_cast<unsigned>(digits[i] - '0');
    const unsigned b = static_cast<unsigned>(digits[i + 1] - '0');
    const unsigned c = static_cast<unsigned>(digits[i + 2] - '0');
    // A value above 3 has a higher bit set and keeps it through the OR, so one test covers the
    // three symbols. A character below '0' wraps to a huge unsigned number and is caught too.
    if ((a | b | c) > 3) return 'X';
    return codonTable[16 * a + 4 * b + c];
}

std::string lettersOf(std::string_view digits) {
    std::string letters(digits.size(), 'N');
    for (std::size_t i = 0; i < digits.size(); ++i)
        if (digits[i] >= '0' && digits[i] <= '3') letters[i] = "ACGT"[digits[i] - '0'];
    return letters;
}

}  // namespace

std::string translateCds(std::string_view codingDigits) {
    std::string protein;
    const std::size_t codons = codingDigits.size() / 3;
    // With fewer than two whole codons nothing is left once the last one is dropped, and codons -
    // 1 below would wrap at zero.
    if (codons < 2) return protein;
    protein.reserve(codons - 1);
    protein += aminoAcidAt(codingDigits, 0) == 'X' ? 'X' : 'M';
    // The last codon is left out by position, whatever it reads. ATG AAA TAA has three codons, so
    // just c = 1 is read here and the protein is MK.
    for (std::size_t c = 1; c + 1 < codons; ++c) protein += aminoAcidAt(codingDigits, 3 * c);
    return protein;
}

// Returns a view into the strand, not a copy. On the reverse strand coordinate p sits at index
// size - p, so the gene begins at its right end: in a record of 100 bases, a gene at 61..90 begins
// at index 10 and runs for 30 digits.
std::string_view geneDigits(const BaseComposition& composition, const GeneRecord& gene) {
    const std::string_view strand = recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward);
    const std::size_t length = static_cast<std::size_t>(gene.right - gene.left + 1);
    const std::size_t begin = gene.forward ? static_cast<std::size_t>(gene.left - 1)
                                           : strand.size() - static_cast<std::size_t>(gene.right);
    return strand.substr(begin, length);
}

std::vector<std::size_t> featureOrder(const std::vector<GeneRecord>& genes) {
    std::vector<std::size_t> order(genes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts indexes rather than genes, so callers can look up parallel lists with the same index.
    // Genes with equal record and ends keep their input order, which keeps their IDs stable.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (genes[a].record != genes[b].record) return genes[a].record < genes[b].record;
        if (genes[a].left != genes[b].left) return genes[a].left < genes[b].left;
        return genes[a].right < genes[b].right;
    });
    return order;
}

std::string featureId(std::size_t rank) {
    std::string number = std::to_string(rank + 1);
    // Rank 0 gives 00001; from 100000 on the number simply grows wider.
    if (number.size() < 5) number.insert(0, 5 - number.size(), '0');
    return "velmora_" + number;
}

std::string formatGff3(const std::vector<GeneRecord>& genes, const std::vector<GeneRecord>& initialGenes,
                       const BaseComposition& composition) {
    std::string out = "##gff-version 3\n";
    for (std::size_t r = 0; r < composition.records.size(); ++r)
        out += "##sequence-region " + gff3Seqid(composition.records[r].id, r) + " 1 " +
               std::to_string(composition.records[r].length) + "\n";
    const std::vector<std::size_t> order = featureOrder(genes);
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        const GeneRecord& gene = genes[order[rank]];
        // The initial gene is found by the original index, not by rank, so initialGenes must be at
        // least as long as genes and in the same order.
        const GeneRecord& initial = initialGenes[order[rank]];
        const std::size_t record = static_cast<std::size_t>(gene.record);
        out += gff3Seqid(composition.records[record].id, record);
        out += "\tVelmora\tCDS\t" + std::to_string(gene.left) + '\t' + std::to_string(gene.right) + '\t';
        // The true posterior fills the GFF3 score column and is repeated as an attribute below.
        appendReal(out, gene.truePosterior);
        out += gene.forward ? "\t+\t0\t" : "\t-\t0\t";
        out += "ID=" + featureId(rank);
        out += ";start_codon=" + lettersOf(geneDigits(composition, gene).substr(0, 3));
        out += ";upstream_posterior=";
        appendReal(out, gene.upstreamPosterior);
        out += ";true_posterior=";
        appendReal(out, gene.truePosterior);
        out += ";downstream_posterior=";
        appendReal(out, gene.downstreamPosterior);
        // A gene starts at its left end on the forward strand and at its right end on the reverse.
        // A forward start moved from 130 to 100, or a reverse one from 200 to 230, gives a shift
        // of 10 codons; an unmoved start gets neither attribute.
        const std::int32_t start = gene.forward ? gene.left : gene.right;
        const std::int32_t initialStart = initial.forward ? initial.left : initial.right;
        if (start != initialStart) {
            // Positive: the corrected start lies upstream of the initial one.
            const std::int32_t shift = gene.forward ? (initialStart - start) / 3 : (start - initialStart) / 3;
            out += ";initial_start=" + std::to_string(initialStart) + ";shift_codons=" + std::to_string(shift);
        }
        out += '\n';
    }
    return out;
}

std::string formatProteins(const std::vector<GeneRecord>& genes, const BaseComposition& composition) {
    std::string out;
    const std::vector<std::size_t> order = featureOrder(genes);
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        const GeneRecord& gene = genes[order[rank]];
        const std::size_t record = static_cast<std::size_t>(gene.record);
        out += '>' + featureId(rank) + ' ' + gff3Seqid(composition.records[record].id, record) + ':' +
               std::to_string(gene.left) + ".." + std::to_string(gene.right) + (gene.forward ? " +" : " -") + '\n';
        const std::string protein = translateCds(geneDigits(composition, gene));
        // Lines hold 60 residues; append clips the last one. An empty protein leaves its header
        // line alone.
        for (std::size_t i = 0; i < protein.size(); i += 60) {
            out.append(protein, i, 60);
            out += '\n';
        }
    }
    return out;
}

StageResult writeGff3(const std::string& path, const std::vector<GeneRecord>& genes,
                      const std::vector<GeneRecord>& initialGenes, const BaseComposition& composition) {
    return writeTextFile(path, formatGff3(genes, initialGenes, composition));
}

StageResult writeProteins(const std::string& path, const std::vector<GeneRecord>& genes,
                          const BaseComposition& composition) {
    return writeTextFile(path, formatProteins(genes, composition));
}

}  // namespace velmora
