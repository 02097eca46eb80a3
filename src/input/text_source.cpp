/*
 * Turns a file, a stream or bytes in memory into decoded text. An opening call sets the origin,
 * and start() looks at the first two bytes to choose between plain and gzip. ensureRaw() keeps a
 * window of raw bytes filled, decode() copies or inflates from it, and read(), readView() and
 * readLine() hand out the result, serving what is left in chunk_ first so that they can be mixed.
 * Opening resets none of the reading state, so an object serves one input. Data can come out
 * before a fault behind it is found, so callers check streamProblem() after the last read.
 */
#include "input/text_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {
constexpr std::size_t chunkSize = 1 << 17;
// zlib counts its buffers in 32-bit units.
constexpr std::size_t zlibWindow = std::size_t{1} << 30;

bool isGzipMagic(const char* bytes) {
    return static_cast<unsigned char>(bytes[0]) == 0x1f && static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// The decoded length a gzip member records in its last four bytes (modulo
// 2^32); 0 where it cannot be the length of this input, deflate never
// packing more than 1032 bytes into one.
std::uint64_t gzipLengthHint(const unsigned char* trailer, std::uint64_t packedSize) {
    const std::uint64_t length = std::uint64_t{trailer[0]} | std::uint64_t{trailer[1]} << 8 |
                                 std::uint64_t{trailer[2]} << 16 | std::uint64_t{trailer[3]} << 24;
    // A packed size of 100 bytes admits a length up to 103,200; a larger figure gives 0. With
    // several members the trailer speaks for the last one alone, so the hint can be too small.
    return length <= packedSize * 1032 ? length : 0;
}
}  // namespace

std::string lineTooLongProblem(std::size_t limit) {
    return "has a line longer than " + std::to_string(limit >> 20) + " MiB, more than the memory bound of " +
           std::to_string(maxRunBytes >> 20) + " MiB allows";
}

TextSource::TextSource() = default;

TextSource::~TextSource() {
    // inflating_ is set only once inflateInit2 has succeeded, so inflateEnd never meets an
    // uninitialised z_.
    if (inflating_) inflateEnd(&z_);
    if (fd_ >= 0) ::close(fd_);
}

bool TextSource::open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem_ = errno == ENOENT ? "does not exist" : std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        problem_ = "is a directory";
        ::close(fd);
        return false;
    }
    // From here on the destructor closes the descriptor.
    fd_ = fd;
    origin_ = Origin::file;
    rawBuffer_.resize(chunkSize);
    start();
    // Only a regular file's size tells its length; for a pipe or device the hint stays 0. pread
    // leaves the file offset alone, so the next read still goes on right after the bytes start()
    // has buffered.
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        const auto size = static_cast<std::uint64_t>(info.st_size);
        unsigned char trailer[4];
        if (!gzip_)
            sizeHint_ = size;
        else if (size >= 4 && ::pread(fd_, trailer, 4, info.st_size - 4) == 4)
            sizeHint_ = gzipLengthHint(trailer, size);
    }
    // Also true when start() has recorded a failure: the reads then return nothing and
    // streamProblem() gives the reason.
    return true;
}

void TextSource::openBytes(std::string_view bytes) {
    origin_ = Origin::bytes;
    bytes_ = bytes;
    start();
    if (!gzip_)
        sizeHint_ = bytes.size();
    else if (bytes.size() >= 4)
        sizeHint_ = gzipLengthHint(reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 4),
                                   bytes.size());
}

void TextSource::openStream(std::istream& stream) {
    origin_ = Origin::stream;
    stream_ = &stream;
    rawBuffer_.resize(chunkSize);
    start();
}

void TextSource::start() {
    chunk_.resize(chunkSize);
    // The two bytes are only looked at and stay in the raw window, so decoding still begins at the
    // first byte. An input of fewer than two bytes counts as plain.
    ensureRaw(2);
    gzip_ = rawAvail_ >= 2 && isGzipMagic(raw_);
    if (!gzip_) return;
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer and check the
    // trailer's checksum.
    if (inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) {
        failWith("could not be decoded: out of memory");
        return;
    }
    inflating_ = true;
}

void TextSource::failWith(std::string problem) {
    // The first failure is kept, so a later consequence cannot hide its cause. failed_ then makes
    // decode() return 0.
    if (failed_) return;
    failed_ = true;
    problem_ = std::move(problem);
}

