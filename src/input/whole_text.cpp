/*
 * Collects the decoded bytes of one file in a string, chunk by chunk, and words each failure with
 * the file's description and path.
 */
#include "input/whole_text.h"

#include <vector>

#include "input/text_source.h"

namespace velmora {

StageResult readWholeText(const std::string& path, const std::string& what, std::string& text) {
    text.clear();
    TextSource source;
    if (!source.open(path)) return fail(what + " " + path + " " + source.openProblem());
    std::vector<char> chunk(1 << 17);
    for (;;) {
        const std::size_t n = source.read(chunk.data(), chunk.size());
        if (n == 0) break;
        // Tested before appending, so text stays within the bound however far a small gzip file
        // expands.
        if (text.size() + n > maxWholeTextBytes)
            return fail(what + " " + path + " is longer than the bound of " +
                        std::to_string(maxWholeTextBytes >> 20) + " MiB a whole annotation may take");
        text.append(chunk.data(), n);
    }
    // A count of 0 also ends a failed read, so text may hold only part of the file here.
    if (std::string problem = source.streamProblem(); !problem.empty()) return fail(what + " " + path + " " + problem);
    return std::nullopt;
}

}  // namespace velmora
