#pragma once
// A whole GFF3 text held line for line, so that it can be written back with
// only the corrected coordinates and the added attributes changed. Feature
// lines are split into their nine columns; everything else stays as text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/failure.h"
#include "velmora/genome.h"

namespace velmora {

// One item of column 9, as written: percent-encoding is left as is.
struct Gff3Attribute {
    std::string key;    // text before the first "=", blanks around it removed
    std::string value;  // text after the first "=", blanks around it removed; empty for a flag
    bool flag = false;  // the item has no "=" (a bare flag such as "pseudo")
};

struct Gff3Feature {
    std::size_t line = 0;         // index of its line in Gff3Document::lines
    std::int64_t lineNumber = 0;  // 1-based line number in the input
    std::string columns[9];       // the nine columns exactly as written
    std::vector<Gff3Attribute> attributes;  // column 9 in order; empty for "."
    std::string id;                         // the ID= value, empty when there is none
    std::vector<std::string> parents;       // the Parent= value split at commas
    // Columns 4 and 5 as numbers when both are integers in 1..2^31-1 with
    // start <= end; otherwise coordinatesValid is false and both are 0.
    std::int32_t start = 0;
    std::int32_t end = 0;
    bool coordinatesValid = false;
};

struct Gff3Line {
    std::string text;             // the line without its line end (and without a carriage return before it)
    bool carriageReturn = false;  // the line ended in "\r\n"
    std::int64_t feature = -1;    // index in Gff3Document::features; -1 for comments, directives and blank lines
};

struct Gff3Document {
    std::vector<Gff3Line> lines;        // every line before the FASTA section, in input order
    std::vector<Gff3Feature> features;  // the feature lines, in input order
    // From the "##FASTA" line (or a first line starting with ">", which also
    // opens it) to the end of the input, byte for byte; empty when absent.
    std::string fastaSection;
    bool hasFasta = false;
    // Byte offset in the input of the first byte of the sequences: just
    // after the "##FASTA" line, or at the ">" line that opened the section.
    std::size_t fastaOffset = 0;
    bool finalLineEnd = true;  // the text before the FASTA section ended with a line end
};

// Parses a whole GFF3 text (already decompressed). displayName names the
// input in failures: "<displayName> line 12: ...". Fails on a feature line
// without exactly nine tab-separated columns and on a text with no feature
// line; every other oddity (bad coordinates, strands, attributes) is kept for
// the caller to judge.
StageResult parseGff3Document(std::string_view text, const std::string& displayName, Gff3Document& document);

// The sequences of the FASTA section (after the "##FASTA" line).
std::string_view fastaSequences(const Gff3Document& document);

// Reads the FASTA section as the genome, by the rules of the genome FASTA
// reader: coded symbols of every record one after another, the records' ids
// and stretches. Fails, naming displayName, when there is no FASTA section,
// it does not begin with a header line, holds no sequence, repeats a record
// id or is longer than a 32-bit length.
StageResult readFastaSection(const Gff3Document& document, const std::string& displayName, std::string& coded,
                             std::vector<FastaRecord>& records);

// The value of the first attribute named key, or nullptr.
const std::string* attributeValue(const Gff3Feature& feature, std::string_view key);

// One CDS feature of the document with what it means for the correction.
struct Gff3Cds {
    std::size_t feature = 0;  // index in Gff3Document::features
    std::string seqid;        // column 1
    std::int32_t start = 0;   // column 4 (0 when not a valid position)
    std::int32_t end = 0;     // column 5 (0 when not a valid position)
    bool forward = true;      // column 7 is "+"
    std::string id;           // ID=, empty when absent
    std::string locusTag;     // locus_tag=, empty when absent
    // Empty when the CDS is one whole gene Velmora may correct; otherwise why
    // it passes through unchanged, the first that applies of: bad_coordinates,
    // bad_strand, pseudo, partial, split, not_whole_codons.
    std::string passedReason;
};

// Every feature with column 3 "CDS", in input order. A split CDS is one of
// several CDS rows sharing an ID on the same seqid; the same ID on another
// seqid (as concatenated per-record files repeat 1_1, 1_2, ...) is not a split.
std::vector<Gff3Cds> documentCds(const Gff3Document& document);

}  // namespace velmora
