#include "input/fasta_reader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "input/fields.h"
#include "input/huge_pages.h"
#include "input/memory_bound.h"
#include "input/nucleotide_coding.h"
#include "input/strict_coding.h"
#include "input/text_source.h"
#include "model/parallel_blocks.h"

namespace velmora {

namespace {

// The field rule's blanks, and the line feed the chunked reading still sees.
bool isFastaSpace(char c) { return isFieldBlank(c) || c == '\n'; }

// Adds to id the first word of the header bytes text[0, n), blanks before it
// passed over, a word cut by n continued by the next call: true once the word
// has ended.
bool addHeaderWord(const unsigned char* text, std::size_t n, std::string& id) {
    for (std::size_t i = 0; i < n; ++i) {
        const char c = static_cast<char>(text[i]);
        if (!isFastaSpace(c))
            id.push_back(c);
        else if (!id.empty())
            return true;
    }
    return false;
}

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

// Codes letters[0, n) through the table to out; returns how many symbols it wrote.
std::size_t codeByTable(const unsigned char* letters, std::size_t n, char* out, const std::array<char, 256>& symbols,
                        std::int64_t& ambiguous) {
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

// A's 0, C's 1, G's 2 and T's 3 (either case) from bits 1 and 2 of the letter.
char baseDigit(unsigned char c) { return static_cast<char>('0' + (((c >> 1) & 3) ^ ((c >> 2) & 1))); }

bool isPlainBase(unsigned char c) {
    const unsigned char lower = c | 0x20;
    return lower == 'a' || lower == 'c' || lower == 'g' || lower == 't';
}

// Codes the sequence letters of letters[0, n) (no line feed among them) to
// out; returns how many symbols it wrote (blanks are skipped). A run of A, C,
// G and T in either case, what nearly every line holds, is coded by
// arithmetic the compiler vectorises; any other letter sends the run through
// the table. It may store up to n symbols at out, past those it wrote.
std::size_t codeLetters(const unsigned char* letters, std::size_t n, char* out, const std::array<char, 256>& symbols,
                        std::int64_t& ambiguous) {
    // A carriage return before the line feed is a blank: left out of the run.
    const std::size_t run = n > 0 && letters[n - 1] == '\r' ? n - 1 : n;
    unsigned char other = 0;
    for (std::size_t i = 0; i < run; ++i) {
        other |= static_cast<unsigned char>(!isPlainBase(letters[i]));
        out[i] = baseDigit(letters[i]);
    }
    if (!other) return run;
    return codeByTable(letters, n, out, symbols, ambiguous);
}

// The same, storing nothing past the symbols it writes: for the last letters
// of a worker's part, whose text ends where the next part's begins.
std::size_t codeLettersWithin(const unsigned char* letters, std::size_t n, char* out,
                              const std::array<char, 256>& symbols, std::int64_t& ambiguous) {
    const std::size_t run = n > 0 && letters[n - 1] == '\r' ? n - 1 : n;
    unsigned char other = 0;
    for (std::size_t i = 0; i < run; ++i) other |= static_cast<unsigned char>(!isPlainBase(letters[i]));
    if (other) return codeByTable(letters, n, out, symbols, ambiguous);
    for (std::size_t i = 0; i < run; ++i) out[i] = baseDigit(letters[i]);
    return run;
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
        if (!inId) return;
        const std::size_t before = id.size();
        if (addHeaderWord(chunk + i, lineEnd - i, id)) inId = false;
        idBytes += id.size() - before;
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

// The side-by-side reading of a plain FASTA file. It gives exactly what the
// streaming reader gives, or nothing: any file it is not sure of (gzip, a
// GFF3 with a genome, a first line that is no header or too long, a file
// that changes while read) and any that the streaming reader would refuse
// (no sequence, a repeated id, the memory bound) is left to that reader,
// which then tells the one message it always told.

// Files under this size are read faster by the stream than by the workers.
constexpr std::size_t sideBySideMinimum = std::size_t{16} << 20;
// Bytes per block of the workers' passes.
constexpr std::size_t fileBlock = std::size_t{1} << 20;
// A first line longer than this is left to the streaming reader's limit.
constexpr std::size_t firstLineLimit = std::size_t{1} << 20;

// Symbols that the coding writes for text[0, n): a run of A, C, G, T and line
// feeds is counted by arithmetic that vectorises, anything else by the table.
std::size_t countSymbols(const unsigned char* text, std::size_t n, const std::array<char, 256>& symbols) {
    std::size_t count = 0;
    constexpr std::size_t slice = std::size_t{1} << 12;
    for (std::size_t from = 0; from < n; from += slice) {
        const std::size_t to = std::min(n, from + slice);
        std::size_t feeds = 0;
        unsigned char other = 0;
        for (std::size_t i = from; i < to; ++i) {
            const unsigned char c = text[i];
            const unsigned char lower = c | 0x20;
            feeds += c == '\n';
            other |= static_cast<unsigned char>(lower != 'a' && lower != 'c' && lower != 'g' && lower != 't' &&
                                                c != '\n');
        }
        if (!other) {
            count += (to - from) - feeds;
            continue;
        }
        for (std::size_t i = from; i < to; ++i) count += symbols[text[i]] > lineFeedMark;
    }
    return count;
}

// Codes the sequence bytes text[0, n) to out line by line, as the streaming
// reader does, storing nothing at or past outEnd (the next part's text).
void codeSequence(const unsigned char* text, std::size_t n, char* out, const char* outEnd,
                  const std::array<char, 256>& symbols, std::int64_t& ambiguous) {
    std::size_t i = 0;
    while (i < n) {
        const void* feed = std::memchr(text + i, '\n', n - i);
        const std::size_t lineEnd = feed ? static_cast<std::size_t>(static_cast<const unsigned char*>(feed) - text) : n;
        const std::size_t letters = lineEnd - i;
        out += letters <= static_cast<std::size_t>(outEnd - out)
                   ? codeLetters(text + i, letters, out, symbols, ambiguous)
                   : codeLettersWithin(text + i, letters, out, symbols, ambiguous);
        i = lineEnd + 1;
    }
}

// One header line of the file: bytes [begin, end) with end at its line feed
// (or the file's end); known is false while the line runs past the block the
// header was found in, and id then waits for the line to be read.
struct HeaderLine {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool known = false;
    std::string id;
};

// Reads the file's bytes [offset, offset + n) into buffer: false when a read
// fails or the file ends before them (it was cut short since fstat).
bool readExactly(int fd, unsigned char* buffer, std::size_t n, std::size_t offset) {
    while (n > 0) {
        const ssize_t got = ::pread(fd, buffer, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        const std::size_t read = static_cast<std::size_t>(got);
        buffer += read;
        n -= read;
        offset += read;
    }
    return true;
}

// The side-by-side reading of the file at path, as if fstat had told claimed
// bytes when claimed is not 0.
bool readSideBySide(const std::string& path, const std::array<char, 256>& symbols, std::string& coded,
                    std::vector<FastaRecord>& records, std::int64_t& ambiguous, std::int32_t threads,
                    std::uint64_t claimed) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closeFile{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return false;
    const std::uint64_t told = claimed != 0 ? claimed : static_cast<std::uint64_t>(status.st_size);
    if (told < sideBySideMinimum || told > maxGenomeBases / 2) return false;
    const std::size_t size = static_cast<std::size_t>(told);
    // The file is read by pread into a block buffer per worker that stays in
    // cache, never through a mapping: a file another program cuts short then
    // reads short, where a mapping would end the process.
    constexpr std::size_t bufferBytes = std::max(fileBlock, firstLineLimit) + 1;
    std::vector<std::unique_ptr<unsigned char[]>> buffers;
    auto bufferOf = [&](std::size_t worker) {
        if (!buffers[worker]) buffers[worker].reset(new unsigned char[bufferBytes]);
        return buffers[worker].get();
    };
    std::atomic<bool> readShort{false};

    buffers.resize(1);
    unsigned char* const first = bufferOf(0);
    const std::size_t firstBytes = std::min(size, firstLineLimit);
    if (!readExactly(fd, first, firstBytes, 0) || first[0] != '>') return false;
    const void* const firstFeed = std::memchr(first, '\n', firstBytes);
    if (!firstFeed) return false;
    const std::size_t firstEnd = static_cast<std::size_t>(static_cast<const unsigned char*>(firstFeed) - first);
    std::string firstId;
    {
        // The first line as the line reader gives it: without a carriage return before its feed.
        std::size_t end = firstEnd;
        if (end > 0 && first[end - 1] == '\r') --end;
        firstId = headerId(std::string_view(reinterpret_cast<const char*>(first), end));
    }

    // Header lines start with '>' at the start of a line: found block by
    // block, each block read with the byte before it. A line that ends in its
    // block is read there.
    const std::size_t blocks = blockCount(size, fileBlock);
    std::vector<std::vector<HeaderLine>> blockHeaders(blocks);
    const std::size_t searchWorkers = workerCount(threads, size, fileBlock);
    buffers.resize(std::max(buffers.size(), searchWorkers));
    forEachBlock(
        searchWorkers, size,
        [&](std::size_t worker, std::size_t block, std::size_t begin, std::size_t end) {
            if (readShort) return;
            const std::size_t base = begin > 0 ? begin - 1 : 0;
            unsigned char* const buffer = bufferOf(worker);
            if (!readExactly(fd, buffer, end - base, base)) {
                readShort = true;
                return;
            }
            const unsigned char* const text = buffer - base;  // text[i] is file byte i
            for (std::size_t i = begin; i < end;) {
                const void* mark = std::memchr(text + i, '>', end - i);
                if (!mark) break;
                const std::size_t at = static_cast<std::size_t>(static_cast<const unsigned char*>(mark) - text);
                if (at == 0 || text[at - 1] == '\n') {
                    HeaderLine header{at, 0, false, {}};
                    if (at > 0)
                        if (const void* feed = std::memchr(text + at, '\n', end - at)) {
                            header.end = static_cast<std::size_t>(static_cast<const unsigned char*>(feed) - text);
                            header.known = true;
                            addHeaderWord(text + at + 1, header.end - at - 1, header.id);
                        }
                    blockHeaders[block].push_back(std::move(header));
                }
                i = at + 1;
            }
        },
        fileBlock);
    if (readShort) return false;
    std::vector<HeaderLine> headers;
    for (std::vector<HeaderLine>& found : blockHeaders)
        for (HeaderLine& header : found) headers.push_back(std::move(header));
    blockHeaders.clear();
    for (HeaderLine& header : headers) {
        if (header.begin == 0) {
            header.end = firstEnd;
            header.id = std::move(firstId);
            continue;
        }
        // A line that runs past its block: read on until its line feed.
        bool wordEnded = false;
        for (std::size_t from = header.begin; !header.known;) {
            const std::size_t n = std::min(fileBlock, size - from);
            if (n == 0) {
                header.end = size;
                break;
            }
            if (!readExactly(fd, first, n, from)) return false;
            const void* feed = std::memchr(first, '\n', n);
            const std::size_t line = feed ? static_cast<std::size_t>(static_cast<const unsigned char*>(feed) - first) : n;
            const std::size_t skip = from == header.begin ? 1 : 0;  // the '>'
            if (!wordEnded) wordEnded = addHeaderWord(first + skip, line - skip, header.id);
            if (header.id.size() > maxLineBytes) return false;
            header.end = from + line;
            header.known = feed != nullptr;
            from += n;
        }
    }
    std::vector<FastaRecord> found(headers.size());
    std::uint64_t idBytes = 0;
    for (std::size_t h = 0; h < headers.size(); ++h) {
        found[h].id = std::move(headers[h].id);
        if (found[h].id.size() > maxLineBytes) return false;
        idBytes += found[h].id.size();
    }
    // The sequence of header h: from its line feed to the next header.
    auto sequenceOf = [&](std::size_t h, std::size_t& begin, std::size_t& end) {
        begin = std::min(size, headers[h].end + 1);
        end = h + 1 < headers.size() ? headers[h + 1].begin : size;
    };
    // Pieces: each record's sequence cut at the block bounds, so the workers
    // share out a long record and a piece fits a worker's buffer.
    struct Piece {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::size_t record = 0;
        std::size_t symbols = 0;
        std::size_t offset = 0;
    };
    std::vector<Piece> pieces;
    for (std::size_t h = 0; h < headers.size(); ++h) {
        std::size_t begin = 0, end = 0;
        sequenceOf(h, begin, end);
        while (begin < end) {
            const std::size_t cut = std::min(end, (begin / fileBlock + 1) * fileBlock);
            pieces.push_back({begin, cut, h, 0, 0});
            begin = cut;
        }
    }
    const std::size_t pieceWorkers = workerCount(threads, pieces.size(), 1);
    buffers.resize(std::max(buffers.size(), pieceWorkers));
    // Reads piece p into the worker's buffer: null when the file reads short.
    auto readPiece = [&](std::size_t worker, const Piece& piece) -> const unsigned char* {
        if (readShort) return nullptr;
        unsigned char* const buffer = bufferOf(worker);
        if (readExactly(fd, buffer, piece.end - piece.begin, piece.begin)) return buffer;
        readShort = true;
        return nullptr;
    };
    forEachBlock(
        pieceWorkers, pieces.size(),
        [&](std::size_t worker, std::size_t p, std::size_t, std::size_t) {
            if (const unsigned char* text = readPiece(worker, pieces[p]))
                pieces[p].symbols = countSymbols(text, pieces[p].end - pieces[p].begin, symbols);
        },
        1);
    if (readShort) return false;
    std::size_t total = 0;
    for (Piece& piece : pieces) {
        piece.offset = total;
        total += piece.symbols;
        found[piece.record].length += piece.symbols;
    }
    for (std::size_t h = 0, offset = 0; h < found.size(); ++h) {
        found[h].offset = offset;
        offset += found[h].length;
    }
    // What the streaming reader refuses, it is left to tell.
    const std::size_t recordRoom = 3 * (found.size() + 16);
    if (total == 0 || total > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
        runBytesPerBase * (total + viewBytes) + recordRoom * sizeof(FastaRecord) + idBytes > maxRunBytes)
        return false;
    std::unordered_set<std::string> seen;
    for (const FastaRecord& record : found)
        if (!seen.insert(record.id).second) return false;

    // The capacity the streaming reader reserves for the file.
    reserveLargeText(coded, size);
    coded.resize(total);
    std::vector<std::int64_t> pieceAmbiguous(pieces.size(), 0);
    char* out = coded.data();
    forEachBlock(
        pieceWorkers, pieces.size(),
        [&](std::size_t worker, std::size_t p, std::size_t, std::size_t) {
            const Piece& piece = pieces[p];
            if (const unsigned char* text = readPiece(worker, piece))
                codeSequence(text, piece.end - piece.begin, out + piece.offset, out + piece.offset + piece.symbols,
                             symbols, pieceAmbiguous[p]);
        },
        1);
    // The pieces read the second time may no longer be those counted.
    if (readShort) return false;
    ambiguous = 0;
    for (const std::int64_t count : pieceAmbiguous) ambiguous += count;
    records = std::move(found);
    return true;
}
}  // namespace

bool readFastaSideBySide(const std::string& path, std::uint64_t claimed, std::string& coded,
                         std::vector<FastaRecord>& records, LetterCoding coding, std::int32_t threads) {
    const std::array<char, 256>& symbols = coding == LetterCoding::strict ? strictSequenceSymbols : sequenceSymbols;
    std::int64_t ambiguous = 0;
    return readSideBySide(path, symbols, coded, records, ambiguous, threads, claimed);
}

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
                            LetterCoding coding, std::int64_t* ambiguityLetters, std::int32_t threads) {
    coded.clear();
    records.clear();
    if (threads != 1) {
        const std::array<char, 256>& symbols = coding == LetterCoding::strict ? strictSequenceSymbols : sequenceSymbols;
        std::int64_t ambiguous = 0;
        if (readSideBySide(path, symbols, coded, records, ambiguous, threads, 0)) {
            if (ambiguityLetters) *ambiguityLetters = ambiguous;
            return std::nullopt;
        }
        coded.clear();
        records.clear();
    }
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
