#pragma once
// Hand-built correction results and the checks every pipeline output shares:
// the formatters are tested without running the model.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "annotation/annotated_cds.h"
#include "input/base_composition.h"
#include "input/nucleotide_coding.h"
#include "support/test_support.h"
#include "velmora/correction.h"

namespace velmora::testing {

// A result holding every gene as annotated and unscored.
inline CorrectionResult unscoredResult(const std::vector<AnnotatedCds>& cds) {
    CorrectionResult result;
    for (const GeneRecord& gene : engineGenes(cds)) result.genes.push_back({gene, gene, false, 0, 0});
    return result;
}

// Gene g scored with its chosen ends and true posterior; candidates are
// added (chosen one marked) when given as left ends (forward) or right ends.
inline void choose(CorrectionResult& result, std::size_t g, std::int32_t left, std::int32_t right, double truePosterior,
                   const std::vector<std::int32_t>& candidateStarts = {}) {
    GeneResult& gene = result.genes.at(g);
    gene.scored = true;
    gene.corrected.left = left;
    gene.corrected.right = right;
    gene.corrected.truePosterior = truePosterior;
    gene.corrected.upstreamPosterior = (1 - truePosterior) / 4;
    gene.corrected.downstreamPosterior = 3 * (1 - truePosterior) / 4;
    gene.firstCandidate = result.candidates.size();
    gene.candidateCount = candidateStarts.size();
    for (std::int32_t start : candidateStarts) {
        CandidateResult candidate{start, static_cast<std::int32_t>(g), gene.corrected.truePosterior,
                                  gene.corrected.upstreamPosterior, gene.corrected.downstreamPosterior};
        if (!isChosen(gene, candidate)) {
            candidate.truePosterior = truePosterior / 10;
            candidate.upstreamPosterior = 0.5;
            candidate.downstreamPosterior = 0.5 - truePosterior / 10;
        }
        result.candidates.push_back(candidate);
    }
}

// A genome of the given records (id, bases).
inline BaseComposition genomeOf(const std::vector<std::pair<std::string, std::string>>& records) {
    std::string bases;
    std::vector<FastaRecord> fasta;
    for (const auto& [id, sequence] : records) {
        fasta.push_back({id, bases.size(), sequence.size()});
        bases += sequence;
    }
    return buildBaseComposition(buildEncodedGenome(encodeSequence(bases)), fasta);
}

// The genometools executable on PATH, or empty.
inline std::string genometoolsPath() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin";
    std::size_t begin = 0;
    while (begin <= folders.size()) {
        std::size_t colon = folders.find(':', begin);
        if (colon == std::string::npos) colon = folders.size();
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(begin, colon - begin)) / "gt";
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
        begin = colon + 1;
    }
    return {};
}

// gt gff3validator accepts text. Without genometools the check cannot run:
// a failure in CI, a skip elsewhere.
inline void expectValidByGenometools(const std::string& text) {
    const std::string gt = genometoolsPath();
    VELMORA_REQUIRE(!gt.empty(), "gt (genometools) is needed: apt-get install -y genometools");
    ScratchDir dir;
    writeFile(dir.file("out.gff3"), text);
    const CommandResult run = runProgram(gt, {"gff3validator", dir.file("out.gff3")}, dir.path().string());
    EXPECT_EQ(run.status, 0) << run.output << run.errorOutput << text;
}

}  // namespace velmora::testing
