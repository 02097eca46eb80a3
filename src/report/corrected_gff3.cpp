/*
 * Produces the corrected annotation, either by replaying a parsed GFF3 document or by building new
 * rows from the genes. The replay works on a side table with one entry per feature and leaves the
 * document as it is: a moved CDS sets its own entry, then a walk over the Parent links carries the
 * new start to related features. Text is written only after the last move, because a gene line
 * usually stands before the CDS that changes it. Both ways take their velmora_* attributes from
 * the same function and pair cds with outcomes by index.
 */
#include "report/corrected_gff3.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "annotation/gff3_reader.h"
#include "report/output_file.h"

namespace velmora {

namespace {

// Features by (seqid, ID) and by (seqid, Parent), for the walk from a CDS to
// the features that share its start.
struct FeatureLinks {
    // The keys are views into the document's own strings, so the document must outlive the links
    // and stay unmodified. With the seqid in the key, 1_1 on one record is not linked to 1_1 on
    // another. The value is a list because several lines may carry the same ID.
    std::map<std::pair<std::string_view, std::string_view>, std::vector<std::size_t>> byId;
    std::map<std::pair<std::string_view, std::string_view>, std::vector<std::size_t>> byParent;

    explicit FeatureLinks(const Gff3Document& document) {
        for (std::size_t f = 0; f < document.features.size(); ++f) {
            const Gff3Feature& feature = document.features[f];
            if (!feature.id.empty()) byId[{feature.columns[0], feature.id}].push_back(f);
            for (const std::string& parent : feature.parents) byParent[{feature.columns[0], parent}].push_back(f);
        }
    }
};

// Working position of one feature. While changed is false, columns 4 and 5 are written from their
// original text, not from these numbers.
struct Coordinates {
    std::int32_t start = 0;
    std::int32_t end = 0;
    bool changed = false;
};

// Moves the start column (column 4 when onStart, else 5) of the features
// linked to a CDS whose value there went from oldValue to newValue: a parent
// whose column held its child's old value moves with it, and so does a
// non-CDS child of a moved feature whose column held that feature's old
// value; a parent that would no longer hold its child is extended to it.
void moveLinked(const Gff3Document& document, const FeatureLinks& links, std::size_t cdsFeature, bool onStart,
                std::int32_t oldValue, std::int32_t newValue, std::vector<Coordinates>& coordinates) {
    struct Step {
        std::size_t feature;
        bool asParent;          // reached as a parent of a moved feature, or as its child
        std::int32_t oldValue;  // the moved feature's value before it moved
    };
    // Used as a stack: the last step pushed is taken first, which follows the links to any depth
    // without recursion.
    std::vector<Step> pending;
    // A CDS shares its start with a handful of features: a short list, not
    // a flag per feature of the file for every moved CDS.
    std::vector<std::size_t> moved{cdsFeature};
    // Lets a feature move at most once per walk. A moved gene lists the mRNA it was reached from
    // among its children, and that way back ends here.
    auto wasMoved = [&moved](std::size_t f) { return std::find(moved.begin(), moved.end(), f) != moved.end(); };
    auto pushParents = [&](std::size_t f, std::int32_t before) {
        const Gff3Feature& feature = document.features[f];
        // A parent that is named but not defined on this seqid is passed over; the walk goes on
        // with the others.
        for (const std::string& parent : feature.parents) {
            const auto found = links.byId.find({feature.columns[0], parent});
            if (found == links.byId.end()) continue;
            for (std::size_t p : found->second) pending.push_back({p, true, before});
        }
    };
    auto pushChildren = [&](std::size_t f, std::int32_t before) {
        const Gff3Feature& feature = document.features[f];
        if (feature.id.empty()) return;
        const auto found = links.byParent.find({feature.columns[0], feature.id});
        if (found == links.byParent.end()) return;
        for (std::size_t c : found->second) pending.push_back({c, false, before});
    };
    pushParents(cdsFeature, oldValue);
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        if (wasMoved(step.feature)) continue;
        const Gff3Feature& feature = document.features[step.feature];
        // Another CDS moves only by its own outcome.
        if (!feature.coordinatesValid || feature.columns[2] == "CDS") continue;
        Coordinates& c = coordinates[step.feature];
        std::int32_t& side = onStart ? c.start : c.end;
        // Say a "+" CDS starts at 100 with its mRNA. If the CDS goes to 130, the mRNA coincides
        // and follows. An mRNA that starts at 80 does not coincide and still holds the CDS, so it
        // stays. If the CDS goes to 70 instead, that mRNA is outside and is extended to 70. Only
        // parents are extended; a child has to coincide.
        const bool coincided = side == step.oldValue;
        const bool outside = step.asParent && (onStart ? newValue < side : newValue > side);
        if (!coincided && !outside) continue;
        const std::int32_t before = side;
        side = newValue;
        // An exon at 100..120 beside a CDS moved from 100 to 130 would become 130..120. It gets
        // its old value back and is neither marked nor followed, so this branch of the walk ends.
        if (c.start > c.end) {  // would turn the feature inside out: leave it
            side = before;
            continue;
        }
        c.changed = true;
        moved.push_back(step.feature);
        // Passes on this feature's own old value, not that of the CDS. An mRNA extended from 80 to
        // 70 hands on 80, which is what a gene or exon that began with it still holds.
        pushParents(step.feature, before);
        pushChildren(step.feature, before);
    }
}

// IDs used on several seqids: GFF3 IDs are unique in a file, so such an ID
// (concatenated per-record files repeat 1_1, 1_2, ...) becomes <seqid>_<ID>
// in ID, Parent and Derives_from, the name the FASTA outputs give it too.
using ScopedIds = std::set<std::string_view>;

// Remembers the seqid where each ID was first met and collects the ID when it turns up on a
// different one. Repeats on the same seqid do not count, since one feature may span several lines.
// The result holds views into the document.
ScopedIds idsOnSeveralSeqids(const Gff3Document& document) {
    std::map<std::string_view, std::string_view> firstSeqid;
    ScopedIds several;
    for (const Gff3Feature& feature : document.features) {
        if (feature.id.empty()) continue;
        const auto [found, inserted] = firstSeqid.emplace(feature.id, feature.columns[0]);
        if (!inserted && found->second != feature.columns[0]) several.insert(feature.id);
    }
    return several;
}

// Decides whether a line must be rewritten for its names alone, even when it is no CDS and has not
// moved.
bool namesScopedId(const Gff3Feature& feature, const ScopedIds& scoped) {
    if (scoped.empty()) return false;
    if (scoped.count(feature.id)) return true;
    for (const std::string& parent : feature.parents)
        if (scoped.count(parent)) return true;
    // Derives_from is split at commas here and compared name by name, so 1_1 is not found inside
    // 1_10. For "1_1,1_2" the names start at 0 and 4, and the next start, 8, lies past the size of
    // 7 and ends the loop.
    if (const std::string* derived = attributeValue(feature, "Derives_from"))
        for (std::size_t from = 0; from <= derived->size();) {
            std::size_t comma = derived->find(',', from);
            if (comma == std::string::npos) comma = derived->size();
            if (scoped.count(std::string_view(*derived).substr(from, comma - from))) return true;
            from = comma + 1;
        }
    return false;
}

// Column 9 of a rewritten feature: its items as written, without Velmora's
// attributes of an earlier run, scoped IDs renamed, then added.
void appendColumn9(std::string& out, const Gff3Feature& feature, const ScopedIds& scoped, const std::string& added) {
    const std::string& original = feature.columns[8];
    std::string kept;
    if (original != "." && !original.empty()) {
        bool changed = false;
        // The items are joined again only if one was dropped or renamed; otherwise the original
        // text is used unchanged.
        std::vector<std::string> items;
        const std::string_view column = original;
        // The bound includes column.size(), so a trailing semicolon yields an empty last item and
        // survives the joining: "ID=a;" splits into "ID=a" and "".
        for (std::size_t begin = 0; begin <= column.size();) {
            std::size_t semicolon = column.find(';', begin);
            if (semicolon == std::string_view::npos) semicolon = column.size();
            const std::string_view item = column.substr(begin, semicolon - begin);
            begin = semicolon + 1;
            const std::size_t first = item.find_first_not_of(' ');
            const std::string_view trimmed = first == std::string_view::npos ? std::string_view() : item.substr(first);
            // Tested after leading blanks are removed, so "; velmora_status=kept" is recognised
            // too. Without this step, running on an earlier output would leave two statuses on one
            // CDS.
            if (trimmed.starts_with("velmora_")) {
                changed = true;
                continue;
            }
            const std::size_t equals = trimmed.find('=');
            std::string_view key = trimmed.substr(0, equals);
            while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
            // Only these three keys refer to IDs. The same text in another attribute, such as
            // Name=1_1, is left alone.
            if (equals != std::string_view::npos && !scoped.empty() &&
                (key == "ID" || key == "Parent" || key == "Derives_from")) {
                std::string_view value = trimmed.substr(equals + 1);
                while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
                while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
                std::string renamed = std::string(key) + '=';
                bool any = false;
                for (std::size_t from = 0; from <= value.size();) {
                    std::size_t comma = value.find(',', from);
                    if (comma == std::string_view::npos) comma = value.size();
                    const std::string_view name = value.substr(from, comma - from);
                    // The names of a list are treated one by one: on seqid chrA, with only 1_1
                    // scoped, "Parent=1_1,1_2" becomes "Parent=chrA_1_1,1_2".
                    if (from > 0) renamed += ',';
                    if (scoped.count(name)) {
                        renamed += feature.columns[0] + '_';
                        any = true;
                    }
                    renamed += name;
                    from = comma + 1;
                }
                // Without a scoped name the rebuilt text is discarded and the item is kept below
                // as written, blanks included.
                if (any) {
                    items.push_back(std::move(renamed));
                    changed = true;
                    continue;
                }
            }
            items.emplace_back(item);
        }
        if (!changed) {
            kept = original;
        } else {
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i > 0) kept += ';';
                kept += items[i];
            }
        }
    }
    // A moved gene or a merely renamed feature has nothing to add. If dropping old attributes left
    // the column empty, it becomes ".", the GFF3 mark for an undefined column.
    if (added.empty()) {
        out += kept.empty() ? std::string_view(".") : std::string_view(kept);
        return;
    }
    while (!kept.empty() && (kept.back() == ';' || kept.back() == ' ')) kept.pop_back();
    // Trailing semicolons and blanks are gone by now, so "ID=a; " joins as
    // "ID=a;velmora_status=kept" with a single separator.
    out += kept;
    if (!kept.empty()) out += ';';
    out += added;
}

