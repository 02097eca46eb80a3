#pragma once
// The site terms of the extended choice: what a start reads at its own site
// (its overlap with the stop codon of the gene before it on the strand, the
// 4-mers of its ribosome binding site window, its codon), and the log ratios
// learned from the current starts against the candidates.
//
// Everything is in the strand frame of the gene's own strand text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "annotation/gene_record.h"

namespace velmora {

// The ribosome binding site window of a start p is [p - rbsWindowBegin, p - rbsWindowEnd):
// 17 bases holding 14 4-mers. A window is taken whole or not at all: one that
// begins before its text or holds a non-base symbol counts no 4-mer, falls in
// no class and gives R = 0.
inline constexpr std::int32_t rbsWindowBegin = 20;
inline constexpr std::int32_t rbsWindowEnd = 3;
inline constexpr std::int32_t rbsKmers = rbsWindowBegin - rbsWindowEnd - 3;
// Lower edges of the classes of a window's best 4-mer weight; class = edges <= r.
inline constexpr std::array<double, 7> rbsClassEdges{0, 0.5, 1, 1.5, 2, 2.5, 3};
inline constexpr std::int32_t rbsClasses = static_cast<std::int32_t>(rbsClassEdges.size()) + 1;

// Overlap classes of a start with its neighbour's stop codon.
inline constexpr std::int32_t overlapFourBases = 0;  // d = -4: the stop codon begins one base into the start codon
inline constexpr std::int32_t overlapOneBase = 1;    // d = -1: the stop codon's last base is the start's first
inline constexpr std::int32_t overlapOther = 2;      // any other distance, or no neighbour

// Index of each gene's neighbour, or -1: the gene of the same record and
// strand whose right is the largest below the gene's own right (of several
// with that right, any: only the right is used). genes are in
// the strand frame, where a larger right lies further along the strand, so
// the neighbour is the gene just upstream. Rights do not move in training, so
// the list made from the initial genes holds for the run.
std::vector<std::int32_t> findNeighbours(const std::vector<GeneRecord>& genes);

// The right of gene g's neighbour, or -1 when it has none.
std::int64_t neighbourRightOf(const std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& neighbours,
                              std::size_t g);

// Overlap class of a start at p given the neighbour's right (strand frame);
// a negative neighbourRight means no neighbour.
std::int32_t overlapClass(std::int64_t p, std::int64_t neighbourRight);

// What a pass reads at one site (a current start or a candidate).
struct SiteReading {
    std::array<std::uint8_t, rbsKmers> kmers{};  // the 4-mers of its ribosome binding site window, in order
    bool seen = false;                           // the window lies inside the text and holds only bases
    std::int8_t overlap = overlapOther;          // overlap class with the gene's neighbour
    std::int8_t codon = -1;                      // codon code, -1 when it holds a non-base symbol or leaves text
};

// The reading of the site at p of text; neighbourRight as in overlapClass.
SiteReading readSite(std::string_view text, std::int64_t p, std::int64_t neighbourRight);

// Counts over a set of sites: overlap classes, the 4-mers of the windows seen,
// codons. The 4-mers go to two tables in turn, so that a run of one 4-mer
// does not wait on its own last increment.
struct SiteTally {
    std::array<std::int64_t, 3> overlap{};
    std::array<std::array<std::int64_t, 256>, 2> kmers{};
    std::array<std::int64_t, 64> codons{};

    void add(const SiteReading& site) {
        ++overlap[static_cast<std::size_t>(site.overlap)];
        if (site.seen)
            for (std::size_t i = 0; i < site.kmers.size(); ++i) ++kmers[i & 1][site.kmers[i]];
        if (site.codon >= 0) ++codons[static_cast<std::size_t>(site.codon)];
    }
    // Adds another tally's counts: whole numbers, so tallies of parts add up
    // to the tally of the whole in any order.
    void add(const SiteTally& other) {
        for (std::size_t k = 0; k < overlap.size(); ++k) overlap[k] += other.overlap[k];
        for (std::size_t t = 0; t < kmers.size(); ++t)
            for (std::size_t w = 0; w < kmers[t].size(); ++w) kmers[t][w] += other.kmers[t][w];
        for (std::size_t c = 0; c < codons.size(); ++c) codons[c] += other.codons[c];
    }
};

// The learned tables: each an add-one log ratio, current starts against candidates.
struct SiteTerms {
    std::array<double, 3> overlap{};       // O by overlap class
    std::array<double, 256> rbsKmer{};     // ρ(w) by 4-mer code
    std::array<double, rbsClasses> rbs{};  // R by class of the window's best ρ
    // S by codon code: ln[(h+1)/(H+N)] - ln[(a+1)/(A+N)] with N the number of
    // codons seen at a start or a candidate, one pseudocount per category as
    // in the other terms; 0 for a codon seen at neither.
    std::array<double, 64> startCodon{};
};

// O, ρ and S from the tallies of the current starts and of the candidates.
void learnSiteTables(const SiteTally& starts, const SiteTally& candidates, SiteTerms& terms);

// Class of a site's ribosome binding site window under terms.rbsKmer (the
// number of class edges at or below its best 4-mer's ρ), or -1 when the
// window was not seen.
std::int32_t rbsClass(const SiteTerms& terms, const SiteReading& site);

// The class of each 4-mer's ρ, as rbsClass counts edges. A window's class is
// the largest of its 4-mers' classes (the class grows with ρ), so a pass can
// class every candidate with small integers, and keep the classes while
// these do not change.
using RbsKmerClasses = std::array<std::int8_t, 256>;
RbsKmerClasses rbsKmerClasses(const SiteTerms& terms);

// rbsClass(terms, site) from the 4-mer classes of terms.
std::int32_t rbsClass(const RbsKmerClasses& classes, const SiteReading& site);

// R from the class counts of the current starts and of the candidates.
void learnRbsClasses(const std::array<std::int64_t, rbsClasses>& starts,
                     const std::array<std::int64_t, rbsClasses>& candidates, SiteTerms& terms);

}  // namespace velmora
