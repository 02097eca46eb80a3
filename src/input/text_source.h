#pragma once
// Streaming input from a file, a stream or bytes in memory; plain and gzip
// alike (gzip is detected from the first bytes, not the name). A gzip input
// is read whole or not at all: a truncated or corrupt member, or bytes after
// the last member that are not another whole member, is an error, not a
// shorter text. Lines are bounded so that a newline-free input stops early.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "input/memory_bound.h"

namespace velmora {

// What a reader says of an input with a line longer than limit bytes.
std::string lineTooLongProblem(std::size_t limit = maxLineBytes);

class TextSource {
public:
    TextSource();
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;
    ~TextSource();

    // Opens the file; false when it cannot be read, with openProblem() saying why
    // ("does not exist", "is a directory", "cannot be read: Permission denied").
    bool open(const std::string& path);
    const std::string& openProblem() const { return problem_; }

    // Reads bytes held by the caller, who keeps them alive while reading.
    void openBytes(std::string_view bytes);
    // Reads what the stream holds from its current position on.
    void openStream(std::istream& stream);

    // Longest line readLine accepts (maxLineBytes unless set).
    void setLineLimit(std::size_t limit) { lineLimit_ = limit; }

    // Up to size bytes into buffer; 0 at the end of the data or on an error.
    std::size_t read(char* buffer, std::size_t size);

    // The next decoded bytes (at most size, at least one while any are left)
    // without copying them where they already lie in a buffer: what readLine
    // left, the raw bytes of a plain input, the decoded chunk of a gzip one.
    // Valid until the next call; empty at the end of the data or on an error.
    std::string_view readView(std::size_t size);

    // How many decoded bytes the whole input holds, as far as it tells
    // without reading it: a plain file's or byte string's size, the length a
    // single gzip member records at its end; 0 when unknown. Only a hint for
    // reserving memory, never a bound.
    std::uint64_t sizeHint() const { return sizeHint_; }

    // The next line without its line feed and without a carriage return right
    // before it; false when no line is left or the line is longer than the
    // limit (streamProblem() then says so). A last line without a line feed
    // counts as a line.
    bool readLine(std::string& line);

    // Empty when everything read so far was sound, otherwise what went wrong
    // (for instance a gzip stream that ends early).
    std::string streamProblem();

private:
    enum class Origin { none, file, bytes, stream };

    void start();
    bool ensureRaw(std::size_t wanted);
    std::size_t decode(char* out, std::size_t size);
    std::size_t decodeGzip(char* out, std::size_t size);
    bool fill();
    void failWith(std::string problem);

    Origin origin_ = Origin::none;
    int fd_ = -1;
    std::string_view bytes_;
    std::size_t bytesPos_ = 0;  // end of the raw window within bytes_
    std::istream* stream_ = nullptr;

    // Raw (undecoded) bytes not yet used: a window into bytes_ or into rawBuffer_.
    std::vector<char> rawBuffer_;
    const char* raw_ = nullptr;
    std::size_t rawAvail_ = 0;
    bool rawEnded_ = false;

    bool gzip_ = false;
    bool inflating_ = false;   // z_ is initialised
    bool memberEnded_ = false; // the last member is complete; more may follow
    z_stream z_{};

    std::string problem_;
    std::vector<char> chunk_;  // decoded bytes readLine has not yet used
    std::size_t chunkPos_ = 0;
    std::size_t chunkEnd_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    std::size_t lineLimit_ = maxLineBytes;
    std::uint64_t sizeHint_ = 0;
};

}  // namespace velmora
