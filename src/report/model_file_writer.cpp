/*
 * Turns a learned model into keyed lines of text, and that text into a CRC-32. The fields come in
 * a fixed order: settings, then the basic parameters and site models, then the extended terms if
 * the model has them, then a closing line. Vectors and site models state their size before their
 * values. The fingerprint is taken over the formatted text, so a change to the layout alters it
 * even when the learned numbers stay the same.
 */
#include "report/model_file_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <span>

#include <zlib.h>

#include "input/model_file_format.h"

namespace velmora {

namespace {

// Without a precision, std::to_chars gives the shortest text that reads back as the same double,
// so nothing is lost on the way through the file. Such text takes at most 24 characters.
void appendNumber(std::string& out, double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

void appendLine(std::string& out, const std::string& key, const std::string& value) {
    out += key;
    out += ' ';
    out += value;
    out += '\n';
}

void appendNumberLine(std::string& out, const std::string& key, double value) {
    out += key;
    out += ' ';
    appendNumber(out, value);
    out += '\n';
}

// "key count", then the values, modelValuesPerLine to a line.
void appendVector(std::string& out, const std::string& key, std::span<const double> values) {
    appendLine(out, key, std::to_string(values.size()));
    // A line ends after each full group and after the last value; with groups of 5, 12 values
    // would make lines of 5, 5 and 2. An empty vector leaves just its "key 0" line.
    for (std::size_t i = 0; i < values.size(); ++i) {
        appendNumber(out, values[i]);
        out += (i + 1) % modelValuesPerLine == 0 || i + 1 == values.size() ? '\n' : ' ';
    }
}

void appendCodons(std::string& out, const std::string& key, const std::set<std::int32_t>& codons) {
    out += key;
    // The set iterates in ascending order, so the line does not depend on the order in which
    // codons were added.
    for (std::int32_t code : codons) {
        out += ' ';
        // Two bits per base, the first base in the highest pair: code 14 is 00 11 10, which gives
        // ATG.
        for (int shift : {4, 2, 0}) out += "ACGT"[(code >> shift) & 3];
    }
    out += '\n';
}

// "site_model NAME rows columns", then a line per (k+1)-mer across the window.
void appendSiteModel(std::string& out, const char* name, const SiteModel& model) {
    out += "site_model ";
    out += name;
    out += ' ' + std::to_string(model.rows) + ' ' + std::to_string(model.columns) + '\n';
    const std::size_t columns = static_cast<std::size_t>(model.columns);
    for (std::size_t r = 0; r < static_cast<std::size_t>(model.rows); ++r)
        for (std::size_t c = 0; c < columns; ++c) {
            // Values are stored row by row and must number rows times columns: with 4 columns, row
            // 2 and column 1 is values[9].
            appendNumber(out, model.values[r * columns + c]);
            out += c + 1 == columns ? '\n' : ' ';
        }
}

}  // namespace

std::string formatModelFile(const LearnedModel& model) {
    std::string out;
    // The version ends the first line, ahead of the fields whose layout it describes.
    out += modelFileTitle + std::to_string(modelFormatVersion) + '\n';
    appendLine(out, "upstream", std::to_string(model.upstreamLength));
    appendLine(out, "downstream", std::to_string(model.downstreamLength));
    appendLine(out, "max_order", std::to_string(model.maxOrder));
    appendCodons(out, "start_codons", model.startCodons);
    appendCodons(out, "stop_codons", model.stopCodons);
    appendLine(out, "translation_table", std::to_string(model.translationTable));
    appendLine(out, "choice", model.extended ? "extended" : "plain");
    appendLine(out, "input_trust", model.inputTrust ? "on" : "off");

    const ModelParameters& p = model.parameters;
    appendLine(out, "max_candidates", std::to_string(p.maxCandidates));
    appendNumberLine(out, "true_weight", p.trueWeight);
    appendNumberLine(out, "upstream_weight", p.upstreamWeight);
    appendNumberLine(out, "downstream_weight", p.downstreamWeight);
    appendVector(out, "candidate_count_distribution", p.candidateCountDistribution);
    appendSiteModel(out, "upstream_false", p.upstreamFalseModel);
    appendSiteModel(out, "true", p.trueModel);
    appendSiteModel(out, "downstream_false", p.downstreamFalseModel);

    // A plain model goes from its last site model straight to the closing line; the "choice" line
    // above tells which form follows.
    if (model.extended) {
        const LearnedExtendedTerms& t = model.extendedTerms;
        out += "weights";
        // These six numbers carry no names in the file, so their order is their only meaning and
        // must not change under the same format version.
        for (double weight : {t.siteWeight, t.codingWeight, t.overlapWeight, t.rbsWeight, t.startCodonWeight,
                              t.motifWeight}) {
            out += ' ';
            appendNumber(out, weight);
        }
        out += '\n';
        appendVector(out, "coding", t.coding);
        appendVector(out, "atypical_coding", t.atypicalCoding);
        appendVector(out, "overlap", t.overlap);
        appendVector(out, "rbs_kmer", t.rbsKmer);
        appendVector(out, "rbs_classes", t.rbs);
        appendVector(out, "start_codon", t.startCodon);
        // The state is recorded as a word because the motif numbers below are written in either
        // case.
        appendLine(out, "motif", t.motifFitted ? "fitted" : "unfitted");
        std::vector<double> weights;
        // The positions are laid end to end, so the count in front is the total over all
        // positions, not the number of positions.
        for (const auto& position : t.motifWeights) weights.insert(weights.end(), position.begin(), position.end());
        appendVector(out, "motif_weights", weights);
        appendVector(out, "motif_spacer", t.motifSpacer);
        appendNumberLine(out, "motif_absent", t.motifAbsent);
        appendVector(out, "motif_background", t.motifBackground);
    }
    // Text that was cut short lacks this line, which makes the loss detectable.
    out += "end\n";
    return out;
}

std::string modelFingerprint(const LearnedModel& model) {
    const std::string text = formatModelFile(model);
    // With a null buffer zlib returns the starting value of the checksum.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt: the text in pieces it can hold.
    for (std::size_t at = 0; at < text.size(); at += 1u << 30) {
        const std::size_t piece = std::min<std::size_t>(text.size() - at, 1u << 30);
        // Passing the running value back in makes the pieces give the same checksum as a single
        // pass.
        crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data() + at), static_cast<uInt>(piece));
    }
    // Eight digits and the terminating null; leading zeros are kept, so 0x1a2b becomes 00001a2b.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(crc & 0xffffffffUL));
    return hex;
}

}  // namespace velmora
