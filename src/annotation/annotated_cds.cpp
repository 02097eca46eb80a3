/*
 * Turns a parsed GFF3 document or a plain gene list into one list of CDS entries, then derives
 * from it the tally of left-out rows and the genes to correct. An entry that cannot be used stays
 * in the list with a non-empty passedReason. That string links the steps: the builders set it, the
 * tally counts by it, and the gene extraction takes just the entries where it is empty. Both
 * builders share one placement check, so record and coordinate limits are the same for either
 * source.
 */
#include "annotation/annotated_cds.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <unordered_map>

#include "annotation/gff3_reader.h"

namespace velmora {

namespace {

// Passed when it cannot be placed on its record.
void checkPlacement(AnnotatedCds& cds, const std::vector<FastaRecord>& records) {
    // An earlier reason stands, so each entry carries one reason and is counted once.
    if (!cds.passedReason.empty()) return;
    // The sign is tested before the cast, since -1 as size_t would be a huge index.
    if (cds.record < 0 || static_cast<std::size_t>(cds.record) >= records.size()) {
        cds.record = -1;
        cds.passedReason = "unknown_record";
    } else if (cds.left < 1 || cds.right < cds.left) {
        // Past this test right is at least 1, so the cast below cannot wrap. On a record of length
        // 900, right = 900 passes and 901 is beyond_record.
        cds.passedReason = "bad_coordinates";
    } else if (static_cast<std::size_t>(cds.right) > records[static_cast<std::size_t>(cds.record)].length) {
        cds.passedReason = "beyond_record";
    }
}

}  // namespace

// Pads to five digits from a 0-based rank: prefix "g" and rank 0 give "g_00001". Longer numbers
// are not cut, so rank 99999 gives "g_100000".
std::string numberedId(const std::string& prefix, std::size_t rank) {
    std::string number = std::to_string(rank + 1);
    if (number.size() < 5) number.insert(0, 5 - number.size(), '0');
    return prefix + "_" + number;
}

std::vector<AnnotatedCds> annotatedCdsOfDocument(const Gff3Document& document,
                                                 const std::vector<FastaRecord>& records) {
    std::unordered_map<std::string, std::int32_t> indexOf;
    for (std::size_t r = 0; r < records.size(); ++r) {
        // A record can be found by its own id or by its gff3Seqid form. emplace keeps the first
        // entry, so on a clash the earlier record wins.
        indexOf.emplace(records[r].id, static_cast<std::int32_t>(r));
        indexOf.emplace(gff3Seqid(records[r].id, r), static_cast<std::int32_t>(r));
    }
    std::vector<AnnotatedCds> all;
    for (Gff3Cds& found : documentCds(document)) {
        AnnotatedCds cds;
        cds.seqid = found.seqid;
        const auto record = indexOf.find(found.seqid);
        cds.record = record == indexOf.end() ? -1 : record->second;
        cds.left = found.start;
        cds.right = found.end;
        cds.forward = found.forward;
        cds.feature = static_cast<std::int64_t>(found.feature);
        // The line number serves as a last resort when the row has neither locus tag nor ID.
        cds.id = !found.locusTag.empty() ? found.locusTag
                 : !found.id.empty()     ? found.id
                                         : "cds_" + std::to_string(document.features[found.feature].lineNumber);
        cds.passedReason = std::move(found.passedReason);
        checkPlacement(cds, records);
        all.push_back(std::move(cds));
    }
    // Concatenated per-record files repeat their IDs on every record; the
    // FASTA outputs need one name per gene.
    std::unordered_map<std::string, std::set<std::string>> seqidsOf;
    for (const AnnotatedCds& cds : all) seqidsOf[cds.id].insert(cds.seqid);
    // Needs the finished map, hence a second loop. An id seen on seqids A and B becomes A_id and
    // B_id; one repeated on a single seqid is unchanged.
    for (AnnotatedCds& cds : all)
        if (seqidsOf[cds.id].size() > 1) cds.id = cds.seqid + "_" + cds.id;
    return all;
}

std::vector<AnnotatedCds> annotatedCdsOfGenes(const std::vector<GeneRecord>& genes,
                                              const std::vector<FastaRecord>& records, const std::string& idPrefix) {
    std::vector<AnnotatedCds> all(genes.size());
    for (std::size_t g = 0; g < genes.size(); ++g) {
        AnnotatedCds& cds = all[g];
        const GeneRecord& gene = genes[g];
        cds.record = gene.record;
        cds.left = gene.left;
        cds.right = gene.right;
        cds.forward = gene.forward;
        checkPlacement(cds, records);
        // checkPlacement may have reset cds.record to -1, so the fallback name uses the gene's
        // original index.
        cds.seqid = cds.record >= 0 ? gff3Seqid(records[static_cast<std::size_t>(cds.record)].id,
                                                static_cast<std::size_t>(cds.record))
                                    : "record_" + std::to_string(gene.record);
    }
    // Sorts indices rather than entries: the result stays in input order while ids follow genome
    // position. Entries with record -1 sort first and also use up numbers.
    std::vector<std::size_t> order(genes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (all[a].record != all[b].record) return all[a].record < all[b].record;
        if (all[a].left != all[b].left) return all[a].left < all[b].left;
        return all[a].right < all[b].right;
    });
    for (std::size_t rank = 0; rank < order.size(); ++rank) all[order[rank]].id = numberedId(idPrefix, rank);
    return all;
}

ConversionTally conversionTallyOf(const std::vector<AnnotatedCds>& cds, bool gff3) {
    ConversionTally tally;
    tally.gff3 = gff3;
    Gff3Tally& rows = tally.gff3Rows;
    for (const AnnotatedCds& c : cds) {
        const std::string& reason = c.passedReason;
        if (reason == "unknown_record")
            ++tally.unknownRecord;
        else if (reason == "beyond_record")
            ++tally.beyondRecord;
        if (!gff3) continue;
        ++rows.cdsRows;
        // These two reasons come from placement on the genome, not from the GFF3 rows themselves,
        // so such a row is kept here and also counted in its own field above. A new reason string
        // needs its own branch, or cdsRows would exceed the sum of the other fields.
        if (reason.empty() || reason == "unknown_record" || reason == "beyond_record")
            ++rows.kept;
        else if (reason == "bad_coordinates")
            ++rows.badCoordinates;
        else if (reason == "bad_strand")
            ++rows.badStrand;
        else if (reason == "pseudo")
            ++rows.pseudo;
        else if (reason == "partial")
            ++rows.partial;
        else if (reason == "split")
            ++rows.split;
        else if (reason == "not_whole_codons")
            ++rows.notWholeCodons;
    }
    return tally;
}

// Skipped entries shift the positions, so an index into the result is not an index into cds.
std::vector<GeneRecord> engineGenes(const std::vector<AnnotatedCds>& cds) {
    std::vector<GeneRecord> genes;
    for (const AnnotatedCds& c : cds) {
        if (!c.passedReason.empty()) continue;
        GeneRecord gene;
        gene.left = c.left;
        gene.right = c.right;
        gene.forward = c.forward;
        gene.record = c.record;
        genes.push_back(gene);
    }
    return genes;
}

}  // namespace velmora
