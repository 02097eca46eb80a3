// The input as the bytes of a genome file, read plain, gzip-compressed, as
// two gzip members and as a stream: all must give the records the reader's
// rules give, and bytes after a gzip stream are refused; an accepted genome
// must give strands and a composition that agree with it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <unordered_set>

#include "fuzz_support.h"
#include "input/base_composition.h"
#include "input/fasta_reader.h"
#include "input/nucleotide_coding.h"

using namespace velmora;

namespace {

void checkGenome(const std::string& coded, const std::vector<FastaRecord>& records);

char complementOf(char symbol) { return isBaseDigit(symbol) ? static_cast<char>('3' - symbol + '0') : symbol; }

bool isReverseComplement(std::string_view reverse, std::string_view forward) {
    if (reverse.size() != forward.size()) return false;
    for (std::size_t i = 0; i < forward.size(); ++i)
        if (reverse[i] != complementOf(forward[forward.size() - 1 - i])) return false;
    return true;
}

// The reader's rules, byte by byte and without any speed-up: the oracle the
// reader is held to.
struct Reference {
    bool ok = false;
    std::string coded;
    std::vector<FastaRecord> records;
};

bool isFastaSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A GFF3 file may carry the genome after its "##FASTA" line: the text from the
// line after it on, or nothing when there is no such line.
std::string_view afterGff3Part(std::string_view text, bool& found) {
    found = false;
    std::size_t pos = text.find('\n');
    while (pos != std::string_view::npos) {
        const std::string_view line = text.substr(pos + 1, text.find('\n', pos + 1) - pos - 1);
        pos = text.find('\n', pos + 1);
        if (!line.starts_with("##FASTA")) continue;
        if (pos == std::string_view::npos || pos + 1 == text.size()) return {};
        found = true;
        return text.substr(pos + 1);
    }
    return {};
}

Reference referenceRead(std::string_view text) {
    Reference ref;
    if (text.starts_with("##gff-version")) {
        bool found = false;
        text = afterGff3Part(text, found);
        if (!found) return ref;
    }
    if (text.empty() || text.front() != '>') return ref;
    bool lineStart = true, inHeader = false, inId = false;
    for (char c : text) {
        if (inHeader) {
            if (c == '\n') {
                inHeader = false;
                lineStart = true;
            } else if (inId) {
                if (!isFastaSpace(c))
                    ref.records.back().id.push_back(c);
                else if (!ref.records.back().id.empty())
                    inId = false;
            }
            continue;
        }
        if (lineStart && c == '>') {
            ref.records.push_back(FastaRecord{{}, ref.coded.size(), 0});
            inHeader = inId = true;
            continue;
        }
        lineStart = c == '\n';
        if (!isFastaSpace(c)) ref.coded.push_back(encodeBase(c));
    }
    for (std::size_t r = 0; r < ref.records.size(); ++r)
        ref.records[r].length =
            (r + 1 < ref.records.size() ? ref.records[r + 1].offset : ref.coded.size()) - ref.records[r].offset;
    std::unordered_set<std::string> seen;
    for (const FastaRecord& record : ref.records)
        if (!seen.insert(record.id).second) return ref;
    ref.ok = !ref.coded.empty();
    return ref;
}

bool sameRecords(const std::vector<FastaRecord>& a, const std::vector<FastaRecord>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t r = 0; r < a.size(); ++r)
        if (a[r].id != b[r].id || a[r].offset != b[r].offset || a[r].length != b[r].length) return false;
    return true;
}

// Reads the file's bytes and holds the outcome to the oracle.
void readAndCompare(std::string_view bytes, std::string_view text) {
    std::string coded;
    std::vector<FastaRecord> records;
    const bool ok = !readGenomeFasta(bytes, "genome.fa", coded, records);
    const Reference ref = referenceRead(text);
    fuzz::check(ok == ref.ok, "genome accepted or refused against the reader's rules");
    if (!ok) return;
    fuzz::check(coded == ref.coded, "coded sequence differs from the reader's rules");
    fuzz::check(sameRecords(records, ref.records), "records differ from the reader's rules");
    checkGenome(coded, records);
}

