#include "input/fasta_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "input/fields.h"
#include "input/huge_pages.h"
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

// Codes the sequence letters of letters[0, n) (no line feed among them) to
// out; returns how many symbols it wrote (blanks are skipped). A run of A, C,
// G and T in either case, what nearly every line holds, is coded by
// arithmetic the compiler vectorises (A 0, C 1, G 2, T 3 from bits 1 and 2 of
// the letter); any other letter sends the run through the table.
std::size_t codeLetters(const unsigned char* letters, std::size_t n, char* out, const std::array<char, 256>& symbols,
                        std::int64_t& ambiguous) {
    // A carriage return before the line feed is a blank: left out of the run.
    const std::size_t run = n > 0 && letters[n - 1] == '\r' ? n - 1 : n;
    unsigned char other = 0;
    for (std::size_t i = 0; i < run; ++i) {
        const unsigned char c = letters[i];
        const unsigned char lower = c | 0x20;
        other |= static_cast<unsigned char>(lower != 'a' && lower != 'c' && lower != 'g' && lower != 't');
        out[i] = static_cast<char>('0' + (((c >> 1) & 3) ^ ((c >> 2) & 1)));
    }
    if (!other) return run;
    std::size_t written = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char letter = letters[i];
        const char symbol = symbols[letter];
        if (symbol > lineFeedMark) {
            // Only the strict coding makes a '$' of a letter the lenient one reads as a base.
            if (symbol == nonBaseSymbol) ambiguous += isBaseDigit(sequenceSymbols[letter]);
            out[written++] = symbol;
        }
    }
    return written;
}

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

// Decoded bytes taken from the source at a time.
constexpr std::size_t viewBytes = std::size_t{1} << 17;

}  // namespace

namespace {

// The sequence part of a FASTA text after its first header line: the state
// both ways of reading share, and the checks they make in the same order.
struct FastaCoder {
    const std::string& path;
    std::string& coded;
    std::vector<FastaRecord>& records;
    const std::array<char, 256>& symbols;
    std::int64_t ambiguous = 0;
    bool lineStart = true;
    bool inHeader = false;
    bool inId = false;       // still reading the header's first word
    std::size_t length = 0;  // symbols coded so far
    std::uint64_t idBytes = 0;

    // Before up to n more symbols are coded: the bound is checked before the
    // text grows, counting what the records and their ids already hold, and
    // coded is given room for them.
    StageResult makeRoom(std::size_t n, std::size_t step) {
        if (runBytesPerBase * (length + n) + records.capacity() * sizeof(FastaRecord) + idBytes > maxRunBytes)
            return genomeFailure(path, "is longer than the memory bound of " + std::to_string(maxRunBytes >> 20) +
                                           " MiB allows (at most " + std::to_string(maxGenomeBases) + " bases)");
        if (records.back().id.size() > maxLineBytes) return genomeFailure(path, lineTooLongProblem());
        // Without a size, room for a genome of up to ten million letters
        // without moving it; a file that fits one step does not need it.
        // Beyond that the text grows by half, never past the bound.
        if (n == step && coded.capacity() < 10'000'000) coded.reserve(10'000'000);
        if (length + n > coded.capacity()) {
            // A fresh string takes the capacity asked for; reserve on a full
            // one may double it, past the bound.
            std::string grown;
            reserveLargeText(grown, std::min(std::max(coded.capacity() + coded.capacity() / 2, length + n), maxGenomeBases));
            grown.assign(coded, 0, length);
            coded.swap(grown);
        }
        return std::nullopt;
    }

    // A header line starts at symbol length.
    StageResult startRecord() {
        records.back().length = length - records.back().offset;
        if (records.size() == records.capacity()) {
            // The list grows by half, old and new both held while it moves.
            const std::size_t grown = std::max<std::size_t>(16, records.capacity() + records.capacity() / 2);
            if (runBytesPerBase * length + (records.capacity() + grown) * sizeof(FastaRecord) + idBytes > maxRunBytes)
                return genomeFailure(path, "holds more records than the memory bound of " +
                                               std::to_string(maxRunBytes >> 20) + " MiB allows (" +
                                               std::to_string(records.size()) + " read)");
            records.reserve(grown);
        }
        records.push_back(FastaRecord{{}, length, 0});
        return std::nullopt;
    }

    // The header bytes chunk[i, lineEnd) (no line feed) add to id while its
    // first word lasts; blanks before the first word are passed over.
    void readHeader(const unsigned char* chunk, std::size_t i, std::size_t lineEnd, std::string& id) {
        for (; inId && i < lineEnd; ++i) {
            const char c = static_cast<char>(chunk[i]);
            if (isFastaSpace(c)) {
                if (!id.empty()) inId = false;
            } else {
                id.push_back(c);
                ++idBytes;
            }
        }
    }

    StageResult read(TextSource& source);
};

StageResult FastaCoder::read(TextSource& source) {
    for (;;) {
        const std::string_view view = source.readView(viewBytes);
        const std::size_t n = view.size();
        if (n == 0) break;
        const unsigned char* chunk = reinterpret_cast<const unsigned char*>(view.data());
        if (StageResult failure = makeRoom(n, viewBytes)) return failure;
        coded.resize(length + n);
        char* out = coded.data();
        std::size_t i = 0;
        while (i < n) {
            if (inHeader) {
                const void* feed = std::memchr(chunk + i, '\n', n - i);
                const std::size_t lineEnd =
                    feed ? static_cast<std::size_t>(static_cast<const unsigned char*>(feed) - chunk) : n;
                readHeader(chunk, i, lineEnd, records.back().id);
                i = lineEnd;
                if (feed) {
                    inHeader = false;
                    lineStart = true;
                    ++i;
                }
                continue;
            }
            if (lineStart && chunk[i] == '>') {
                if (StageResult failure = startRecord()) return failure;
                inHeader = true;
                inId = true;
                ++i;
                continue;
            }
            // Sequence letters up to the end of the line (or of the view).
            lineStart = false;
            const void* feed = std::memchr(chunk + i, '\n', n - i);
            const std::size_t lineEnd =
                feed ? static_cast<std::size_t>(static_cast<const unsigned char*>(feed) - chunk) : n;
            length += codeLetters(chunk + i, lineEnd - i, out + length, symbols, ambiguous);
            i = lineEnd;
            if (feed) {
                lineStart = true;
                ++i;
            }
        }
        coded.resize(length);
    }
    return std::nullopt;
}

}  // namespace

StageResult readGenomeFasta(TextSource& source, const std::string& path, std::string& coded,
                            std::vector<FastaRecord>& records, LetterCoding coding, std::int64_t* ambiguityLetters) {
    const std::array<char, 256>& symbols = coding == LetterCoding::strict ? strictSequenceSymbols : sequenceSymbols;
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

    FastaCoder coder{path, coded, records, symbols};
    coder.idBytes = records.back().id.size();
    // A file that tells its size holds at most that many symbols: reserved
    // once, the text never moves (pages not written cost nothing).
    const std::uint64_t hint = source.sizeHint();
    if (hint > 0) reserveLargeText(coded, static_cast<std::size_t>(std::min<std::uint64_t>(hint, maxGenomeBases)));
    if (StageResult failure = coder.read(source)) return failure;
    if (std::string problem = source.streamProblem(); !problem.empty()) return genomeFailure(path, problem);
    if (ambiguityLetters) *ambiguityLetters = coder.ambiguous;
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
