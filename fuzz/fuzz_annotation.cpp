// Input: one byte picking the annotation format and whether the genome has one
// record or three, two bytes of genome size, then the annotation file. The
// file is converted to a gene list (plain and gzip-compressed, which must
// agree) and read back, all in memory; the genes kept must pass the reader's
// own filter. The comparison command's readers of the same bytes (GFF3,
// Velmora tables, every format, format detection) run too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "annotation/annotation_converter.h"
#include "annotation/gene_list_reader.h"
#include "annotation/gff3_reader.h"
#include "fuzz_support.h"
#include "input/leading_integer.h"
#include "input/run_settings.h"
#include "report/start_comparison.h"

using namespace velmora;

namespace {

// The INPUT formats, then the comparison's own formats when INPUT does not know them.
std::vector<std::string> formatChoices() {
    std::vector<std::string> formats(std::begin(knownInputFormats), std::end(knownInputFormats));
    for (const char* extra : {"GFF3", "VELMORA"})
        if (!isKnownInputFormat(extra)) formats.emplace_back(extra);
    return formats;
}

void checkGenes(const std::vector<GeneRecord>& genes, const std::vector<FastaRecord>& records) {
    for (const GeneRecord& gene : genes) {
        fuzz::check(gene.record >= 0 && static_cast<std::size_t>(gene.record) < records.size(), "gene record index");
        const auto genomeSize = static_cast<std::int32_t>(records[static_cast<std::size_t>(gene.record)].length);
        fuzz::check(gene.left >= 1 && gene.left < gene.right && gene.right < genomeSize, "gene ends outside the genome");
        fuzz::check((std::int64_t{gene.right} - gene.left) % 3 == 2, "gene is not whole codons");
        fuzz::check(static_cast<double>(std::int64_t{gene.right} - gene.left) < 0.5 * genomeSize,
                    "gene longer than half the genome");
        fuzz::check(keepGene(gene.left, gene.right, genomeSize), "kept gene fails the filter");
    }
}

void checkGff3(std::string_view bytes) {
    std::vector<CdsFeature> features;
    Gff3Tally tally;
    if (readGff3Cds(bytes, "annotation.gff", features, tally)) return;
    fuzz::check(tally.kept == static_cast<std::int64_t>(features.size()), "GFF3 kept count");
    fuzz::check(tally.cdsRows == tally.kept + tally.badCoordinates + tally.badStrand + tally.pseudo + tally.partial +
                                     tally.split + tally.notWholeCodons,
                "GFF3 tally does not add up");
    for (const CdsFeature& feature : features) {
        fuzz::check(feature.start >= 1 && feature.start <= feature.end, "GFF3 feature ends");
        fuzz::check((std::int64_t{feature.end} - feature.start + 1) % 3 == 0, "GFF3 feature not whole codons");
    }
}

void checkComparisonReaders(std::string_view bytes, const std::string& name, const std::string& format) {
    std::string detected;
    if (!detectComparisonFormat(bytes, name, detected))
        fuzz::check(detected.empty() || isComparisonFormat(detected), "detected an unknown format");
    const std::string input = detectAnnotationFormat(bytes);
    fuzz::check(input.empty() || isKnownInputFormat(input), "detected a format INPUT does not know");
    if (!isComparisonFormat(format)) return;
    AnnotationSet set;
    if (readAnnotationSet(bytes, name, format, set)) return;
    for (const ComparedGene& gene : set.genes) {
        const std::int32_t left = gene.forward ? gene.start : gene.stop;
        const std::int32_t right = gene.forward ? gene.stop : gene.start;
        fuzz::check(left >= 1 && left < right, "compared gene ends");
        fuzz::check((std::int64_t{right} - left + 1) % 3 == 0, "compared gene not whole codons");
    }
    if (format == "VELMORA") fuzz::check(set.hasPosteriors, "Velmora table without posteriors");
}

// The gene list of a Glimmer3 file for a genome of several records, row by
// row: ">id" lines open a record, every other line with a word is a row
// "id start end frame" whose missing fields are empty; rows under an id the
// genome lacks are left out.
std::string glimmer3RecordsList(std::string_view text, const std::vector<FastaRecord>& records) {
    std::string out, current;
    bool known = false;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(begin, end - begin));
        begin = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '>') {
            std::istringstream words(line.substr(1));
            current.clear();
            words >> current;
            known = std::any_of(records.begin(), records.end(), [&](const FastaRecord& r) { return r.id == current; });
            continue;
        }
        std::istringstream fields(line);
        std::string id, from, to, frame;
        if (!(fields >> id) || !known) continue;
        fields >> from >> to >> frame;
        const std::int32_t a = readLeadingInteger(from), b = readLeadingInteger(to);
        const bool forward = frame.find('+') != std::string::npos;
        out += std::to_string(forward ? a : b) + ' ' + std::to_string(forward ? b : a) + (forward ? "  + " : "  - ") +
               current + '\n';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return -1;
    static const std::vector<std::string> formats = formatChoices();
    const std::string& format = formats[data[0] % formats.size()];
    const bool severalRecords = data[0] / formats.size() % 2 == 1;
    // The largest value stands for the comparison's unknown genome.
    const std::uint16_t sizeBytes = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
    const std::int32_t genomeSize = sizeBytes == 0xffff ? std::numeric_limits<std::int32_t>::max() : sizeBytes;
    std::vector<FastaRecord> records{FastaRecord{"chr", 0, static_cast<std::size_t>(genomeSize)}};
    if (severalRecords) {
        // Record ids as the seeds use them; the empty id is a record a header without a word makes.
        records.push_back(FastaRecord{"plasmid", records[0].length, static_cast<std::size_t>(genomeSize / 3)});
        records.push_back(FastaRecord{"", records[1].offset + records[1].length, 5000});
    }
    const std::string_view bytes = fuzz::asText(data + 3, size - 3);
    const std::string packed = fuzz::gzipBytes(bytes);
    const std::string name = "annotation.txt";

    checkComparisonReaders(bytes, name, format);
    if (format == "GFF3") checkGff3(bytes);
    if (!isKnownInputFormat(format)) return 0;

    ConversionTally tally, packedTally;
    std::string list, packedList;
    TextSource plainSource, packedSource;
    plainSource.openBytes(bytes);
    packedSource.openBytes(packed);
    const bool ok = !convertAnnotation(plainSource, name, format, records, list, tally);
    const bool packedOk = !convertAnnotation(packedSource, name, format, records, packedList, packedTally);
    if (!fuzz::looksCompressed(bytes)) {
        fuzz::check(ok == packedOk, "plain and gzip annotation differ in success");
        if (ok) fuzz::check(list == packedList, "plain and gzip gene lists differ");
    }
    if (!ok) return 0;
    if (format == "GLIMMER3" && severalRecords && !fuzz::looksCompressed(bytes))
        fuzz::check(list == glimmer3RecordsList(bytes, records),
                    "Glimmer3 rows of several records convert to other genes than they name");
    std::vector<GeneRecord> genes;
    TextSource listSource;
    listSource.openBytes(list);
    if (!readGeneList(listSource, "genes", records, genes)) checkGenes(genes, records);
    if (format == "GFF3") {
        // Every kept CDS row is a gene line, unless its record is unknown or too short.
        const auto lines = static_cast<std::int64_t>(std::count(list.begin(), list.end(), '\n'));
        fuzz::check(tally.gff3 && lines == tally.gff3Rows.kept - tally.unknownRecord - tally.beyondRecord,
                    "GFF3 gene lines do not match the tally");
    }
    return 0;
}
