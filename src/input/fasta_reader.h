#pragma once
// The genome FASTA reader: letters are coded while the file streams in, with
// no second copy of its text.

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "input/failure.h"
#include "input/text_source.h"
#include "velmora/genome.h"

namespace velmora {

// The record id of a header line: its first word after ">".
std::string headerId(std::string_view line);

// Reads the FASTA file at path (plain or gzip): coded receives the symbols of
// every record one after another, records their ids and stretches. Fails when
// the file cannot be read, does not begin with a header line, holds no
// sequence, repeats a record id, or would take more memory than the bound
// (maxRunBytes, counted while decoding: runBytesPerBase per base, the records
// and their ids, the longest line).
StageResult readGenomeFasta(const std::string& path, std::string& coded, std::vector<FastaRecord>& records);

// The same for the whole content of a file in memory (plain or gzip, told
// from the bytes) and for a stream; name stands for the file in messages.
StageResult readGenomeFasta(std::string_view bytes, const std::string& name, std::string& coded,
                            std::vector<FastaRecord>& records);
StageResult readGenomeFasta(std::istream& stream, const std::string& name, std::string& coded,
                            std::vector<FastaRecord>& records);
// The same from an open source.
StageResult readGenomeFasta(TextSource& source, const std::string& name, std::string& coded,
                            std::vector<FastaRecord>& records);

}  // namespace velmora
