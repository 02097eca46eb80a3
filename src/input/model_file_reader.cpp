/*
 * Parses a model file strictly in order, each step naming the line it expects and stopping at the
 * first mismatch. Lines come from a TextSource, are split into tokens and checked for key and
 * field count before any value is converted. The settings come first because the order, the window
 * lengths and the candidate cap read early fix the sizes of the tables that follow. A StageResult
 * without a value means success, and a failure travels up unchanged to readModelFile, which clears
 * the model so that no half-read one gets out.
 */
#include "input/model_file_reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "input/model_file_format.h"
#include "input/settings_reader.h"

namespace velmora {

namespace {

// Sizes the model code gives its tables (model/coding_evidence.h,
// model/site_terms.h, model/upstream_motif.h, model/site_model.h).
constexpr std::size_t codingCells = 3 * 4097;
// Caps the length of the candidate count distribution, and with it what vectorOf reserves before
// it has seen a value: at most 100001 doubles, about 800 KB.
constexpr std::int64_t largestCandidateCap = 100001;

// The tokens are views into line, so they hold only as long as its text is unchanged. Only spaces
// separate; runs of them count as one, and a tab stays part of its token.
std::vector<std::string_view> tokensOf(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t begin = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > begin) tokens.push_back(line.substr(begin, i - begin));
    }
    return tokens;
}

// from_chars skips no white space and takes no plus sign, and the end test refuses trailing
// characters. For "12x" the result is false although value already holds 12, so callers must test
// the result first.
bool parseInteger(std::string_view token, std::int64_t& value) {
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc{} && end == token.data() + token.size();
}

// from_chars also accepts "inf" and "nan", which isfinite turns away before they can reach the
// tables.
bool parseNumber(std::string_view token, double& value) {
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc{} && end == token.data() + token.size() && std::isfinite(value);
}

// "key": built by appending, which GCC's overlap warning does not misread.
std::string keyText(std::string_view key) {
    std::string out;
    out.reserve(key.size() + 2);
    out += '"';
    out.append(key);
    out += '"';
    return out;
}

// Cuts the text to 40 bytes and replaces control characters by '?', so that a damaged or binary
// file still gives a short message on one line.
std::string quoted(std::string_view text) {
    constexpr std::size_t shown = 40;
    std::string out = "\"";
    for (char c : text.substr(0, shown)) out += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
    return out + (text.size() > shown ? "...\"" : "\"");
}

// Reads the file line by line, each line checked against what must come next.
struct ModelParser {
    TextSource& source;
    const std::string& name;
    // Owns the characters that tokens points into; each new line read here makes the old tokens
    // invalid until next() splits again.
    std::string line;
    // Number of lines read so far, so it is also the 1-based number of the line being checked.
    std::size_t lineNumber = 0;
    std::vector<std::string_view> tokens;

    // A bad last line is most likely a file cut short, and said to be.
    Failure problem(const std::string& text) {
        // Looks one line ahead to tell a cut-off file from a bad line, and so consumes that line:
        // parsing must stop once this was called. The truncation message needs a clean end of the
        // source; when the stream itself broke, the problem of the current line is reported
        // instead.
        std::string rest;
        if (!source.readLine(rest) && source.streamProblem().empty())
            return fail("Model file " + name + " is truncated: it ends in line " + std::to_string(lineNumber) +
                        ", before its \"end\" line");
        return fail("Model file " + name + ", line " + std::to_string(lineNumber) + ": " + text);
    }

    // The next line, split; fails at the end of the file, which then is truncated.
    StageResult next() {
        if (!source.readLine(line)) {
            // readLine returns false both at the end and on a stream fault, so the fault is asked
            // for first; otherwise a corrupt gzip file would be called truncated text.
            if (std::string streamProblem = source.streamProblem(); !streamProblem.empty())
                return fail("Model file " + name + " " + streamProblem);
            return fail("Model file " + name + " is truncated: it ends after line " + std::to_string(lineNumber) +
                        ", before its \"end\" line");
        }
        ++lineNumber;
        tokens = tokensOf(line);
        return std::nullopt;
    }

