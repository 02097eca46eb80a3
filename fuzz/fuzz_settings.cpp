// The input as the bytes of a settings file, read plain and gzip-compressed: both must give
// the same settings and echo, and accepted settings must pass validation.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "fuzz_support.h"
#include "input/settings_reader.h"

using namespace velmora;

namespace {

// Filled on refusal too: echo and settings then hold whatever the reader had produced before it
// stopped.
struct Outcome {
    bool ok = false;
    std::string echo;
    RunSettings settings;
};

Outcome readFrom(std::string_view bytes, const std::string& name) {
    Outcome outcome;
    std::ostringstream console;
    // readSettings returns a value that tests true on failure, hence the negation.
    outcome.ok = !readSettings(bytes, name, console, outcome.settings);
    outcome.echo = console.str();
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::asText(data, size);
    const std::string plainPath = "settings";
    const Outcome plain = readFrom(bytes, plainPath);
    // The two reads get different names, so the echo comparison below also requires that the echo
    // does not depend on the name.
    const Outcome packed = readFrom(fuzz::gzipBytes(bytes), "settings.gz");
    // A refused read may leave settings half filled, so these range checks apply only after
    // acceptance.
    if (plain.ok) {
        const RunSettings& s = plain.settings;
        fuzz::check(!validateSettings(s, plainPath), "accepted settings fail validation");
        fuzz::check(s.upstreamLength >= 0 && s.downstreamLength >= 0 && s.maxOrder >= 0, "negative window or order");
        fuzz::check(!s.startCodons.empty() && !s.stopCodons.empty(), "accepted without start or stop codon");
        fuzz::check(isKnownInputFormat(s.inputFormat), "accepted an unknown INPUT format");
        // A codon holding a letter that is no base can never match the genome.
        for (const auto* codons : {&s.startCodons, &s.stopCodons})
            for (std::int32_t code : *codons) fuzz::check(code >= 0 && code < 64, "accepted a codon that is not three bases");
    }
    // For bytes starting with 0x1f only the comparison is skipped; both reads have already run, so
    // a crash in either still shows.
    if (!fuzz::looksCompressed(bytes)) {
        fuzz::check(plain.ok == packed.ok, "plain and gzip settings differ in success");
        fuzz::check(plain.echo == packed.echo, "plain and gzip settings echo differently");
        const RunSettings& a = plain.settings;
        const RunSettings& b = packed.settings;
        // Not guarded by ok: when both reads refuse the input, the fields set up to that point
        // must match as well.
        fuzz::check(a.inputFormat == b.inputFormat && a.startCodons == b.startCodons && a.stopCodons == b.stopCodons &&
                        a.upstreamLength == b.upstreamLength && a.downstreamLength == b.downstreamLength &&
                        a.maxOrder == b.maxOrder,
                    "plain and gzip settings differ");
    }
    // Refused settings also return 0, so libFuzzer may keep them in the corpus; -1 would bar them.
    return 0;
}
