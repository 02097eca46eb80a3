#pragma once
// The genome FASTA reader: letters are coded while the file streams in, with
// no second copy of its text.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "input/failure.h"
#include "input/text_source.h"
#include "velmora/genome.h"

namespace velmora {

// How sequence letters are coded. lenient: by nucleotide_coding.h, an
// ambiguity letter as one of its bases (the two-argument form). strict: by
// strict_coding.h, every letter other than A, C, G, T as '$', so that no
// codon holding one reads as a start or a stop.
enum class LetterCoding { lenient, strict };

// The record id of a header line: its first word after ">".
std::string headerId(std::string_view line);

// Reads the FASTA file at path (plain or gzip): coded receives the symbols of
// every record one after another, records their ids and stretches. Fails when
// the file cannot be read, does not begin with a header line, holds no
// sequence, repeats a record id, or would take more memory than the bound
// (maxRunBytes, counted while decoding: runBytesPerBase per base, the records
// and their ids, the longest line).
// With strict coding, ambiguityLetters (when given) receives how many letters
// were coded '$' that the lenient coding reads as a base, so that a caller can
// still tell an assembly with gaps of N from a protein FASTA.
// With threads other than 1 (0: every core), a large plain file is read and
// coded by that many workers side by side; what is read, and every message,
// does not depend on threads.
StageResult readGenomeFasta(const std::string& path, std::string& coded, std::vector<FastaRecord>& records,
                            LetterCoding coding = LetterCoding::lenient, std::int64_t* ambiguityLetters = nullptr,
                            std::int32_t threads = 1);

// The workers' reading of a large plain file alone, as if the system told its
// size as claimed bytes (0: the size it tells): false when the file is left
// to the streaming reader, as one that reads short since is. A seam for tests.
bool readFastaSideBySide(const std::string& path, std::uint64_t claimed, std::string& coded,
                         std::vector<FastaRecord>& records, LetterCoding coding, std::int32_t threads);

// The same for the whole content of a file in memory (plain or gzip, told
// from the bytes) and for a stream; name stands for the file in messages.
StageResult readGenomeFasta(std::string_view bytes, const std::string& name, std::string& coded,
                            std::vector<FastaRecord>& records, LetterCoding coding = LetterCoding::lenient,
                            std::int64_t* ambiguityLetters = nullptr);
StageResult readGenomeFasta(std::istream& stream, const std::string& name, std::string& coded,
                            std::vector<FastaRecord>& records);
// The same from an open source.
StageResult readGenomeFasta(TextSource& source, const std::string& name, std::string& coded,
                            std::vector<FastaRecord>& records, LetterCoding coding = LetterCoding::lenient,
                            std::int64_t* ambiguityLetters = nullptr);

}  // namespace velmora
