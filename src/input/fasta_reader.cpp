#include "input/fasta_reader.h"

#include <cstdint>
#include <limits>
#include <unordered_set>

#include "input/nucleotide_coding.h"
#include "input/text_source.h"

namespace velmora {

namespace {

constexpr bool isFastaSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

Failure genomeFailure(const std::string& path, const std::string& problem) {
    return fail("Genome file " + path + " " + problem);
}

}  // namespace

StageResult readGenomeFasta(const std::string& path, std::string& coded, std::vector<FastaRecord>& records) {
    coded.clear();
    records.clear();
    TextSource source;
    if (!source.open(path)) {
        if (source.openProblem() == "does not exist") return fail("file " + path + " not found!");
        return genomeFailure(path, source.openProblem());
    }
    coded.reserve(10'000'000);

    std::vector<char> chunk(1 << 17);
    bool first = true;
    bool lineStart = true;
    bool inHeader = false;
    bool inId = false;  // still reading the header's first word
    for (;;) {
        const std::size_t n = source.read(chunk.data(), chunk.size());
        if (n == 0) break;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = chunk[i];
            if (first) {
                first = false;
                if (c != '>') return genomeFailure(path, "does not begin with a FASTA header line (\">\")");
            }
            if (inHeader) {
                if (c == '\n') {
                    inHeader = false;
                    lineStart = true;
                } else if (inId) {
                    // Blanks before the first word are passed over.
                    if (isFastaSpace(c)) {
                        if (!records.back().id.empty()) inId = false;
                    } else {
                        records.back().id.push_back(c);
                    }
                }
                continue;
            }
            if (lineStart && c == '>') {
                if (!records.empty()) records.back().length = coded.size() - records.back().offset;
                records.push_back(FastaRecord{{}, coded.size(), 0});
                inHeader = true;
                inId = true;
                continue;
            }
            lineStart = c == '\n';
            if (isFastaSpace(c)) continue;
            coded.push_back(encodeBase(c));
        }
    }
    if (std::string problem = source.streamProblem(); !problem.empty()) return genomeFailure(path, problem);
    if (first) return genomeFailure(path, "is empty");
    records.back().length = coded.size() - records.back().offset;
    if (coded.empty()) return genomeFailure(path, "holds no sequence");
    if (coded.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return genomeFailure(path, "is longer than 2147483647 bases");
    std::unordered_set<std::string> seen;
    for (const FastaRecord& record : records)
        if (!seen.insert(record.id).second) return genomeFailure(path, "holds the record id " + record.id + " twice");
    return std::nullopt;
}

}  // namespace velmora
