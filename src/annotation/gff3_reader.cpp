/*
 * Reads GFF3 text line by line and keeps the CDS rows that each stand for one whole gene, counting
 * the others by reason. The overloads for a path, bytes and a stream only open a TextSource and
 * hand it to the one that does the work. That one first collects the CDS rows with any reason seen
 * in the row itself, then runs sharedIds over them all, and sorts each row into kept or another
 * counter in a last pass. gff3Seqid stands apart and turns a record id into text for column 1.
 */
#include "annotation/gff3_reader.h"

#include <string_view>
#include <algorithm>
#include <functional>
#include <vector>

#include "annotation/cds_flags.h"
#include "input/fields.h"
#include "input/leading_integer.h"
#include "input/text_source.h"

namespace velmora {

namespace {

// Why a row is left out, in the order the reasons are tried.
enum class LeftOut { none, badCoordinates, badStrand, pseudo, partial };

// Rows with a reason are stored too, because they still count as partners when a split is looked
// for.
struct CdsRow {
    CdsFeature feature;
    LeftOut reason = LeftOut::none;
    bool hasId = false;  // the ID came from the file, not from the line number
};

// The rows of one split CDS share their ID on one record. Marks every row
// whose seqid and ID another row shares, through one open-addressing table
// of row numbers (no key is copied).
std::vector<bool> sharedIds(const std::vector<CdsRow>& rows) {
    constexpr std::size_t empty = static_cast<std::size_t>(-1);
    // A power of two lets mask replace a division, and at least twice as many slots as rows keeps
    // a free slot in reach, without which the probe loop might not end. Ten rows give 32 slots.
    std::size_t slots = 16;
    while (slots < 2 * rows.size()) slots <<= 1;
    const std::size_t mask = slots - 1;
    std::vector<std::size_t> table(slots, empty);
    std::vector<bool> shared(rows.size());
    const std::hash<std::string_view> hash;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // A made-up "cds_12" must not match a row whose ID in the file happens to be "cds_12".
        if (!rows[r].hasId) continue;
        const CdsFeature& feature = rows[r].feature;
        const std::size_t seqidHash = hash(feature.seqid);
        // Both hashes go in because many records may repeat the same ID; the shift and the
        // constant keep the two from simply cancelling to 0 when ID and seqid are the same text.
        std::size_t slot = (hash(feature.id) ^ (seqidHash + 0x9e3779b97f4a7c15ULL + (seqidHash << 6))) & mask;
        for (;; slot = (slot + 1) & mask) {
            if (table[slot] == empty) {
                table[slot] = r;
                break;
            }
            const CdsFeature& other = rows[table[slot]].feature;
            if (other.id == feature.id && other.seqid == feature.seqid) {
                // The first row of a group keeps the slot, so a third row meets it again and each
                // member ends up marked.
                shared[table[slot]] = true;
                shared[r] = true;
                break;
            }
        }
    }
    return shared;
}

// A position: digits only (no sign), 1..INT32_MAX.
bool parsePosition(std::string_view text, std::int32_t& value) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    return parseWholeInteger(text, value) && value >= 1;
}

std::string_view trimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The attributes that decide whether a row is kept.
struct CdsAttributes {
    // Points into the line being read, so it has to be copied before the next readLine.
    std::string_view id;
    CdsFlags flags;
};

// Cuts column 9 at semicolons without building a list: "ID=c1;pseudo" sets id to c1 and passes
// pseudo on as a flag. A repeated ID overwrites the one before.
CdsAttributes readAttributes(std::string_view column) {
    CdsAttributes found;
    std::size_t begin = 0;
    while (begin <= column.size()) {
        std::size_t semicolon = column.find(';', begin);
        if (semicolon == std::string_view::npos) semicolon = column.size();
        const std::string_view item = trimSpaces(column.substr(begin, semicolon - begin));
        begin = semicolon + 1;
        const std::size_t equals = item.find('=');
        const std::string_view key = item.substr(0, equals);
        const bool flag = equals == std::string_view::npos;
        const std::string_view value = flag ? std::string_view() : item.substr(equals + 1);
        if (key == "ID") {
            found.id = value;
        } else {
            noteCdsAttribute(key, value, flag, found.flags);
        }
    }
    return found;
}

void countLeftOut(LeftOut reason, Gff3Tally& tally) {
    switch (reason) {
        case LeftOut::badCoordinates: ++tally.badCoordinates; break;
        case LeftOut::badStrand: ++tally.badStrand; break;
        case LeftOut::pseudo: ++tally.pseudo; break;
        case LeftOut::partial: ++tally.partial; break;
        case LeftOut::none: break;
    }
}

}  // namespace

