#pragma once
// Whether an annotation belongs to the genome it is run on, and whether the
// genome is a nucleotide sequence at all. An annotation of another genome
// (or of another assembly of it) whose record names happen to match gives
// genes that end where the genome holds no stop codon; trained on, it gives
// nonsense that looks like a result.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "annotation/gene_record.h"
#include "input/base_composition.h"
#include "input/failure.h"

namespace velmora {

// Genes whose stop codon position holds no stop codon, and the first few of them.
struct StopCodonCheck {
    std::int64_t genes = 0;                  // genes looked at
    std::int64_t withoutStop = 0;            // of them, genes whose last codon is no stop of the run
    std::vector<GeneRecord> firstWithout;    // the first three such genes, file frame, in input order
};

// The share of genes without a stop codon above which an annotation is refused.
inline constexpr double maxShareWithoutStop = 0.10;

// genes in the file frame, each on a record of composition; isStop by codon
// code (16*d0 + 4*d1 + d2). A forward gene's stop codon is right-2..right; a
// reverse gene's is left..left+2, read as the reverse complement. A codon
// holding a non-base symbol is no stop.
// threads: workers sharing the genes (0: every core); the check does not depend on it.
StopCodonCheck checkStopCodons(const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                               const std::array<bool, 64>& isStop, std::int32_t threads = 1);

// Fails, naming both files, the count, the share and the first three genes,
// when more than maxShareWithoutStop of the genes end without a stop codon.
StageResult refuseForeignAnnotation(const StopCodonCheck& check, const std::string& annotationPath,
                                    const std::string& genomePath, const std::vector<FastaRecord>& records);

// A gene as "left..right strand", with "id:" before it when the genome has several records.
std::string describeGene(const GeneRecord& gene, const std::vector<FastaRecord>& records);

// The largest share of the coded genome that may be symbols other than a base
// (letters outside the nucleotide and ambiguity alphabet) before the genome
// is taken for a protein FASTA. Real genomes hold next to none.
inline constexpr double maxNonBaseShare = 0.10;

// Fails when the genome looks like a protein FASTA.
StageResult refuseProteinGenome(const BaseComposition& composition, const std::string& genomePath);

}  // namespace velmora
