#pragma once
// The extended start choice of a training pass: besides the site models'
// posteriors, a candidate is weighed by the coding evidence downstream of it
// (model/coding_evidence.h), by what it reads at its own site
// (model/site_terms.h) and by the motif before it (model/upstream_motif.h).
// The terms are learned anew every pass from the starts the pass began with,
// so they follow the labels the site models were trained on. The capped
// candidates train the term tables; every candidate is weighed.
//
// Everything is in the strand frame of the gene's own strand text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "annotation/gene_record.h"
#include "input/base_composition.h"
#include "model/coding_evidence.h"
#include "model/scoring.h"
#include "model/site_terms.h"
#include "model/unfilled_allocator.h"
#include "model/upstream_motif.h"

namespace velmora {

// Weights of the terms in V = 0.7 T + 0.3 C + 1.0 O + 0.3 R + 0.2 S + 0.35 M.
inline constexpr double siteWeight = 0.7;
inline constexpr double codingWeight = 0.3;
inline constexpr double overlapWeight = 1.0;
inline constexpr double rbsWeight = 0.3;
inline constexpr double startCodonWeight = 0.2;
inline constexpr double motifWeight = 0.35;

// A gene's candidates in a pool shared by all genes: pool[first, first + count),
// ascending and in frame with each other. count is 0 for a gene that fails the
// scoring gate or has no candidate.
struct CandidateRange {
    std::size_t first = 0;  // index of the gene's first candidate in the pool
    std::size_t count = 0;  // its candidates before the cap
    friend bool operator==(const CandidateRange&, const CandidateRange&) = default;
};

// What the last pass's choice saw for one gene: enough to weigh the
// annotated start against the chosen one after training.
struct GeneChoice {
    bool weighed = false;           // the gene had candidates and one could compete
    std::int32_t chosen = -1;       // the chosen start (strand frame)
    double value = 0;               // its V
    double runnerUp = 0;            // the best V of the other candidates; -inf when there is none
    bool annotatedWeighed = false;  // the annotated start was one of the candidates, with a V
    double annotatedValue = 0;      // its V
    PosteriorTriple annotatedTriple;
};

// What the extended choice keeps for the run: the background, the neighbours,
// the annotated starts, the coding counts (which follow the genes' starts),
// the motif (warm-started pass after pass), the readings of the current
// stage's candidates and what the last pass chose.
struct ExtendedState {
    ExtendedBackground background;
    std::vector<std::int32_t> neighbours;       // findNeighbours of the run's initial genes
    std::vector<std::int32_t> annotatedStarts;  // the run's initial lefts (strand frame)
    CodingCounts coding;
    UpstreamMotif motif;
    // By pool index: every candidate of every range, uncapped (readCandidateSites).
    UnfilledVector<SiteReading> candidateReadings;
    UnfilledVector<MotifQuads> candidateQuads;
    UnfilledVector<std::uint8_t> candidateRegionWhole;  // its motif region lies in the text, bases only
    // By gene: its text holds only bases from 5 before its first candidate to its stop.
    std::vector<std::uint8_t> basesOnly;
    // What the readings were read for: a stage with the same candidates keeps them.
    UnfilledVector<std::int32_t> readPool;
    std::vector<CandidateRange> readRanges;
    std::vector<std::int64_t> readGenes;  // per gene: record, strand and right
    std::vector<GeneChoice> choices;  // per gene, from the last pass's choice
    // Workers of the per-gene loops (0: every core); nothing learned depends on it.
    std::int32_t threads = 1;
    // Scratch of learnExtendedTerms and the choice, reused between passes.
    UnfilledVector<SiteReading> startReadings;  // per gene: its current start, read when it trains the site terms
    UnfilledVector<std::int8_t> candidateClasses;
    UnfilledVector<double> evidence;  // by pool index: C under the table the gene takes it from
    CodingCounts atypicalCounts;  // of the genes that train the atypical table, following them
    std::vector<std::uint8_t> atypicalTrainers;
    std::vector<std::uint8_t> evidenceWaits;  // per gene: its typical C of the capped candidates is yet to come
    std::vector<std::uint8_t> startRegions;
    // Carried while the readings stand (readCandidateSites clears siteCarry):
    // the capped candidates' tally, and every candidate's R class with the
    // 4-mer classes they were made from and the capped candidates' class counts.
    struct SiteCarry {
        bool tallied = false;
        std::size_t tallyCap = 0;
        SiteTally cappedTally;
        bool classed = false;
        std::size_t classCap = 0;
        RbsKmerClasses kmerClasses{};
        std::array<std::int64_t, rbsClasses> cappedClasses{};
    } siteCarry;
    // The starts and cap the last pass's coding and site terms were learned
    // from, and those terms, while the readings and what the pass left in
    // evidence and candidateClasses stand (readCandidateSites and
    // applyExtendedTerms clear it).
    struct LearnedFrom {
        bool valid = false;
        std::size_t cap = 0;
        std::vector<std::int32_t> lefts;
        std::vector<double> coding, atypicalCoding;
        std::vector<std::uint8_t> usesAtypical;
        SiteTerms sites;
    } learnedFrom;
};

// The state for a run over genes (strand frame, as the run begins); threads
// as in ExtendedState.
ExtendedState prepareExtendedChoice(const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                                    std::int32_t threads = 1);

// Reads every candidate of ranges once a stage: what a candidate reads
// depends only on the candidate lists and the genes' records, strands and
// rights, none of which moves within a stage. When all of them are what the
// readings were read for, the readings stand.
void readCandidateSites(ExtendedState& state, const BaseComposition& composition,
                        const std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& pool,
                        const std::vector<CandidateRange>& ranges);

// The terms of one candidate, unweighted.
struct CandidateTerms {
    double coding = 0;      // C
    double overlap = 0;     // O
    double rbs = 0;         // R; 0 when the window is not seen
    double startCodon = 0;  // S; 0 when the codon holds a non-base symbol
    double motif = 0;       // M; 0 when the motif region is not whole
};

// The terms of one pass: the tables, and what they give every candidate of
// every gene with candidates.
struct ExtendedTerms {
    // λ_φ(w) at codingCell(φ, w), 3 * codingStride cells: coding against
    // background log probability of the 6-mer's last base, φ the codon position
    // of that base counted from the start. The noHexamer cells are 0.
    std::vector<double> coding;
    // The same from the atypical genes only: those whose certain part (from
    // the last capped candidate to the stop) scores below atypicalRate per
    // base under coding. Empty when no gene is atypical.
    std::vector<double> atypicalCoding;
    // Per gene: its certain part scores higher under atypicalCoding, which
    // then gives its C.
    std::vector<std::uint8_t> usesAtypical;
    SiteTerms sites;
    MotifRatios motifRatios;  // of the pass's motif
    // By pool index, like the pool; all 0 for genes without candidates.
    UnfilledVector<CandidateTerms> candidates;
    // Whether candidates' M holds only motifLogRatioBound where the region
    // is whole: the choice that notes what it saw works M out itself.
    bool motifDeferred = false;
};

// Learns the terms into terms (overwritten; the last pass's terms lend their
// memory) from genes (strand frame, lefts as the pass began; the same genes,
// in the same order, the state was prepared for) and applies them to every
// candidate, whose sites readCandidateSites read for this pool and ranges
// (they are read here when the state holds none of this pool's size). Coding
// counts come from every gene with left >= 0; the site terms from the genes
// whose range is not empty after capping at cap, comparing their current
// starts with all their capped candidates; the motif from the regions before
// every current start, seeded on the run's first pass from the 8-mer most
// enriched there against the capped candidates' regions. Every part runs
// over state.threads workers, never more.
void learnExtendedTerms(ExtendedState& state, const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                        const std::vector<std::int32_t>& pool, const std::vector<CandidateRange>& ranges,
                        std::size_t cap, ExtendedTerms& terms);

// Applies terms learned elsewhere (a model file, with state.motif its motif)
// to the candidates of ranges as learnExtendedTerms would have: which table
// gives each gene its C, every candidate's R class and terms. Nothing is
// learned; terms.coding, atypicalCoding and sites are read.
void applyExtendedTerms(ExtendedState& state, const BaseComposition& composition,
                        const std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& pool,
                        const std::vector<CandidateRange>& ranges, std::size_t cap, ExtendedTerms& terms);

// T: ln P_true - ln(P_up + P_down); -inf when P_true is 0; ln of the smallest
// positive double (the smallest denormal, ln about -744.4) stands in for ln 0
// when P_up + P_down is 0; NaN when the triple is not a number.
double tisLogOdds(const PosteriorTriple& triple);

// V = 0.7 T + 0.3 C + 1.0 O + 0.3 R + 0.2 S + 0.35 M.
double extendedValue(const CandidateTerms& terms, double tisLogOdds);

// The winner among a gene's candidates, pool[range.first + j] with
// posterior triple triples[j]: the highest V, ties to the most upstream (so
// when every V is -inf, the first). A candidate whose V is NaN cannot compete.
// Returns j, or -1 when none can. terms' M must not be deferred.
int chooseExtendedStart(const ExtendedTerms& terms, const CandidateRange& range,
                        std::span<const PosteriorTriple> triples);

// The same for gene g, whose candidates lie at positions with class scores
// scores (posteriorsOf gives their triples), noting in state.choices[g] what
// the choice saw. Only the candidates that could be the best, the runner-up
// or the annotated start are worked out in full: their triples go to
// triples[j], the others' are left as they were. values is scratch. Calls
// for different genes may run at once.
int chooseExtendedStart(ExtendedState& state, const ExtendedTerms& terms, std::size_t g, const CandidateRange& range,
                        std::span<const std::int32_t> positions, std::span<const ClassScores> scores,
                        std::span<PosteriorTriple> triples, std::vector<double>& values);

}  // namespace velmora
