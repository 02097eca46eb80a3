/*
 * Writes a finished text to a file and formats the numbers that go into such texts. The number
 * helpers build their digits in a stack buffer and append them to the caller's string, the field
 * versions by way of the shared padding step.
 */
#include "report/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "report/number_text.h"

namespace velmora {

StageResult writeTextFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return fail("Output file " + path + " cannot be created: " + std::strerror(errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Saved before fclose, which may overwrite errno.
    const int writeError = errno;
    // Closing flushes what stdio still buffers, so a full disk may show only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        return fail("Output file " + path + " could not be written: " + std::strerror(written ? errno : writeError));
    return std::nullopt;
}

void appendReal(std::string& out, double value) {
    char buffer[maxNumberLength];
    out.append(buffer, writeReal(buffer, value));
}

void appendPadded(std::string& out, std::string_view text, std::size_t width) {
    // The test keeps the unsigned subtraction from wrapping; "12.5" in width 8 gets four blanks.
    if (text.size() < width) out.append(width - text.size(), ' ');
    out.append(text);
}

void appendRealField(std::string& out, double value, std::size_t width) {
    char buffer[maxNumberLength];
    const char* const end = writeReal(buffer, value);
    appendPadded(out, std::string_view(buffer, static_cast<std::size_t>(end - buffer)), width);
}

void appendIntegerField(std::string& out, std::int64_t value, std::size_t width) {
    char buffer[maxNumberLength];
    const char* const end = writeInteger(buffer, value);
    appendPadded(out, std::string_view(buffer, static_cast<std::size_t>(end - buffer)), width);
}

}  // namespace velmora
