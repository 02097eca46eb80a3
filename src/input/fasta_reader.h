#pragma once
// The genome FASTA reader: letters are coded while the file streams in, with
// no second copy of its text.

#include <cstddef>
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
// sequence, repeats a record id or is longer than a 32-bit length.
StageResult readGenomeFasta(const std::string& path, std::string& coded, std::vector<FastaRecord>& records);

// The same from an open source; name stands for the file in messages.
StageResult readGenomeFasta(TextSource& source, const std::string& name, std::string& coded,
                            std::vector<FastaRecord>& records);

}  // namespace velmora
