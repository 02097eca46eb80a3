#pragma once
// What reading an annotation left out, by reason.

#include <cstdint>

namespace velmora {

// CDS rows read and why rows were left out. Each left-out row counts once,
// under the first reason in the order of the fields below kept, so
// cdsRows = kept + every other field.
struct Gff3Tally {
    std::int64_t cdsRows = 0;         // rows with column 3 "CDS" before any ##FASTA line
    std::int64_t kept = 0;            // rows handed back as features
    std::int64_t badCoordinates = 0;  // start or end not an integer in 1..2^31-1, or end < start
    std::int64_t badStrand = 0;       // strand neither "+" nor "-"
    std::int64_t pseudo = 0;          // pseudo=true or a bare pseudo flag
    std::int64_t partial = 0;         // partial= other than 00/false, or start_range= / end_range=
    std::int64_t split = 0;           // one of several CDS rows sharing one ID= on one seqid
    std::int64_t notWholeCodons = 0;  // end - start + 1 not a multiple of 3
};

// What a conversion left out beyond the format's own rules.
struct ConversionTally {
    bool gff3 = false;                   // the annotation was GFF3 and gff3Rows holds its tally
    Gff3Tally gff3Rows;                  // GFF3 CDS rows read, kept and left out by reason
    std::int64_t unknownRecord = 0;      // rows naming a record the genome lacks
    std::int64_t beyondRecord = 0;       // GFF3 rows reaching past their record's end
    // Rows of the other formats' tables (GENEMARKS, GLIMMER3, GENBANK, REFSEQ).
    std::int64_t tableRows = 0;          // rows read
    std::int64_t unreadableRows = 0;     // rows without two numeric ends (or, GeneMarkS-2, a "+"/"-" strand); the
                                         // older layouts still hand them on with a 0 end, left out as end of record
    std::int64_t partialRows = 0;        // GeneMarkS-2 rows of a gene running past a sequence end ("<1", ">N")
    std::int64_t missingRows = 0;        // protein table: rows its "N proteins" line announces beyond those read
    std::int64_t leftOutRows() const { return unreadableRows + partialRows + missingRows; }
};

}  // namespace velmora