// Builds the attributes of one CDS without a leading or trailing semicolon; the caller sets the
// separator before them.
std::string velmoraAttributes(const AnnotatedCds& cds, const CdsOutcome& outcome) {
    std::string out = "velmora_status=";
    out += statusName(outcome.status);
    if (outcome.scored) {
        out += ";velmora_true_posterior=";
        appendReal(out, outcome.truePosterior);
    }
    if (outcome.status == CdsStatus::moved) {
        // Uses the annotated ends from cds, not the outcome, so the row still tells where the
        // start was after its coordinates have been replaced.
        out += ";velmora_initial_start=" + std::to_string(startPosition(cds.left, cds.right, cds.forward));
        out += ";velmora_shift_codons=" + std::to_string(outcome.shiftCodons);
    }
    if (outcome.status == CdsStatus::passed && !outcome.reason.empty())
        out += ";velmora_reason=" + encodeAttributeValue(outcome.reason);
    return out;
}

// Gives a line back the ending it was read with. The last line gets a newline only if the document
// ended with one, which keeps untouched input identical.
void appendLineEnd(std::string& out, const Gff3Line& line, bool last, bool finalLineEnd) {
    if (line.carriageReturn) out += '\r';
    if (!last || finalLineEnd) out += '\n';
}

}  // namespace

