/*
 * Compares output and input paths by device and inode, so a link to an input or another spelling
 * of it is caught too, and reports the first clash.
 */
#include "driver/output_guard.h"

#include <sys/stat.h>

namespace velmora {

bool isSameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    // A path that does not exist yet, such as a new output, matches nothing.
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

StageResult checkOutputsAreNotInputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
    for (const std::string& output : outputs)
        for (const std::string& input : inputs)
            if (isSameFile(output, input))
                return fail("Output file " + output + " would overwrite the input file " + input + "; nothing was written");
    return std::nullopt;
}

}  // namespace velmora
