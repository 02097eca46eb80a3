#pragma once
// Reads the CDS rows of a GFF3 file (plain or gzip): the one GFF3 reader of
// Velmora, used for annotations and by the comparison command. Rows that do
// not describe one whole protein-coding gene are left out and counted.

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "input/failure.h"
#include "input/text_source.h"
#include "velmora/annotation_tally.h"

namespace velmora {

// One CDS row, as in the file (file frame, 1-based, both ends included).
struct CdsFeature {
    std::string seqid;       // column 1: id of the sequence record the gene lies on
    std::int32_t start = 0;  // column 4: left end, 1 <= start <= end
    std::int32_t end = 0;    // column 5: right end
    bool forward = false;    // column 7: true for "+", false for "-"
    std::string id;          // the ID= attribute, or "cds_<line number>" when the row has none
};

// The GFF3 seqid of a record id: characters GFF3 reserves percent-encoded,
// an empty id named by the record's number (record_1, ...).
std::string gff3Seqid(const std::string& id, std::size_t record);

// Reads path and appends nothing but the kept CDS rows to features (cleared
// first), in file order. Lines starting with "#" are comments; a "##FASTA"
// line ends the annotation. Fails when the file cannot be read or is not
// GFF3: a feature line without exactly nine tab-separated columns, or no
// feature line at all. Coordinates are not checked against any genome, and
// a file without usable CDS rows is not a failure.
StageResult readGff3Cds(const std::string& path, std::vector<CdsFeature>& features, Gff3Tally& tally);
// The same from an open source; name stands for the file in messages.
StageResult readGff3Cds(TextSource& source, const std::string& name, std::vector<CdsFeature>& features,
                        Gff3Tally& tally);

// The same for the whole content of a file in memory (plain or gzip, told
// from the bytes) and for a stream; name stands for the file in messages.
StageResult readGff3Cds(std::string_view bytes, const std::string& name, std::vector<CdsFeature>& features,
                        Gff3Tally& tally);
StageResult readGff3Cds(std::istream& stream, const std::string& name, std::vector<CdsFeature>& features,
                        Gff3Tally& tally);
// The same from an open source.
StageResult readGff3Cds(TextSource& source, const std::string& name, std::vector<CdsFeature>& features,
                        Gff3Tally& tally);

}  // namespace velmora