// Makes at least wanted raw bytes available unless the input ends first.
bool TextSource::ensureRaw(std::size_t wanted) {
    if (rawAvail_ >= wanted) return true;
    if (failed_) return false;
    if (origin_ == Origin::bytes) {
        // The window's unused part begins rawAvail_ bytes before bytesPos_. With bytesPos_ at 10
        // and one byte unused, the new window starts at 9, so no byte is lost or given twice.
        // Nothing is copied; raw_ points into the caller's bytes.
        const std::size_t begin = bytesPos_ - rawAvail_;
        bytesPos_ = std::min(bytes_.size(), begin + std::max(wanted, zlibWindow));
        raw_ = bytes_.data() + begin;
        rawAvail_ = bytesPos_ - begin;
        return rawAvail_ >= wanted;
    }
    // Unused bytes move to the front to make room behind them; memmove is needed because the two
    // ranges may overlap. Callers ask for at most two bytes, so the buffer always has room while
    // the loop runs.
    if (rawAvail_ > 0 && raw_ != rawBuffer_.data()) std::memmove(rawBuffer_.data(), raw_, rawAvail_);
    raw_ = rawBuffer_.data();
    while (rawAvail_ < wanted && !rawEnded_) {
        char* into = rawBuffer_.data() + rawAvail_;
        const std::size_t room = rawBuffer_.size() - rawAvail_;
        std::size_t got = 0;
        if (origin_ == Origin::file) {
            const ssize_t n = ::read(fd_, into, room);
            if (n < 0) {
                if (errno == EINTR) continue;
                failWith(std::string("could not be read: ") + std::strerror(errno));
                return false;
            }
            got = static_cast<std::size_t>(n);
        } else if (origin_ == Origin::stream) {
            stream_->read(into, static_cast<std::streamsize>(room));
            got = static_cast<std::size_t>(stream_->gcount());
            // A short read at the end of a stream sets its eof and fail bits, which is no error
            // here; only bad() is.
            if (got == 0 && stream_->bad()) {
                failWith("could not be read");
                return false;
            }
        }
        if (got == 0) rawEnded_ = true;
        rawAvail_ += got;
    }
    return rawAvail_ >= wanted;
}

std::size_t TextSource::decode(char* out, std::size_t size) {
    if (failed_ || ended_ || size == 0) return 0;
    if (gzip_) return decodeGzip(out, size);
    // A plain file read in large steps goes straight into the caller's buffer.
    if (origin_ == Origin::file && rawAvail_ == 0 && !rawEnded_ && size >= rawBuffer_.size()) {
        // Reached only after the bytes buffered by start() are used up; otherwise the output would
        // skip them.
        for (;;) {
            const ssize_t n = ::read(fd_, out, size);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                failWith(std::string("could not be read: ") + std::strerror(errno));
                return 0;
            }
            if (n == 0) {
                rawEnded_ = true;
                ended_ = true;
            }
            return static_cast<std::size_t>(n);
        }
    }
    if (!ensureRaw(1)) {
        // Set after a read error as well; problem_ tells the two cases apart.
        ended_ = true;
        return 0;
    }
    const std::size_t n = std::min(size, rawAvail_);
    std::memcpy(out, raw_, n);
    raw_ += n;
    rawAvail_ -= n;
    return n;
}

