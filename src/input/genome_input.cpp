// The genome readers of the public interface.
#include <utility>

#include "input/base_composition.h"
#include "input/fasta_reader.h"
#include "input/text_source.h"
#include "velmora/io.h"

namespace velmora {

namespace {

// Both readers pass the result of their read here; coded and records come by reference, so they
// are already filled when this body runs.
StageResult composeGenome(StageResult read, std::string& coded, std::vector<FastaRecord>& records,
                          BaseComposition& genome) {
    // A set result is a failure: it is handed on and genome stays as it was.
    if (read) return read;
    // Both buffers are moved from, so the caller must not use their contents afterwards.
    genome = buildBaseComposition(std::move(coded), std::move(records), 1);
    return std::nullopt;
}

}  // namespace

StageResult readGenome(const std::string& path, BaseComposition& genome) {
    std::string coded;
    std::vector<FastaRecord> records;
    return composeGenome(readGenomeFasta(path, coded, records), coded, records, genome);
}

StageResult readGenomeBytes(std::string_view bytes, const std::string& name, BaseComposition& genome) {
    TextSource source;
    source.openBytes(bytes);
    std::string coded;
    std::vector<FastaRecord> records;
    return composeGenome(readGenomeFasta(source, name, coded, records), coded, records, genome);
}

}  // namespace velmora
