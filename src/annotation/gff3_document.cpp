/*
 * Splits a GFF3 text into stored lines and parsed feature rows, then answers questions about the
 * result. parseGff3Document runs first and fills the document; the other public functions take it,
 * or one of its features, as const and can be called in any order. Lines and features refer to
 * each other by index, so inserting, removing or reordering entries in one vector means
 * renumbering the links held in the other. documentCds judges the CDS rows from their columns and
 * attributes, and readFastaSection turns the trailing sequence text into coded symbols.
 */
#include "annotation/gff3_document.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <unordered_set>
#include <utility>

#include "annotation/cds_flags.h"
#include "input/fasta_reader.h"
#include "input/nucleotide_coding.h"

namespace velmora {

namespace {

std::string_view trimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// A position: digits only, 1..INT32_MAX.
bool parsePosition(std::string_view text, std::int32_t& value) {
    // from_chars accepts a leading minus, so the first character is tested here. Parsing into 64
    // bits lets 2147483648 be read and then refused by the range test, while a number too big even
    // for 64 bits comes back as an error. value stays untouched on failure.
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    std::int64_t wide = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), wide);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (wide < 1 || wide > std::numeric_limits<std::int32_t>::max()) return false;
    value = static_cast<std::int32_t>(wide);
    return true;
}

// Cuts column 9 at semicolons, then takes id and parents from the finished list.
// "ID=c1;Parent=g1,g2;pseudo" gives three attributes, the last a flag, with id c1 and parents g1
// and g2. When a key is repeated, the first ID with a value and the first Parent that names
// something are used; the repeats stay in attributes.
void parseAttributes(Gff3Feature& feature) {
    const std::string_view column = feature.columns[8];
    if (column == "." || column.empty()) return;
    std::size_t begin = 0;
    // The last item moves begin to size + 1, which ends the loop; begin == size still runs once,
    // for the empty item after a closing semicolon.
    while (begin <= column.size()) {
        std::size_t semicolon = column.find(';', begin);
        if (semicolon == std::string_view::npos) semicolon = column.size();
        const std::string_view item = trimBlanks(column.substr(begin, semicolon - begin));
        begin = semicolon + 1;
        if (item.empty()) continue;  // a trailing or doubled ";"
        Gff3Attribute attribute;
        const std::size_t equals = item.find('=');
        attribute.flag = equals == std::string_view::npos;
        attribute.key = trimBlanks(item.substr(0, equals));
        if (!attribute.flag) attribute.value = trimBlanks(item.substr(equals + 1));
        feature.attributes.push_back(std::move(attribute));
    }
    for (const Gff3Attribute& attribute : feature.attributes) {
        if (attribute.key == "ID" && feature.id.empty()) {
            feature.id = attribute.value;
        } else if (attribute.key == "Parent" && feature.parents.empty()) {
            std::size_t from = 0;
            const std::string_view value = attribute.value;
            while (from <= value.size()) {
                std::size_t comma = value.find(',', from);
                if (comma == std::string_view::npos) comma = value.size();
                const std::string_view parent = value.substr(from, comma - from);
                if (!parent.empty()) feature.parents.emplace_back(parent);
                from = comma + 1;
            }
        }
    }
}

// Splits line into exactly nine columns; false when it has another count.
bool splitColumns(std::string_view line, Gff3Feature& feature, std::size_t& count) {
    count = 0;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', begin);
        // Counting goes on past nine so that the failure message can give the true number; the
        // extra columns are not stored.
        if (count < 9)
            feature.columns[count] =
                line.substr(begin, tab == std::string_view::npos ? std::string_view::npos : tab - begin);
        ++count;
        if (tab == std::string_view::npos) break;
        begin = tab + 1;
    }
    return count == 9;
}

}  // namespace

StageResult parseGff3Document(std::string_view text, const std::string& displayName, Gff3Document& document) {
    document = Gff3Document{};
    std::size_t position = 0;
    std::int64_t lineNumber = 0;
    while (position < text.size()) {
        const std::size_t lineFeed = text.find('\n', position);
        const std::size_t lineEnd = lineFeed == std::string_view::npos ? text.size() : lineFeed;
        const std::size_t next = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
        std::string_view line = text.substr(position, lineEnd - position);
        ++lineNumber;
        // Tested before the comment rule below, which would otherwise store "##FASTA" as an
        // ordinary directive. The prefix test also takes "##FASTA" followed by a carriage return.
        if (line.starts_with("##FASTA") || line.starts_with(">")) {
            document.hasFasta = true;
            document.fastaSection = text.substr(position);
            document.fastaOffset = line.starts_with(">") ? position : next;
            // Any line before this one was ended by a line feed, or this line would not have
            // begun.
            document.finalLineEnd = true;
            return document.features.empty()
                       ? StageResult(fail(displayName + " is not GFF3: it holds no feature line"))
                       : std::nullopt;
        }
        Gff3Line stored;
        if (!line.empty() && line.back() == '\r') {
            stored.carriageReturn = true;
            line.remove_suffix(1);
        }
        stored.text = line;
        // Overwritten by each line, so the last one decides: a one-line text stores one line with
        // or without its line feed, and only this flag tells the two apart.
        document.finalLineEnd = lineFeed != std::string_view::npos;
        if (!line.empty() && line.front() != '#' && !isBlank(line)) {
            Gff3Feature feature;
            std::size_t count = 0;
            if (!splitColumns(line, feature, count))
                return fail(displayName + " line " + std::to_string(lineNumber) + ": " + std::to_string(count) +
                            " tab-separated columns, not nine");
            // Neither push has happened yet, so the current sizes are the indexes this line and
            // this feature will get.
            feature.line = document.lines.size();
            feature.lineNumber = lineNumber;
            parseAttributes(feature);
            feature.coordinatesValid = parsePosition(feature.columns[3], feature.start) &&
                                       parsePosition(feature.columns[4], feature.end) && feature.start <= feature.end;
            // start may already be set when end fails to parse or lies below it, so both are put
            // back to 0.
            if (!feature.coordinatesValid) feature.start = feature.end = 0;
            stored.feature = static_cast<std::int64_t>(document.features.size());
            document.features.push_back(std::move(feature));
        }
        document.lines.push_back(std::move(stored));
        position = next;
    }
    if (document.features.empty()) return fail(displayName + " is not GFF3: it holds no feature line");
    return std::nullopt;
}