StageResult readGff3Cds(TextSource& source, const std::string& path, std::vector<CdsFeature>& features,
                        Gff3Tally& tally) {
    features.clear();
    tally = Gff3Tally{};

    // Split rows are known only once every row is read, so rows wait here.
    // An ID names one feature per record: concatenated per-contig gene finder
    // outputs repeat 1_1, 1_2, ... on every record without splitting anything.
    std::vector<CdsRow> rows;
    // A CDS row takes some 50 bytes or more: rows of a file that tells its
    // size are reserved once, up to a million (pages not written cost nothing).
    rows.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(source.sizeHint() / 40, std::uint64_t{1} << 20)));
    std::vector<std::string_view> columns;
    std::string line;
    std::int64_t lineNumber = 0;
    bool anyFeature = false;
    while (source.readLine(line)) {
        // Counts comments and blank lines too, so messages and made-up IDs carry the line number
        // in the file.
        ++lineNumber;
        if (line.starts_with("##FASTA")) break;
        if (line.empty() || line.front() == '#' || isBlankLine(line)) continue;
        splitColumns(line, '\t', columns);
        if (columns.size() != 9) {
            // A gzip stream cut inside a line shows as a short line: say so instead.
            if (std::string problem = source.streamProblem(); !problem.empty())
                return fail("GFF3 file " + path + " " + problem);
            return fail("File " + path + " is not GFF3: line " + std::to_string(lineNumber) + " has " +
                        std::to_string(columns.size()) + " tab-separated columns, not nine");
        }
        // Set before the CDS test: a file with gene rows alone succeeds with no features.
        anyFeature = true;
        if (columns[2] != "CDS") continue;

        CdsRow row;
        row.feature.seqid = columns[0];
        const CdsAttributes attributes = readAttributes(columns[8]);
        row.hasId = !attributes.id.empty();
        row.feature.id = row.hasId ? std::string(attributes.id) : "cds_" + std::to_string(lineNumber);
        const std::string_view strand = columns[6];
        row.feature.forward = strand == "+";
        if (!parsePosition(columns[3], row.feature.start) || !parsePosition(columns[4], row.feature.end) ||
            row.feature.end < row.feature.start)
            row.reason = LeftOut::badCoordinates;
        else if (strand != "+" && strand != "-")
            row.reason = LeftOut::badStrand;
        else if (attributes.flags.pseudo)
            row.reason = LeftOut::pseudo;
        else if (attributes.flags.partial)
            row.reason = LeftOut::partial;
        rows.push_back(std::move(row));
    }
    // Asked before the feature test, so a stream that breaks early is reported as such and not as
    // a file without features.
    if (std::string problem = source.streamProblem(); !problem.empty())
        return fail("GFF3 file " + path + " " + problem);
    if (!anyFeature) return fail("File " + path + " is not GFF3: it holds no feature line");

    // Each row adds to exactly one of the other counters below, so together they sum to cdsRows.
    tally.cdsRows = static_cast<std::int64_t>(rows.size());
    // Has to run before the loop below, which moves features out of rows and would leave no
    // dependable IDs to compare.
    const std::vector<bool> split = sharedIds(rows);
    features.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        CdsRow& row = rows[r];
        if (row.reason != LeftOut::none) {
            countLeftOut(row.reason, tally);
        } else if (split[r]) {
            ++tally.split;
        } else if ((std::int64_t{row.feature.end} - row.feature.start + 1) % 3 != 0) {
            ++tally.notWholeCodons;
        } else {
            ++tally.kept;
            features.push_back(std::move(row.feature));
        }
    }
    return std::nullopt;
}

StageResult readGff3Cds(const std::string& path, std::vector<CdsFeature>& features, Gff3Tally& tally) {
    // Cleared here as well, so a file that cannot be opened does not leave old results behind.
    features.clear();
    tally = Gff3Tally{};
    TextSource source;
    if (!source.open(path)) return fail("GFF3 file " + path + " " + source.openProblem());
    return readGff3Cds(source, path, features, tally);
}

StageResult readGff3Cds(std::string_view bytes, const std::string& name, std::vector<CdsFeature>& features,
                        Gff3Tally& tally) {
    features.clear();
    tally = Gff3Tally{};
    TextSource source;
    source.openBytes(bytes);
    return readGff3Cds(source, name, features, tally);
}

StageResult readGff3Cds(std::istream& stream, const std::string& name, std::vector<CdsFeature>& features,
                        Gff3Tally& tally) {
    features.clear();
    tally = Gff3Tally{};
    TextSource source;
    source.openStream(stream);
    return readGff3Cds(source, name, features, tally);
}

namespace {
bool isSeqidCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(".:^*$@!+_?-|").find(c) != std::string_view::npos;
}

}  // namespace

// record counts from 0: an empty id with record 0 gives record_1. "%" is not in the allowed set,
// so it is encoded as well: "chr 1" becomes "chr%201" and "a%b" becomes "a%25b".
std::string gff3Seqid(const std::string& id, std::size_t record) {
    if (id.empty()) return "record_" + std::to_string(record + 1);
    std::string seqid;
    static constexpr char hex[] = "0123456789ABCDEF";
    for (char c : id) {
        if (isSeqidCharacter(c)) {
            seqid += c;
        } else {
            // char may be signed, and a byte from 0x80 up would then give a negative index into
            // hex. 0xC3 gives 12 and 3, so "%C3".
            const auto byte = static_cast<unsigned char>(c);
            seqid += '%';
            seqid += hex[byte >> 4];
            seqid += hex[byte & 15];
        }
    }
    return seqid;
}

}  // namespace velmora