    // The next line must be "key" and count more fields.
    StageResult expect(std::string_view key, std::size_t fields) {
        // After success tokens[0] is the key and tokens[1] to tokens[fields] exist, which is why
        // the callers index them without a check of their own.
        if (StageResult failure = next()) return failure;
        if (tokens.empty() || tokens[0] != key)
            return problem("expected a line \"" + std::string(key) + " ...\", found " + quoted(line));
        if (tokens.size() != fields + 1)
            return problem(keyText(key) + " takes " + std::to_string(fields) + " value" +
                           (fields == 1 ? "" : "s") + ", found " + std::to_string(tokens.size() - 1));
        return std::nullopt;
    }

    // Both limits are inclusive. The field i must exist, which a preceding expect() ensures.
    StageResult integerField(std::size_t i, std::int64_t low, std::int64_t high, std::int64_t& value) {
        if (!parseInteger(tokens[i], value) || value < low || value > high)
            return problem(keyText(tokens[0]) + " needs a whole number from " + std::to_string(low) +
                           " to " + std::to_string(high) + ", found " + quoted(tokens[i]));
        return std::nullopt;
    }

    StageResult integerLine(std::string_view key, std::int64_t low, std::int64_t high, std::int32_t& value) {
        if (StageResult failure = expect(key, 1)) return failure;
        std::int64_t read = 0;
        if (StageResult failure = integerField(1, low, high, read)) return failure;
        // The cast loses nothing as long as the caller's limits lie within the 32-bit range, as
        // those of all calls below do.
        value = static_cast<std::int32_t>(read);
        return std::nullopt;
    }

    // Takes the token itself rather than an index, so that vector and matrix rows can pass theirs
    // straight from the loop.
    StageResult numberField(std::string_view token, double& value) {
        if (!parseNumber(token, value)) return problem("not a finite number: " + quoted(token));
        return std::nullopt;
    }

    StageResult numberLine(std::string_view key, double& value) {
        if (StageResult failure = expect(key, 1)) return failure;
        return numberField(tokens[1], value);
    }

    // Both words are matched exactly, case included; yes stores true and no stores false.
    StageResult wordLine(std::string_view key, std::string_view yes, std::string_view no, bool& value) {
        if (StageResult failure = expect(key, 1)) return failure;
        if (tokens[1] != yes && tokens[1] != no)
            return problem(keyText(key) + " is \"" + std::string(yes) + "\" or \"" + std::string(no) +
                           "\", found " + quoted(tokens[1]));
        value = tokens[1] == yes;
        return std::nullopt;
    }

