#pragma once
// Reads the CDS rows of a GFF3 file (plain or gzip): the one GFF3 reader of
// Velmora, used for annotations and by the comparison command. Rows that do
// not describe one whole protein-coding gene are left out and counted.

#include <cstdint>
#include <string>
#include <vector>

#include "input/failure.h"

namespace velmora {

// One CDS row, as in the file (file frame, 1-based, both ends included).
struct CdsFeature {
    std::string seqid;       // column 1: id of the sequence record the gene lies on
    std::int32_t start = 0;  // column 4: left end, 1 <= start <= end
    std::int32_t end = 0;    // column 5: right end
    bool forward = false;    // column 7: true for "+", false for "-"
    std::string id;          // the ID= attribute, or "cds_<line number>" when the row has none
};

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
    std::int64_t split = 0;           // one of several CDS rows sharing one ID=
    std::int64_t notWholeCodons = 0;  // end - start + 1 not a multiple of 3
};

// Reads path and appends nothing but the kept CDS rows to features (cleared
// first), in file order. Lines starting with "#" are comments; a "##FASTA"
// line ends the annotation. Fails when the file cannot be read or is not
// GFF3: a feature line without exactly nine tab-separated columns, or no
// feature line at all. Coordinates are not checked against any genome, and
// a file without usable CDS rows is not a failure.
// The GFF3 seqid of a record id: characters GFF3 reserves percent-encoded,
// an empty id named by the record's number (record_1, ...).
std::string gff3Seqid(const std::string& id, std::size_t record);

StageResult readGff3Cds(const std::string& path, std::vector<CdsFeature>& features, Gff3Tally& tally);

}  // namespace velmora
