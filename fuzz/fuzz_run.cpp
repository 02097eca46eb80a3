// A whole small run in-process. Input: settings text, separator, genome FASTA,
// separator, annotation; the separator is a line "%%". The files go to a
// private folder that is the working folder of the process (runVelmora reads
// ./settings); path arguments of the fuzzer are made absolute first so that
// corpus folders and artifacts still land where they were named.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "annotation/annotation_converter.h"
#include "annotation/gff3_reader.h"
#include "driver/run.h"
#include "fuzz_support.h"
#include "input/base_composition.h"
#include "input/fasta_reader.h"
#include "input/settings_reader.h"
#include "model/candidates.h"

using namespace velmora;

namespace {

constexpr std::string_view separator = "\n%%\n";
// Bounds that keep one input within milliseconds; larger inputs are skipped.
constexpr std::size_t maxGenomeBytes = 8192;
constexpr std::size_t maxAnnotationBytes = 16384;
constexpr std::int32_t maxOrderRun = 3;
constexpr std::int32_t maxWindowRun = 100;

const char* const genomeName = "g.fa";
const char* const annotationName = "a.txt";
const char* const gff3Name = "genes.gff";
const char* const proteinsName = "proteins.faa";
const char* const outputNames[] = {"g.fatis_predictions.txt", "g.faall_candidates.txt", "paramters.txt", gff3Name,
                                   proteinsName, "genes-again.txt"};

// Every candidate row starts with one of the settings' start codons, read along its strand.
struct StartCheck {
    const BaseComposition* composition = nullptr;  // null: not checked
    const std::set<std::int32_t>* startCodons = nullptr;
};

// Table lines: left right strand length upstream true downstream; with several
// records each record's lines follow a line ">id", in FASTA order. Returns the
// number of gene lines.

std::int64_t checkTable(const std::string& path, const std::vector<FastaRecord>& records, bool everyLineScored,
                        StartCheck starts = {}) {
    std::istringstream table(fuzz::readFile(path));
    std::string line;
    std::size_t record = 0;
    bool headed = records.size() == 1;
    std::int64_t genes = 0;
    while (std::getline(table, line)) {
        if (!line.empty() && line[0] == '>') {
            fuzz::check(records.size() > 1, "record line in a one-record table");
            if (headed) ++record;
            headed = true;
            fuzz::check(record < records.size() && line.substr(1) == records[record].id, "table record lines");
            continue;
        }
        fuzz::check(headed, "table line before its record line");
        const auto genomeSize = static_cast<long long>(records[record].length);
        ++genes;
        std::istringstream fields(line);
        long long left = 0, right = 0, length = 0;
        std::string strand, up, truth, down;
        fuzz::check(static_cast<bool>(fields >> left >> right >> strand >> length >> up >> truth >> down),
                    "table line does not have seven fields");
        fuzz::check(strand == "+" || strand == "-", "table strand");
        fuzz::check(left >= 1 && left < right && right <= genomeSize, "table gene outside the genome");
        fuzz::check((right - left + 1) % 3 == 0, "table gene not whole codons");
        fuzz::check(length == (right - left - 2) / 3, "table protein length");
        if (starts.composition) {
            const std::string_view text = recordStrand(*starts.composition, record, strand == "+");
            const auto at = static_cast<std::size_t>(strand == "+" ? left - 1 : genomeSize - right);
            const int code = codonCodeAt(text, static_cast<std::int64_t>(at));
            fuzz::check(code >= 0 && starts.startCodons->count(code) == 1, "candidate does not begin with a start codon");
        }
        const double u = std::strtod(up.c_str(), nullptr);
        const double t = std::strtod(truth.c_str(), nullptr);
        const double d = std::strtod(down.c_str(), nullptr);
        for (double p : {u, t, d}) fuzz::check(p >= 0 && p <= 1, "posterior outside [0, 1] or not a number");
        const double sum = u + t + d;
        // Genes without a scored candidate keep posteriors of 0.
        fuzz::check(std::fabs(sum - 1) < 1e-4 || (!everyLineScored && sum == 0), "posteriors do not add up to 1");
    }
    return genes;
}

void checkProteins(const std::string& path) {
    std::istringstream proteins(fuzz::readFile(path));
    std::string line;
    while (std::getline(proteins, line)) {
        if (!line.empty() && line[0] == '>') continue;
        fuzz::check(!line.empty() && line.find_first_not_of("ACDEFGHIKLMNPQRSTVWYX*") == std::string::npos,
                    "protein line holds a letter that is no amino acid");
    }
}

std::string absolute(const char* path) { return std::filesystem::absolute(path).string(); }

}  // namespace