    // Uses next() instead of expect() because the number of codons is open. Codons are added to
    // the set given, and one already in it is refused as a duplicate.
    StageResult codonLine(std::string_view key, std::set<std::int32_t>& codons) {
        if (StageResult failure = next()) return failure;
        if (tokens.size() < 2 || tokens[0] != key)
            return problem("expected a line \"" + std::string(key) + "\" with at least one codon, found " + quoted(line));
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            const std::string_view codon = tokens[i];
            std::int32_t code = 0;
            bool bases = codon.size() == 3;
            for (std::size_t j = 0; bases && j < 3; ++j) {
                const std::size_t digit = std::string_view("ACGT").find(codon[j]);
                bases = digit != std::string_view::npos;
                // Base 4 with A 0, C 1, G 2, T 3: ATG gives 0, then 3, then 3 * 4 + 2 = 14. For
                // any other letter, lower case included, the code is meaningless, but bases is
                // then false and the codon is refused below.
                code = code * 4 + static_cast<std::int32_t>(digit);
            }
            if (!bases) return problem("not a codon of three bases A, C, G, T: " + quoted(codon));
            if (!codons.insert(code).second) return problem("codon " + std::string(codon) + " given twice");
        }
        return std::nullopt;
    }

    // "key count" with count in allowed, then count values, modelValuesPerLine to a line.
    StageResult vectorOf(std::string_view key, std::span<const std::size_t> allowed, std::vector<double>& values) {
        if (StageResult failure = expect(key, 1)) return failure;
        std::int64_t count = 0;
        bool known = parseInteger(tokens[1], count);
        bool fits = false;
        // The count must equal one of the allowed sizes before anything is reserved, so a wrong
        // count in the file cannot request memory of its own choosing.
        for (std::size_t size : allowed) fits = fits || (known && count == static_cast<std::int64_t>(size));
        if (!fits) {
            std::string sizes;
            for (std::size_t size : allowed) sizes += (sizes.empty() ? "" : " or ") + std::to_string(size);
            return problem(keyText(key) + " holds " + sizes + " values, found " + quoted(tokens[1]));
        }
        values.clear();
        values.reserve(static_cast<std::size_t>(count));
        // With a count of 0 the loop reads no line at all, and the next line of the file is
        // already the next key.
        while (values.size() < static_cast<std::size_t>(count)) {
            if (StageResult failure = next()) return failure;
            const std::size_t left = static_cast<std::size_t>(count) - values.size();
            // Every line but the last must be full: 15 values stand as a line of 8 and a line of
            // 7, and any other split is refused.
            if (tokens.size() != std::min(left, modelValuesPerLine))
                return problem("expected " + std::to_string(std::min(left, modelValuesPerLine)) + " values of \"" +
                               std::string(key) + "\", found " + std::to_string(tokens.size()));
            for (std::string_view token : tokens) {
                double value = 0;
                if (StageResult failure = numberField(token, value)) return failure;
                values.push_back(value);
            }
        }
        return std::nullopt;
    }

    // Goes through a temporary vector, so out is written only once all N values have been read and
    // found finite.
    template <std::size_t N>
    StageResult arrayOf(std::string_view key, std::array<double, N>& out) {
        std::vector<double> values;
        const std::size_t sizes[] = {N};
        if (StageResult failure = vectorOf(key, sizes, values)) return failure;
        std::copy(values.begin(), values.end(), out.begin());
        return std::nullopt;
    }

    // The caller works out rows and columns from the settings; the sizes in the file only have to
    // agree with them. They are checked before any row is read.
    StageResult siteModel(std::string_view className, std::int64_t rows, std::int64_t columns, SiteModel& model) {
        if (StageResult failure = expect("site_model", 3)) return failure;
        std::int64_t givenRows = 0, givenColumns = 0;
        if (tokens[1] != className)
            return problem("expected the site model \"" + std::string(className) + "\", found " + quoted(tokens[1]));
        if (!parseInteger(tokens[2], givenRows) || !parseInteger(tokens[3], givenColumns) || givenRows != rows ||
            givenColumns != columns)
            return problem("the site model " + std::string(className) + " must be " + std::to_string(rows) + " x " +
                           std::to_string(columns) + " for the windows and order above, found " +
                           quoted(std::string(tokens[2]) + " x " + std::string(tokens[3])));
        model.rows = static_cast<std::int32_t>(rows);
        model.columns = static_cast<std::int32_t>(columns);
        // Nothing is reserved here, so the memory grows with the rows really present. Values are
        // stored row by row: row r, column c ends up at r * columns + c.
        model.values.clear();
        for (std::int64_t r = 0; r < rows; ++r) {
            if (StageResult failure = next()) return failure;
            if (static_cast<std::int64_t>(tokens.size()) != columns)
                return problem("a row of the site model " + std::string(className) + " holds " +
                               std::to_string(columns) + " values, found " + std::to_string(tokens.size()));
            for (std::string_view token : tokens) {
                double value = 0;
                if (StageResult failure = numberField(token, value)) return failure;
                model.values.push_back(value);
            }
        }
        return std::nullopt;
    }

    // Must run before parameters(), which derives its table sizes from the order and window
    // lengths stored here.
    StageResult settings(LearnedModel& model) {
        if (StageResult failure = integerLine("upstream", 0, std::numeric_limits<std::int32_t>::max(),
                                              model.upstreamLength))
            return failure;
        if (StageResult failure = integerLine("downstream", 0, std::numeric_limits<std::int32_t>::max(),
                                              model.downstreamLength))
            return failure;
        // The upper limit of 15 keeps the shift in parameters() at 32 bits or fewer, well within
        // its 64-bit type.
        if (StageResult failure = integerLine("max_order", 0, 15, model.maxOrder)) return failure;
        if (StageResult failure = codonLine("start_codons", model.startCodons)) return failure;
        if (StageResult failure = codonLine("stop_codons", model.stopCodons)) return failure;
        if (StageResult failure = integerLine("translation_table", 1, 99, model.translationTable)) return failure;
        // The range above only bounds the number; this list decides which tables are accepted.
        if (model.translationTable != 11 && model.translationTable != 4 && model.translationTable != 25)
            return problem("translation table " + std::to_string(model.translationTable) +
                           " is not one Velmora knows (11, 4, 25)");
        if (StageResult failure = wordLine("choice", "extended", "plain", model.extended)) return failure;
        if (StageResult failure = wordLine("input_trust", "on", "off", model.inputTrust)) return failure;
        // Borrows the size check of the settings file, so that an oversized order and window
        // combination is refused before its tables are read. The message goes through problem()
        // and therefore names the last line read, input_trust.
        RunSettings run;
        run.upstreamLength = model.upstreamLength;
        run.downstreamLength = model.downstreamLength;
        run.maxOrder = model.maxOrder;
        if (StageResult failure = checkRunBounds(run)) return problem(failure->message);
        return std::nullopt;
    }

    StageResult parameters(LearnedModel& model) {
        ModelParameters& p = model.parameters;
        if (StageResult failure = integerLine("max_candidates", 1, largestCandidateCap, p.maxCandidates))
            return failure;
        if (StageResult failure = numberLine("true_weight", p.trueWeight)) return failure;
        if (StageResult failure = numberLine("upstream_weight", p.upstreamWeight)) return failure;
        if (StageResult failure = numberLine("downstream_weight", p.downstreamWeight)) return failure;
        // The distribution must have exactly one entry per candidate count up to max_candidates,
        // so its length is taken from the line read above.
        const std::size_t entries[] = {static_cast<std::size_t>(p.maxCandidates)};
        if (StageResult failure = vectorOf("candidate_count_distribution", entries, p.candidateCountDistribution))
            return failure;
        // That is 4^(maxOrder + 1) rows: order 2 gives 1 << 6 = 64. Windows of 30 and 20 give 30 +
        // 3 + 20 = 53 columns. Both are computed in 64 bits because the window lengths alone may
        // reach the 32-bit limit.
        const std::int64_t rows = std::int64_t{1} << (2 * (model.maxOrder + 1));
        const std::int64_t columns = std::int64_t{model.upstreamLength} + 3 + model.downstreamLength;
        if (StageResult failure = siteModel("upstream_false", rows, columns, p.upstreamFalseModel)) return failure;
        if (StageResult failure = siteModel("true", rows, columns, p.trueModel)) return failure;
        return siteModel("downstream_false", rows, columns, p.downstreamFalseModel);
    }

    StageResult extendedTerms(LearnedExtendedTerms& t) {
        if (StageResult failure = expect("weights", 6)) return failure;
        // The order of these pointers is the order of the numbers on the weights line; changing
        // one without the other would silently swap the terms.
        double* weights[] = {&t.siteWeight, &t.codingWeight, &t.overlapWeight,
                             &t.rbsWeight, &t.startCodonWeight, &t.motifWeight};
        for (std::size_t i = 0; i < 6; ++i)
            if (StageResult failure = numberField(tokens[i + 1], *weights[i])) return failure;
        const std::size_t coding[] = {codingCells};
        // A count of 0 is allowed here, unlike for the coding table, and leaves the atypical table
        // empty.
        const std::size_t atypical[] = {0, codingCells};
        if (StageResult failure = vectorOf("coding", coding, t.coding)) return failure;
        if (StageResult failure = vectorOf("atypical_coding", atypical, t.atypicalCoding)) return failure;
        if (StageResult failure = arrayOf("overlap", t.overlap)) return failure;
        if (StageResult failure = arrayOf("rbs_kmer", t.rbsKmer)) return failure;
        if (StageResult failure = arrayOf("rbs_classes", t.rbs)) return failure;
        if (StageResult failure = arrayOf("start_codon", t.startCodon)) return failure;
        if (StageResult failure = wordLine("motif", "fitted", "unfitted", t.motifFitted)) return failure;
        std::array<double, 32> motifWeights{};
        if (StageResult failure = arrayOf("motif_weights", motifWeights)) return failure;
        // The file holds the motif weights as one flat list, four bases per position: position 2,
        // base 3 comes from entry 4 * 2 + 3 = 11.
        for (std::size_t j = 0; j < t.motifWeights.size(); ++j)
            for (std::size_t b = 0; b < 4; ++b) t.motifWeights[j][b] = motifWeights[4 * j + b];
        if (StageResult failure = arrayOf("motif_spacer", t.motifSpacer)) return failure;
        if (StageResult failure = numberLine("motif_absent", t.motifAbsent)) return failure;
        return arrayOf("motif_background", t.motifBackground);
    }

    StageResult model(LearnedModel& model) {
        const std::string title = modelFileTitle + std::to_string(modelFormatVersion);
        // Only the part before the version number is compared here, so that a model of another
        // format gets the version message below instead of being called no model.
        if (!source.readLine(line) || line.rfind(modelFileTitle, 0) != 0) {
            if (std::string streamProblem = source.streamProblem(); !streamProblem.empty())
                return fail("Model file " + name + " " + streamProblem);
            return fail("Model file " + name + " is not a Velmora model: its first line is not \"" + title + "\"");
        }
        ++lineNumber;
        const std::string_view version = std::string_view(line).substr(std::string_view(modelFileTitle).size());
        if (line != title)
            return fail("Model file " + name + " is of format " + quoted(version) + ", this build reads format " +
                        std::to_string(modelFormatVersion));
        if (StageResult failure = settings(model)) return failure;
        if (StageResult failure = parameters(model)) return failure;
        // The flag was set by the choice line; a plain model goes straight from its site models to
        // the end line.
        if (model.extended)
            if (StageResult failure = extendedTerms(model.extendedTerms)) return failure;
        if (StageResult failure = expect("end", 0)) return failure;
        // Reads on to the end of the source so that stream faults behind the end line are noticed
        // too. Lines that are empty or hold only spaces are accepted there.
        while (source.readLine(line)) {
            ++lineNumber;
            if (!tokensOf(line).empty())
                return fail("Model file " + name + ", line " + std::to_string(lineNumber) +
                            ": text after the \"end\" line");
        }
        if (std::string streamProblem = source.streamProblem(); !streamProblem.empty())
            return fail("Model file " + name + " " + streamProblem);
        return std::nullopt;
    }
};

}  // namespace

// The model is reset before parsing, so nothing from an earlier read mixes in, and again after a
// failure.
StageResult readModelFile(TextSource& source, const std::string& name, LearnedModel& model) {
    model = LearnedModel{};
    ModelParser parser{source, name, {}, 0, {}};
    StageResult failure = parser.model(model);
    if (failure) model = LearnedModel{};
    return failure;
}

StageResult readModelFile(std::string_view bytes, const std::string& name, LearnedModel& model) {
    TextSource source;
    source.openBytes(bytes);
    return readModelFile(source, name, model);
}

StageResult readModelFile(const std::string& path, LearnedModel& model) {
    TextSource source;
    // When the file cannot be opened, the model passed in is left as it was; the reset happens
    // only once parsing begins.
    if (!source.open(path)) return fail("Model file " + path + " " + source.openProblem());
    return readModelFile(source, path, model);
}

}  // namespace velmora
