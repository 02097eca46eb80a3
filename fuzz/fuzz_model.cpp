// The input as the bytes of a model file, read plain and gzip-compressed:
// both must agree, a refusal is one line naming the file, and an accepted
// model writes back to the bytes it was read from once they are the writer's.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "input/model_file_reader.h"
#include "report/model_file_writer.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::asText(data, size);
    LearnedModel plain;
    const StageResult plainFailure = readModelFile(bytes, "fuzz.model.txt", plain);
    if (plainFailure) {
        fuzz::check(plainFailure->message.rfind("Model file fuzz.model.txt", 0) == 0, "refusal does not name the file");
        fuzz::check(plainFailure->message.find('\n') == std::string::npos, "refusal spans lines");
        fuzz::check(plainFailure->status != 0, "refusal with status 0");
    } else {
        const ModelParameters& p = plain.parameters;
        const std::size_t cells = static_cast<std::size_t>(p.trueModel.rows) * static_cast<std::size_t>(p.trueModel.columns);
        fuzz::check(p.trueModel.values.size() == cells && p.upstreamFalseModel.values.size() == cells &&
                        p.downstreamFalseModel.values.size() == cells,
                    "accepted site tables of the wrong size");
        fuzz::check(p.candidateCountDistribution.size() == static_cast<std::size_t>(p.maxCandidates),
                    "accepted a distribution that does not match its cap");
        // Writing is canonical: what the writer gives reads back to the same text.
        const std::string written = formatModelFile(plain);
        LearnedModel again;
        fuzz::check(!readModelFile(written, "fuzz.model.txt", again), "the writer's text is refused");
        fuzz::check(formatModelFile(again) == written, "write, read, write differs");
    }
    if (!fuzz::looksCompressed(bytes)) {
        LearnedModel packed;
        const StageResult packedFailure = readModelFile(fuzz::gzipBytes(bytes), "fuzz.model.txt", packed);
        fuzz::check(!plainFailure == !packedFailure, "plain and gzip model files differ in success");
        if (!plainFailure && !packedFailure)
            fuzz::check(formatModelFile(plain) == formatModelFile(packed), "plain and gzip model files differ");
    }
    return 0;
}