// Makes positional paths and the artifact prefix absolute, then moves into the
// scratch folder.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<std::string> kept;
    static std::vector<char*> pointers;
    bool hasArtifactPrefix = false;
    kept.reserve(static_cast<std::size_t>(*argc) + 1);
    for (int i = 0; i < *argc; ++i) {
        const char* argument = (*argv)[i];
        // libFuzzer refuses a changed argv[0]; fork mode, which starts its
        // workers through it, therefore needs the program named by an absolute path.
        if (i > 0 && argument[0] != '-') {
            kept.push_back(absolute(argument));
        } else if (std::strncmp(argument, "-artifact_prefix=", 17) == 0) {
            hasArtifactPrefix = true;
            const std::string prefix = argument + 17;
            // A prefix ending in "/" names a folder; keep the slash.
            kept.push_back("-artifact_prefix=" + absolute(prefix.c_str()) + (prefix.ends_with('/') ? "/" : ""));
        } else if (std::strncmp(argument, "-exact_artifact_path=", 21) == 0) {
            kept.push_back("-exact_artifact_path=" + absolute(argument + 21));
        } else {
            kept.emplace_back(argument);
        }
    }
    if (!hasArtifactPrefix) kept.push_back("-artifact_prefix=" + std::filesystem::current_path().string() + "/");
    for (std::string& argument : kept) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(kept.size());
    *argv = pointers.data();
    fuzz::check(chdir(fuzz::scratchFolder().c_str()) == 0, "chdir into the scratch folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::asText(data, size);
    const std::size_t first = bytes.find(separator);
    if (first == std::string_view::npos) return -1;
    const std::size_t second = bytes.find(separator, first + separator.size());
    if (second == std::string_view::npos) return -1;
    const std::string_view settingsText = bytes.substr(0, first + 1);
    const std::string_view genomeText = bytes.substr(first + separator.size(), second + 1 - first - separator.size());
    const std::string_view annotationText = bytes.substr(second + separator.size());
    if (genomeText.size() > maxGenomeBytes || annotationText.size() > maxAnnotationBytes) return -1;

    fuzz::writeFile(defaultSettingsPath, settingsText);
    RunSettings settings;
    {
        fuzz::DiscardBuffer discard;
        std::ostream console(&discard);
        if (!readSettings(defaultSettingsPath, console, settings) &&
            (settings.maxOrder > maxOrderRun || settings.upstreamLength > maxWindowRun ||
             settings.downstreamLength > maxWindowRun))
            return -1;
    }
    fuzz::writeFile(genomeName, genomeText);
    fuzz::writeFile(annotationName, annotationText);
    for (const char* output : outputNames) std::remove(output);

    fuzz::DiscardBuffer discard;
    std::ostream console(&discard);
    const int status =
        runVelmora({genomeName, annotationName, "--gff3", gff3Name, "--proteins", proteinsName}, console);
    fuzz::check(status == 0 || status == 1, "run ended with a status other than 0 or 1");
    if (status != 0) return 0;

    std::string coded;
    std::vector<FastaRecord> records;
    fuzz::check(!readGenomeFasta(genomeName, coded, records), "a finished run's genome cannot be read");
    const std::int64_t genes = checkTable(outputNames[0], records, false);
    const BaseComposition composition = buildBaseComposition(buildEncodedGenome(coded), records);
    checkTable(outputNames[1], records, true, {&composition, &settings.startCodons});
    fuzz::check(!fuzz::readFile(outputNames[2]).empty(), "empty parameter file");
    // The GFF3 output must read back whole: one kept CDS row per gene.
    std::vector<CdsFeature> features;
    Gff3Tally tally;
    fuzz::check(!readGff3Cds(gff3Name, features, tally), "the GFF3 output cannot be read back");
    fuzz::check(tally.kept == genes && tally.cdsRows == genes, "the GFF3 output does not hold every gene once");
    // ... and serve as the annotation of the same genome, every row on its record.
    ConversionTally conversion;
    fuzz::check(!convertAnnotation(gff3Name, "genes-again.txt", "GFF3", records, conversion),
                "the GFF3 output cannot be converted back");
    fuzz::check(conversion.unknownRecord == 0 && conversion.beyondRecord == 0,
                "the GFF3 output names records the genome does not have");
    checkProteins(proteinsName);
    return 0;
}
