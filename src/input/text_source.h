#pragma once
// Streaming input through zlib: plain and gzip files alike (gzip is detected
// from the first bytes, not the name). A truncated or corrupt gzip stream is
// an error, not a shorter file.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace velmora {

class TextSource {
public:
    TextSource() = default;
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;
    ~TextSource();

    // Opens the file; false when it cannot be read, with openProblem() saying why
    // ("does not exist", "is a directory", "cannot be read: Permission denied").
    bool open(const std::string& path);
    const std::string& openProblem() const { return problem_; }

    // Serves bytes held in memory, plain or gzip like a file. gzip is inflated
    // here, member after member; a fault in it shows in streamProblem() once
    // the bytes before it are read.
    void openBytes(std::string_view bytes);

    // Up to size bytes into buffer; 0 at the end of the data or on an error.
    std::size_t read(char* buffer, std::size_t size);

    // The next line without its line feed and without a carriage return right
    // before it; false when no line is left. A last line without a line feed
    // counts as a line.
    bool readLine(std::string& line);

    // Empty when everything read so far was sound, otherwise what went wrong
    // (for instance a gzip stream that ends early).
    std::string streamProblem();

private:
    bool fill();

    gzFile file_ = nullptr;
    std::string problem_;
    std::vector<char> chunk_;
    std::size_t chunkPos_ = 0;
    std::size_t chunkEnd_ = 0;
    bool ended_ = false;
    bool readFailed_ = false;
};

}  // namespace velmora
