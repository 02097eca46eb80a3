// The model file reader takes back exactly what the writer wrote, and refuses
// a file that is not a whole model of this format with one line naming it.
#include "input/model_file_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <zlib.h>

#include "report/model_file_writer.h"
#include "support/test_support.h"

namespace velmora {
namespace {

// text as one gzip member.
std::string gzipped(const std::string& text) {
    // compressBound reckons with the short zlib wrapper; the 32 extra bytes make room for the
    // longer gzip header and trailer, so that one deflate call can finish.
    uLongf size = compressBound(static_cast<uLong>(text.size())) + 32;
    std::string packed(size, '\0');
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // next_in may be declared without const, hence the cast; deflate only reads from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    // The buffer was sized for the worst case, so it is cut back to the bytes really written.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

// A small model by hand: order 0, windows 2 and 1, awkward doubles.
LearnedModel handModel(bool extended) {
    LearnedModel model;
    model.upstreamLength = 2;
    model.downstreamLength = 1;
    model.maxOrder = 0;
    // A codon is coded in base 4 with A=0, C=1, G=2, T=3: ATG is 0*16 + 3*4 + 2 = 14, GTG is 46
    // and TTG is 62. The stops are TAA (48) and TAG (50); TGA (56) is left out because translation
    // table 4 reads it as an amino acid.
    model.startCodons = {14, 46, 62};
    model.stopCodons = {48, 50};
    model.translationTable = 4;
    model.extended = extended;
    model.inputTrust = extended;
    ModelParameters& p = model.parameters;
    // x runs on through all three tables and is never reset, so the 72 values all differ (-0.137,
    // -0.18769, ...) and a reader that mixed up two tables or two cells would not give the same
    // text again.
    double x = -0.1;
    for (SiteModel* site : {&p.upstreamFalseModel, &p.trueModel, &p.downstreamFalseModel}) {
        // The shape follows from the settings above: order 0 gives 4 rows, and windows of 2 and 1
        // give 2 + 1 + 3 = 6 columns. The reader refuses other shapes, as the
        // "tableOfAnotherOrder" case below shows.
        site->rows = 4;
        site->columns = 6;
        for (int i = 0; i < 24; ++i) site->values.push_back(x *= 1.37);
    }
    p.maxCandidates = 3;
    p.candidateCountDistribution = {0.5, 0.25, 1.0 / 3.0};
    p.trueWeight = 1;
    // The smallest positive double, and below it the next double after 2, survive the trip through
    // text only if the writer gives enough digits and the reader does not round tiny values to
    // zero.
    p.upstreamWeight = std::numeric_limits<double>::denorm_min();
    p.downstreamWeight = 2.0000000000000004;
    if (!extended) return model;
    LearnedExtendedTerms& t = model.extendedTerms;
    t.siteWeight = 0.7;
    t.codingWeight = 0.3;
    t.overlapWeight = 1;
    t.rbsWeight = 0.3;
    t.startCodonWeight = 0.2;
    t.motifWeight = 0.35;
    for (int i = 0; i < 3 * 4097; ++i) t.coding.push_back(std::sin(i) * 1e-3);
    t.atypicalCoding = t.coding;
    // Set after the copy, so that only the atypical table holds the negative zero.
    t.atypicalCoding[5] = -0.0;
    t.overlap = {1.5, -2.25, 0.1};
    for (std::size_t i = 0; i < t.rbsKmer.size(); ++i) t.rbsKmer[i] = std::cos(static_cast<double>(i));
    t.rbs[7] = 3e-300;
    t.startCodon[14] = 0.125;
    t.motifFitted = true;
    for (auto& position : t.motifWeights) position = {0.1, 0.2, 0.3, 0.4};
    t.motifSpacer[6] = 1;
    t.motifAbsent = 0.45;
    t.motifBackground = {0.3, 0.2, 0.2, 0.3};
    return model;
}

TEST(ModelFile, WriteReadWriteGivesTheSameBytesAndDoubles) {
    for (bool extended : {false, true}) {
        const LearnedModel model = handModel(extended);
        const std::string text = formatModelFile(model);
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(text.rfind("# Velmora start-site model, format 1\n", 0), 0u);
        LearnedModel read;
        const StageResult failure = readModelFile(text, "hand.model.txt", read);
        ASSERT_FALSE(failure) << failure->message;
        // Comparing the rewritten text covers every value that the writer puts into the file; the
        // checks below compare some of the doubles directly, without going through the writer.
        EXPECT_EQ(formatModelFile(read), text);
        EXPECT_EQ(modelFingerprint(read), modelFingerprint(model));
        EXPECT_EQ(modelFingerprint(read).size(), 8u);
        EXPECT_EQ(read.parameters.trueModel.values, model.parameters.trueModel.values);
        EXPECT_EQ(read.parameters.upstreamWeight, model.parameters.upstreamWeight);
        EXPECT_EQ(read.translationTable, 4);
        EXPECT_EQ(read.startCodons, model.startCodons);
        EXPECT_EQ(read.extendedTerms.coding, model.extendedTerms.coding);
        if (extended) {
            // -0.0 == 0.0 holds, so comparing the values could not show a lost sign.
            EXPECT_TRUE(std::signbit(read.extendedTerms.atypicalCoding[5]));
        }
        // And compressed, as a pipeline may keep it.
        LearnedModel packed;
        ASSERT_FALSE(readModelFile(gzipped(text), "hand.model.txt.gz", packed));
        EXPECT_EQ(formatModelFile(packed), text);
    }
}

// Replaces the first occurrence of from, which may be just a part of a line. A text that is not
// found fails the test, since otherwise a change in the writer's wording would leave the file
// undamaged and the case would test nothing.
std::string replacedLine(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One way to spoil a good file. make gets the complete text of an extended model and returns the
// damaged one; it is a plain function pointer, so the lambdas below cannot capture anything.
struct BadFile {
    const char* name;
    std::string (*make)(const std::string& good);
    const char* problem;
};

class ModelFileRefused : public ::testing::TestWithParam<BadFile> {};

TEST_P(ModelFileRefused, WithOneLineNamingTheFileAndTheProblem) {
    const std::string good = formatModelFile(handModel(true));
    LearnedModel model;
    const StageResult failure = readModelFile(GetParam().make(good), "bad.model.txt", model);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message.rfind("Model file bad.model.txt", 0), 0u) << failure->message;
    EXPECT_NE(failure->message.find(GetParam().problem), std::string::npos) << failure->message;
    EXPECT_EQ(failure->message.find('\n'), std::string::npos) << failure->message;
    EXPECT_NE(failure->status, 0);
    // A refused file leaves the caller's model as it was, even when the damage comes after the
    // site tables, as with "noEnd" and "afterTheEnd". The reader must not fill the model before
    // the whole text has passed.
    EXPECT_TRUE(model.parameters.trueModel.values.empty());
}

// The line numbers in the expected problems depend on the order in which the writer puts out its
// lines, so a new line near the top of the format shifts them. "noEnd" drops the last 4 bytes,
// which are "end" and its line break. The last argument turns each name into a part of the test's
// name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelFileRefused,
    ::testing::Values(
        BadFile{"empty", [](const std::string&) { return std::string(); }, "is not a Velmora model"},
        BadFile{"foreign", [](const std::string&) { return std::string("##gff-version 3\n"); },
                "is not a Velmora model"},
        BadFile{"parameterFile", [](const std::string&) { return std::string("2-TH MARKOV MODEL FOR\n"); },
                "is not a Velmora model"},
        BadFile{"otherVersion",
                [](const std::string& g) { return replacedLine(g, "format 1\n", "format 2\n"); },
                "is of format \"2\", this build reads format 1"},
        BadFile{"cutAtALine", [](const std::string& g) { return g.substr(0, g.find("rbs_kmer")); }, "is truncated"},
        BadFile{"cutInALine", [](const std::string& g) { return g.substr(0, g.find("site_model true") + 40); },
                "is truncated"},
        BadFile{"noEnd", [](const std::string& g) { return g.substr(0, g.size() - 4); }, "is truncated"},
        BadFile{"cutGzip",
                [](const std::string& g) {
                    // Only the start of the message is expected here, because the cut may show up
                    // as a problem of the gzip stream or of the text.
                    const std::string packed = gzipped(g);
                    return packed.substr(0, packed.size() / 2);
                },
                "Model file bad.model.txt"},
        BadFile{"notANumber", [](const std::string& g) { return replacedLine(g, "true_weight 1", "true_weight one"); },
                "line 11: not a finite number: \"one\""},
        BadFile{"notFinite", [](const std::string& g) { return replacedLine(g, "true_weight 1", "true_weight nan"); },
                "not a finite number"},
        BadFile{"wrongKey", [](const std::string& g) { return replacedLine(g, "max_order", "maxorder"); },
                "line 4: expected a line \"max_order ...\""},
        BadFile{"table", [](const std::string& g) { return replacedLine(g, "translation_table 4", "translation_table 5"); },
                "translation table 5"},
        BadFile{"codon", [](const std::string& g) { return replacedLine(g, "start_codons ATG", "start_codons AXG"); },
                "not a codon of three bases"},
        BadFile{"sameCodonTwice",
                [](const std::string& g) { return replacedLine(g, "start_codons ATG", "start_codons ATG ATG"); },
                "given twice"},
        BadFile{"tableOfAnotherOrder",
                [](const std::string& g) { return replacedLine(g, "site_model true 4 6", "site_model true 16 6"); },
                "must be 4 x 6"},
        BadFile{"shortRow",
                [](const std::string& g) {
                    // row is the offset of the first table row, just after the header line. That
                    // row is swapped for one of two values and the rest of the file stays, so the
                    // count of values is the only thing wrong.
                    const std::size_t row = g.find('\n', g.find("site_model true")) + 1;
                    return g.substr(0, row) + "1 2\n" + g.substr(g.find('\n', row) + 1);
                },
                "holds 6 values, found 2"},
        BadFile{"vectorOfAnotherSize", [](const std::string& g) { return replacedLine(g, "overlap 3", "overlap 4"); },
                "holds 3 values"},
        BadFile{"hugeWindow",
                [](const std::string& g) { return replacedLine(g, "upstream 2\n", "upstream 2000000000\n"); },
                "line 9: MAXORDER 0 with windows of"},
        BadFile{"afterTheEnd", [](const std::string& g) { return g + "more\n"; }, "text after the \"end\" line"},
        BadFile{"noChoice", [](const std::string& g) { return replacedLine(g, "choice extended", "choice yes"); },
                "\"choice\" is \"extended\" or \"plain\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModelFile, AMissingFileIsNamed) {
    LearnedModel model;
    // This overload takes a path and no separate name, so the message names the file by that path.
    const StageResult failure = readModelFile(std::string("/nonexistent/x.model.txt"), model);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "Model file /nonexistent/x.model.txt does not exist");
}

}  // namespace
}  // namespace velmora
