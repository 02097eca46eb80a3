#include "report/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmora {

StageResult writeTextFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return fail("Output file " + path + " cannot be created: " + std::strerror(errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        return fail("Output file " + path + " could not be written: " + std::strerror(written ? errno : writeError));
    return std::nullopt;
}

void appendReal(std::string& out, double value) {
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%g", value);
    out.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace velmora