std::string encodeAttributeValue(const std::string& value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The cast matters where char is signed: a byte of 0x80 or more would be negative, pass as a
    // control character and index hex out of range. As unsigned it is copied, so UTF-8 text stays
    // readable.
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == ';' || c == '=' || c == '&' || c == ',' || c == '%') {
            out += '%';
            // The high four bits give the first digit and the low four the second: ";" is 0x3B and
            // becomes "%3B". Since "%" is encoded as well, decoding restores the value.
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string formatCorrectedGff3(const Gff3Document& document, const std::vector<AnnotatedCds>& cds,
                                const std::vector<CdsOutcome>& outcomes) {
    std::vector<Coordinates> coordinates(document.features.size());
    for (std::size_t f = 0; f < document.features.size(); ++f)
        coordinates[f] = {document.features[f].start, document.features[f].end, false};
    // Index into cds and outcomes for each feature, or -1 for a feature without an outcome.
    std::vector<std::int64_t> outcomeOf(document.features.size(), -1);
    const FeatureLinks links(document);
    const ScopedIds scoped = idsOnSeveralSeqids(document);
    for (std::size_t i = 0; i < cds.size() && i < outcomes.size(); ++i) {
        const AnnotatedCds& c = cds[i];
        if (c.feature < 0 || static_cast<std::size_t>(c.feature) >= document.features.size()) continue;
        const std::size_t f = static_cast<std::size_t>(c.feature);
        // Recorded before the test for a move, because kept and passed CDS need their attributes
        // too.
        outcomeOf[f] = static_cast<std::int64_t>(i);
        const CdsOutcome& outcome = outcomes[i];
        if (outcome.status != CdsStatus::moved || !document.features[f].coordinatesValid || outcome.left < 1 ||
            outcome.right < outcome.left)
            continue;
        coordinates[f] = {outcome.left, outcome.right, true};
        // The start is the left end on "+" and the right end on "-", so only that column is
        // carried to linked features, and only if it differs from the annotated one.
        if (c.forward && outcome.left != c.left)
            moveLinked(document, links, f, true, c.left, outcome.left, coordinates);
        if (!c.forward && outcome.right != c.right)
            moveLinked(document, links, f, false, c.right, outcome.right, coordinates);
    }

    std::string out;
    bool versionSeen = false;
    for (std::size_t l = 0; l < document.lines.size(); ++l) {
        const Gff3Line& line = document.lines[l];
        const bool last = l + 1 == document.lines.size();
        const std::int64_t f = line.feature;
        if (f < 0 && line.text.starts_with("##gff-version")) {
            // Concatenated files repeat the version pragma, which GFF3 allows
            // only once: later ones stay as comments, so no line is lost.
            if (versionSeen) out += "# ";
            versionSeen = true;
        }
        // A line is rebuilt for new coordinates, for an outcome to report or for a renamed ID. The
        // test of f comes first because lines without a feature hold a negative index, which must
        // not reach the tables.
        const bool rewrite = f >= 0 && (coordinates[static_cast<std::size_t>(f)].changed ||
                                        outcomeOf[static_cast<std::size_t>(f)] >= 0 ||
                                        namesScopedId(document.features[static_cast<std::size_t>(f)], scoped));
        if (!rewrite) {
            out += line.text;
            appendLineEnd(out, line, last, document.finalLineEnd);
            continue;
        }
        const Gff3Feature& feature = document.features[static_cast<std::size_t>(f)];
        const Coordinates& c = coordinates[static_cast<std::size_t>(f)];
        for (int column = 0; column < 8; ++column) {
            if (column == 3 && c.changed)
                out += std::to_string(c.start);
            else if (column == 4 && c.changed)
                out += std::to_string(c.end);
            else
                out += feature.columns[column];
            out += '\t';
        }
        // A feature that moved along with a CDS has no outcome of its own and gets no new
        // attributes.
        const std::int64_t o = outcomeOf[static_cast<std::size_t>(f)];
        appendColumn9(out, feature, scoped,
                      o >= 0 ? velmoraAttributes(cds[static_cast<std::size_t>(o)], outcomes[static_cast<std::size_t>(o)])
                             : std::string());
        appendLineEnd(out, line, last, document.finalLineEnd);
    }
    out += document.fastaSection;
    return out;
}

std::string formatNewGff3(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes,
                          const std::vector<FastaRecord>& records) {
    std::string out = "##gff-version 3\n";
    // The region lines and the rows below call gff3Seqid with the same record ID and index, so the
    // names in both agree.
    for (std::size_t r = 0; r < records.size(); ++r)
        out += "##sequence-region " + gff3Seqid(records[r].id, r) + " 1 " + std::to_string(records[r].length) + "\n";
    for (std::size_t i : outputOrder(cds, outcomes)) {
        const AnnotatedCds& c = cds[i];
        if (i >= outcomes.size()) break;
        const CdsOutcome& outcome = outcomes[i];
        // Only a gene placed on its record can be a valid row.
        if (c.record < 0 || static_cast<std::size_t>(c.record) >= records.size() || outcome.left < 1 ||
            outcome.right < outcome.left ||
            static_cast<std::size_t>(outcome.right) > records[static_cast<std::size_t>(c.record)].length)
            continue;
        out += gff3Seqid(records[static_cast<std::size_t>(c.record)].id, static_cast<std::size_t>(c.record));
        out += "\tVelmora\tCDS\t" + std::to_string(outcome.left) + '\t' + std::to_string(outcome.right) + '\t';
        if (outcome.scored)
            appendReal(out, outcome.truePosterior);
        else
            out += '.';
        out += c.forward ? "\t+\t0\t" : "\t-\t0\t";
        // Encoded once for both attributes: an ID holding ";" or "=" would otherwise break column
        // 9 apart.
        const std::string id = encodeAttributeValue(c.id);
        out += "ID=" + id + ";locus_tag=" + id + ';' + velmoraAttributes(c, outcome) + '\n';
    }
    return out;
}

}  // namespace velmora