std::size_t TextSource::decodeGzip(char* out, std::size_t size) {
    z_.next_out = reinterpret_cast<Bytef*>(out);
    // avail_out is a 32-bit count, so a larger buffer is filled over several calls.
    z_.avail_out = static_cast<uInt>(std::min(size, zlibWindow));
    const uInt room = z_.avail_out;
    // Goes on until at least one byte comes out, since callers take 0 for the end. A gzip header
    // or an empty member uses up input without giving any output.
    while (z_.avail_out == room) {
        if (memberEnded_) {
            // Another member may follow; anything else after the stream is an error.
            if (!ensureRaw(2)) {
                if (failed_) return 0;
                // Nothing left after a complete member is the regular end. A single leftover byte
                // cannot open another member and falls through to the error.
                if (rawAvail_ == 0) {
                    ended_ = true;
                    return 0;
                }
                failWith("has data after the end of its gzip stream");
                return 0;
            }
            if (!isGzipMagic(raw_)) {
                failWith("has data after the end of its gzip stream");
                return 0;
            }
            // Keeps the gzip mode and the allocated state while expecting a new header, so the
            // members decode into one continuous text.
            inflateReset(&z_);
            memberEnded_ = false;
        }
        // Input that runs out here ends inside a member, because Z_STREAM_END has not been seen. A
        // file holding just the two magic bytes ends up here too.
        if (!ensureRaw(1)) {
            if (!failed_) failWith("is a truncated gzip file");
            return 0;
        }
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw_));
        z_.avail_in = static_cast<uInt>(std::min(rawAvail_, zlibWindow));
        const uInt offered = z_.avail_in;
        const int status = inflate(&z_, Z_NO_FLUSH);
        const std::size_t used = offered - z_.avail_in;
        raw_ += used;
        rawAvail_ -= used;
        if (status == Z_STREAM_END) {
            // Output already made is returned first; what follows the member is examined on the
            // next call, or on the next turn if there was none.
            memberEnded_ = true;
        } else if (status == Z_MEM_ERROR) {
            failWith("could not be decoded: out of memory");
            return 0;
        } else if (status != Z_OK && !(status == Z_BUF_ERROR && used == 0 && rawAvail_ == 0)) {
            // zlib's own words for what is wrong with the data.
            failWith(std::string("is a corrupt gzip file (") + (z_.msg ? z_.msg : "compressed data error") + ")");
            return 0;
        }
    }
    return room - z_.avail_out;
}

// A count below size does not mean the end; only 0 does, for a nonzero size.
std::size_t TextSource::read(char* buffer, std::size_t size) {
    // Serve what readLine may have buffered before reading on.
    if (chunkPos_ < chunkEnd_) {
        const std::size_t n = std::min(size, chunkEnd_ - chunkPos_);
        std::memcpy(buffer, chunk_.data() + chunkPos_, n);
        chunkPos_ += n;
        return n;
    }
    return decode(buffer, size);
}

std::string_view TextSource::readView(std::size_t size) {
    if (size == 0) return {};
    if (chunkPos_ < chunkEnd_) {
        const std::size_t n = std::min(size, chunkEnd_ - chunkPos_);
        const std::string_view view(chunk_.data() + chunkPos_, n);
        chunkPos_ += n;
        return view;
    }
    // Gzip data has no decoded form to point at until fill() puts it in chunk_. The recursion goes
    // one level deep, because a successful fill() leaves bytes for the branch above.
    if (gzip_ || failed_ || ended_) {
        if (!fill()) return {};
        return readView(size);
    }
    if (!ensureRaw(1)) {
        ended_ = true;
        return {};
    }
    const std::size_t n = std::min(size, rawAvail_);
    const std::string_view view(raw_, n);
    // The bytes stay in place behind raw_ until a later refill overwrites them, which is why the
    // view lasts only until the next call.
    raw_ += n;
    rawAvail_ -= n;
    return view;
}

// Overwrites chunk_, so it may be called only when chunkPos_ has reached chunkEnd_.
bool TextSource::fill() {
    chunkPos_ = 0;
    chunkEnd_ = decode(chunk_.data(), chunk_.size());
    return chunkEnd_ > 0;
}

bool TextSource::readLine(std::string& line) {
    line.clear();
    // Tells an unterminated last line from no line at all: both "a" and "a" with a line feed give
    // one line, then false.
    bool any = false;
    for (;;) {
        if (chunkPos_ >= chunkEnd_ && !fill()) break;
        any = true;
        const char* begin = chunk_.data() + chunkPos_;
        const char* end = chunk_.data() + chunkEnd_;
        const char* feed = static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
        const std::size_t take = static_cast<std::size_t>((feed ? feed : end) - begin);
        // Tested before appending, so line never grows past the limit. A carriage return counts
        // towards it, the line feed does not.
        if (line.size() + take > lineLimit_) {
            failWith(lineTooLongProblem(lineLimit_));
            line.clear();
            return false;
        }
        line.append(begin, take);
        if (feed) {
            chunkPos_ += take + 1;
            // Looks at the gathered line and not the chunk, so a carriage return that ended the
            // previous chunk is removed too.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        chunkPos_ = chunkEnd_;
    }
    // A stream that fails inside a line still hands out what it read; the
    // caller's streamProblem() check names the failure.
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::string TextSource::streamProblem() { return problem_; }

}  // namespace velmora
