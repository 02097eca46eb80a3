#include "input/fasta_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "input/fields.h"
#include "input/memory_bound.h"
#include "input/nucleotide_coding.h"
#include "input/strict_coding.h"
#include "input/text_source.h"

namespace velmora {

namespace {

// The field rule's blanks, and the line feed the chunked reading still sees.
bool isFastaSpace(char c) { return isFieldBlank(c) || c == '\n'; }

// Per byte of a sequence line: its coded symbol, or a mark for white space
// (skipped) and for the line feed (ends the line).
constexpr char spaceMark = 0;
constexpr char lineFeedMark = 1;
constexpr std::array<char, 256> makeSequenceSymbols() {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = detail::codingTable[c];
    for (char c : {' ', '\t', '\v', '\f', '\r'}) table[static_cast<unsigned char>(c)] = spaceMark;
    table['\n'] = lineFeedMark;
    return table;
}
constexpr std::array<char, 256> sequenceSymbols = makeSequenceSymbols();
// The strict coding: only A, C, G, T are bases.
constexpr std::array<char, 256> makeStrictSequenceSymbols() {
    std::array<char, 256> table = makeSequenceSymbols();
    for (int c = 0; c < 256; ++c)
        if (table[c] > lineFeedMark && !isStrictBase(static_cast<char>(c))) table[c] = nonBaseSymbol;
    return table;
}
constexpr std::array<char, 256> strictSequenceSymbols = makeStrictSequenceSymbols();

Failure genomeFailure(const std::string& path, const std::string& problem) {
    return fail("Genome file " + path + " " + problem);
}

}  // namespace

std::string headerId(std::string_view line) {
    std::size_t pos = 0;
    return line.empty() ? std::string() : std::string(nextField(line.substr(1), pos));
}

namespace {

// Largest genome the run estimate lets through; the reader stops there
// instead of holding a text the run would refuse anyway.
constexpr std::size_t maxGenomeBases = static_cast<std::size_t>(maxRunBytes / runBytesPerBase);

}  // namespace

StageResult readGenomeFasta(TextSource& source, const std::string& path, std::string& coded,
                            std::vector<FastaRecord>& records, LetterCoding coding, std::int64_t* ambiguityLetters) {
    const std::array<char, 256>& symbols = coding == LetterCoding::strict ? strictSequenceSymbols : sequenceSymbols;
    std::int64_t ambiguous = 0;
    if (ambiguityLetters) *ambiguityLetters = 0;
    coded.clear();
    records.clear();
    // The first line must be a header; a GFF3 file may carry the genome after
    // its "##FASTA" line, as some annotation pipelines write them.
    std::string line;
    if (!source.readLine(line)) {
        if (std::string problem = source.streamProblem(); !problem.empty()) return genomeFailure(path, problem);
        return genomeFailure(path, "is empty");
    }
    if (line.rfind("##gff-version", 0) == 0) {
        bool found = false;
        while (!found && source.readLine(line)) found = line.rfind("##FASTA", 0) == 0;
        if (!found || !source.readLine(line)) {
            if (std::string problem = source.streamProblem(); !problem.empty()) return genomeFailure(path, problem);
            return genomeFailure(path, "is a GFF3 file without a genome after a ##FASTA line");
        }
    }
    if (line.empty() || line[0] != '>')
        return genomeFailure(path, "does not begin with a FASTA header line (\">\")");
    records.push_back(FastaRecord{headerId(line), 0, 0});

    std::vector<char> chunk(1 << 17);
    bool lineStart = true;
    bool inHeader = false;
    bool inId = false;  // still reading the header's first word
    std::size_t length = 0;  // symbols coded so far; coded is sized a chunk ahead
    std::uint64_t idBytes = records.back().id.size();
    for (;;) {
        const std::size_t n = source.read(chunk.data(), chunk.size());
        if (n == 0) break;
        // The bound is checked before the text grows (a chunk adds at most n
        // symbols), counting what the records and their ids already hold.
        if (runBytesPerBase * (length + n) + records.capacity() * sizeof(FastaRecord) + idBytes > maxRunBytes)
            return genomeFailure(path, "is longer than the memory bound of " + std::to_string(maxRunBytes >> 20) +
                                           " MiB allows (at most " + std::to_string(maxGenomeBases) + " bases)");
        if (records.back().id.size() > maxLineBytes) return genomeFailure(path, lineTooLongProblem());
        // Room for a genome of up to ten million letters without moving it;
        // a file that fits one chunk does not need it. Beyond that the text
        // grows by half, never past the bound.
        if (n == chunk.size() && coded.capacity() < 10'000'000) coded.reserve(10'000'000);
        if (length + n > coded.capacity()) {
            // A fresh string takes the capacity asked for; reserve on a full
            // one may double it, past the bound.
            std::string grown;
            grown.reserve(std::min(std::max(coded.capacity() + coded.capacity() / 2, length + n), maxGenomeBases));
            grown.assign(coded, 0, length);
            coded.swap(grown);
        }
        coded.resize(length + n);
        char* out = coded.data();
        std::size_t i = 0;
        while (i < n) {
            if (inHeader) {
                const char c = chunk[i++];
                if (c == '\n') {
                    inHeader = false;
                    lineStart = true;
                } else if (inId) {
                    // Blanks before the first word are passed over.
                    if (isFastaSpace(c)) {
                        if (!records.back().id.empty()) inId = false;
                    } else {
                        records.back().id.push_back(c);
                        ++idBytes;
                    }
                }
                continue;
            }
            if (lineStart && chunk[i] == '>') {
                if (!records.empty()) records.back().length = length - records.back().offset;
                if (records.size() == records.capacity()) {
                    // The list grows by half, old and new both held while it moves.
                    const std::size_t grown = std::max<std::size_t>(16, records.capacity() + records.capacity() / 2);
                    if (runBytesPerBase * length + (records.capacity() + grown) * sizeof(FastaRecord) + idBytes >
                        maxRunBytes)
                        return genomeFailure(path, "holds more records than the memory bound of " +
                                                       std::to_string(maxRunBytes >> 20) + " MiB allows (" +
                                                       std::to_string(records.size()) + " read)");
                    records.reserve(grown);
                }
                records.push_back(FastaRecord{{}, length, 0});
                inHeader = true;
                inId = true;
                ++i;
                continue;
            }
            // Sequence letters up to the end of the line.
            lineStart = false;
            for (; i < n; ++i) {
                const unsigned char letter = static_cast<unsigned char>(chunk[i]);
                const char symbol = symbols[letter];
                if (symbol > lineFeedMark) {
                    // Only the strict coding makes a '$' of a letter the lenient one reads as a base.
                    if (symbol == nonBaseSymbol) ambiguous += isBaseDigit(sequenceSymbols[letter]);
                    out[length++] = symbol;
                } else if (symbol == lineFeedMark) {
                    lineStart = true;
                    ++i;
                    break;
                }
            }
        }
        coded.resize(length);
    }
    if (std::string problem = source.streamProblem(); !problem.empty()) return genomeFailure(path, problem);
    if (ambiguityLetters) *ambiguityLetters = ambiguous;
    records.back().length = coded.size() - records.back().offset;
    if (coded.empty()) return genomeFailure(path, "holds no sequence");
    if (coded.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return genomeFailure(path, "is longer than 2147483647 bases");
    std::unordered_set<std::string> seen;
    for (const FastaRecord& record : records)
        if (!seen.insert(record.id).second) return genomeFailure(path, "holds the record id " + record.id + " twice");
    return std::nullopt;
}

StageResult readGenomeFasta(const std::string& path, std::string& coded, std::vector<FastaRecord>& records,
                            LetterCoding coding, std::int64_t* ambiguityLetters) {
    coded.clear();
    records.clear();
    TextSource source;
    if (!source.open(path)) {
        if (source.openProblem() == "does not exist") return fail("file " + path + " not found!");
        return genomeFailure(path, source.openProblem());
    }
    return readGenomeFasta(source, path, coded, records, coding, ambiguityLetters);
}

StageResult readGenomeFasta(std::string_view bytes, const std::string& name, std::string& coded,
                            std::vector<FastaRecord>& records, LetterCoding coding, std::int64_t* ambiguityLetters) {
    TextSource source;
    source.openBytes(bytes);
    return readGenomeFasta(source, name, coded, records, coding, ambiguityLetters);
}

StageResult readGenomeFasta(std::istream& stream, const std::string& name, std::string& coded,
                            std::vector<FastaRecord>& records) {
    TextSource source;
    source.openStream(stream);
    return readGenomeFasta(source, name, coded, records);
}

}  // namespace velmora