void checkGenome(const std::string& coded, const std::vector<FastaRecord>& records) {
    fuzz::check(!coded.empty() && !records.empty(), "accepted genome without sequence or record");
    std::size_t next = 0;
    for (const FastaRecord& record : records) {
        fuzz::check(record.offset == next, "records do not follow one another");
        next += record.length;
    }
    fuzz::check(next == coded.size(), "record lengths do not add up to the sequence");
    for (char c : coded) fuzz::check(isBaseDigit(c) || c == nonBaseSymbol, "coded symbol outside the coding");

    const EncodedGenome genome = buildEncodedGenome(coded);
    fuzz::check(genome.length == static_cast<std::int32_t>(coded.size()), "encoded length");
    fuzz::check(genome.forwardStrand == coded, "forward strand is not the coded sequence");
    fuzz::check(isReverseComplement(genome.reverseStrand, genome.forwardStrand), "reverse strand");

    const BaseComposition composition = buildBaseComposition(genome, records);
    fuzz::check(composition.length == genome.length, "composition length");
    fuzz::check(composition.forwardStrand == genome.forwardStrand, "composition forward strand");
    fuzz::check(isReverseComplement(composition.reverseStrand, composition.forwardStrand), "composition reverse strand");
    std::int64_t nonBase = 0;
    for (char c : coded) nonBase += c == nonBaseSymbol;
    fuzz::check(composition.nonBaseSymbols == nonBase, "non-base count");
    double share = 0;
    for (double f : composition.frequencies) {
        fuzz::check(f >= 0 && f <= 1, "base frequency outside [0, 1]");
        share += f;
    }
    const double expected = 1.0 - static_cast<double>(nonBase) / static_cast<double>(coded.size());
    fuzz::check(std::fabs(share - expected) < 1e-9, "base frequencies do not add up");
    fuzz::check(composition.records.size() == records.size(), "composition records");
    for (std::size_t r = 0; r < records.size(); ++r) {
        const std::string_view forward = recordStrand(composition, r, true);
        const std::string_view reverse = recordStrand(composition, r, false);
        fuzz::check(forward == std::string_view(coded).substr(records[r].offset, records[r].length),
                    "record forward strand");
        fuzz::check(isReverseComplement(reverse, forward), "record reverse strand");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::asText(data, size);
    // The oracle reads bytes as they are, so gzip-looking inputs only need to not crash.
    if (fuzz::looksCompressed(bytes)) {
        std::string coded;
        std::vector<FastaRecord> records;
        if (!readGenomeFasta(bytes, "genome.fa", coded, records)) checkGenome(coded, records);
        return 0;
    }
    readAndCompare(bytes, bytes);
    const std::string packed = fuzz::gzipBytes(bytes);
    readAndCompare(packed, bytes);

    // Two gzip members are one text; anything after the last member is refused.
    const std::size_t half = size / 2;
    readAndCompare(fuzz::gzipBytes(bytes.substr(0, half)) + fuzz::gzipBytes(bytes.substr(half)), bytes);
    {
        std::string coded;
        std::vector<FastaRecord> records;
        fuzz::check(readGenomeFasta(packed + std::string(bytes.substr(0, 1 + size % 3)), "genome.fa.gz", coded, records).has_value(),
                    "bytes after the gzip stream accepted");
    }
    // A stream gives what the same bytes give.
    {
        std::istringstream stream{std::string(bytes)};
        std::string coded, expected;
        std::vector<FastaRecord> records, expectedRecords;
        const bool ok = !readGenomeFasta(stream, "genome.fa", coded, records);
        const bool expectedOk = !readGenomeFasta(bytes, "genome.fa", expected, expectedRecords);
        fuzz::check(ok == expectedOk && coded == expected && sameRecords(records, expectedRecords),
                    "stream and bytes read differently");
    }

    // The reader works in chunks of 128 KiB: a padding record moves the input
    // across the first chunk boundary, at an offset the input's length picks.
    // Reading 128 KiB is slow under instrumentation, so one input in eight pays for it.
    if (size % 8 != 0) return 0;
    constexpr std::size_t chunk = std::size_t{1} << 17;
    std::string padded = ">padding\n";
    padded.append(chunk - padded.size() - 1 - size / 8 % 61, 'A');
    padded += '\n';
    padded.append(bytes);
    readAndCompare(padded, padded);
    return 0;
}