// The view points into document.fastaSection, so it must not outlive the document or a change to
// that string. A "##FASTA" line without a line feed gives an empty view.
std::string_view fastaSequences(const Gff3Document& document) {
    if (!document.hasFasta) return {};
    const std::string_view section = document.fastaSection;
    if (section.starts_with(">")) return section;
    const std::size_t lineFeed = section.find('\n');
    return lineFeed == std::string_view::npos ? std::string_view() : section.substr(lineFeed + 1);
}

StageResult readFastaSection(const Gff3Document& document, const std::string& displayName, std::string& coded,
                             std::vector<FastaRecord>& records) {
    coded.clear();
    records.clear();
    if (!document.hasFasta) return fail(displayName + " holds no ##FASTA section with the genome");
    const std::string_view text = fastaSequences(document);
    std::unordered_set<std::string> ids;
    std::size_t position = 0;
    bool sawHeader = false;
    while (position < text.size()) {
        const std::size_t lineFeed = text.find('\n', position);
        const std::size_t lineEnd = lineFeed == std::string_view::npos ? text.size() : lineFeed;
        const std::string_view line = text.substr(position, lineEnd - position);
        position = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
        if (line.starts_with(">")) {
            sawHeader = true;
            FastaRecord record;
            record.id = headerId(line);
            // The record begins where the coded text now ends: after a first record of 4 symbols,
            // the second gets offset 4.
            record.offset = coded.size();
            if (!ids.insert(record.id).second)
                return fail(displayName + " FASTA section repeats the record id \"" + record.id + "\"");
            records.push_back(std::move(record));
            continue;
        }
        if (isBlank(line) || line == "\r") continue;
        // records is empty until a header is seen, and records.back() below needs an entry.
        if (!sawHeader) return fail(displayName + " FASTA section does not begin with a \">\" header line");
        for (char c : line) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') continue;
            coded += encodeBase(c);
        }
        if (coded.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            return fail(displayName + " FASTA section is longer than 2147483647 symbols");
        records.back().length = coded.size() - records.back().offset;
    }
    if (coded.empty()) return fail(displayName + " FASTA section holds no sequence");
    return std::nullopt;
}

// The pointer aims into feature and lasts only as long as its attributes are left alone. A flag
// gives a pointer to an empty string, so nullptr means that the key is absent.
const std::string* attributeValue(const Gff3Feature& feature, std::string_view key) {
    for (const Gff3Attribute& attribute : feature.attributes)
        if (attribute.key == key) return &attribute.value;
    return nullptr;
}

// Works in two passes: the first copies each CDS row and sets the reasons visible in the row
// itself, the second adds split, which needs the whole document, and the codon test that ranks
// after it.
std::vector<Gff3Cds> documentCds(const Gff3Document& document) {
    std::vector<Gff3Cds> found;
    // Rows per (seqid, ID): a split feature is known only once all are seen.
    std::map<std::pair<std::string_view, std::string_view>, std::int32_t> rowsPerId;
    for (std::size_t f = 0; f < document.features.size(); ++f) {
        const Gff3Feature& feature = document.features[f];
        if (feature.columns[2] != "CDS") continue;
        Gff3Cds cds;
        cds.feature = f;
        cds.seqid = feature.columns[0];
        cds.start = feature.start;
        cds.end = feature.end;
        const std::string& strand = feature.columns[6];
        cds.forward = strand == "+";
        cds.id = feature.id;
        if (const std::string* tag = attributeValue(feature, "locus_tag")) cds.locusTag = *tag;
        CdsFlags flags;
        for (const Gff3Attribute& attribute : feature.attributes)
            noteCdsAttribute(attribute.key, attribute.value, attribute.flag, flags);
        if (!feature.coordinatesValid)
            cds.passedReason = "bad_coordinates";
        else if (strand != "+" && strand != "-")
            cds.passedReason = "bad_strand";
        else if (flags.pseudo)
            cds.passedReason = "pseudo";
        else if (flags.partial)
            cds.passedReason = "partial";
        // Rows already passed for another reason count too: if two rows share an ID and one is
        // pseudo, the other still becomes split.
        if (!feature.id.empty()) ++rowsPerId[{feature.columns[0], feature.id}];
        found.push_back(std::move(cds));
    }
    for (Gff3Cds& cds : found) {
        if (!cds.passedReason.empty()) continue;
        const Gff3Feature& feature = document.features[cds.feature];
        // Both ends are included in the length, hence the + 1 below: 100..399 is 300 bases and
        // passes, 100..400 is 301 and does not.
        if (!feature.id.empty() && rowsPerId[{feature.columns[0], feature.id}] > 1)
            cds.passedReason = "split";
        else if ((std::int64_t{cds.end} - cds.start + 1) % 3 != 0)
            cds.passedReason = "not_whole_codons";
    }
    return found;
}

}  // namespace velmora
