#include "input/text_source.h"

#include <cerrno>
#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {
constexpr std::size_t chunkSize = 1 << 17;

bool startsAsGzip(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// Inflates every gzip member of bytes into out. After a member, bytes that do
// not begin another are ignored, as zlib's file reader ignores them. Returns
// what went wrong, in streamProblem's words, or nothing.
std::string inflateMembers(std::string_view bytes, std::vector<char>& out) {
    constexpr std::size_t piece = std::size_t{1} << 30;  // zlib counts in unsigned int
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return "is a corrupt gzip file (out of memory)";
    std::size_t given = 0;
    std::size_t produced = 0;
    std::string problem;
    for (;;) {
        if (stream.avail_in == 0 && given < bytes.size()) {
            const std::size_t n = std::min(piece, bytes.size() - given);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + given));
            stream.avail_in = static_cast<uInt>(n);
            given += n;
        }
        if (out.size() - produced < chunkSize) out.resize(std::max(2 * out.size(), produced + chunkSize));
        const std::size_t room = std::min(piece, out.size() - produced);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = static_cast<uInt>(room);
        const int code = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        const std::size_t left = stream.avail_in + (bytes.size() - given);
        if (code == Z_STREAM_END) {
            if (!startsAsGzip(bytes.substr(bytes.size() - left))) break;
            inflateReset(&stream);
        } else if (code == Z_OK && (left != 0 || stream.avail_out == 0)) {
            continue;
        } else if (code == Z_OK || (code == Z_BUF_ERROR && left == 0)) {
            // Nothing more to inflate from, and the member is not complete.
            problem = "is a truncated gzip file";
            break;
        } else if (code == Z_MEM_ERROR) {
            problem = "is a corrupt gzip file (out of memory)";
            break;
        } else if (code != Z_OK) {
            problem = std::string("is a corrupt gzip file (") + (stream.msg ? stream.msg : "compressed data error") + ")";
            break;
        }
    }
    inflateEnd(&stream);
    out.resize(produced);
    return problem;
}

}  // namespace

TextSource::~TextSource() {
    if (file_) gzclose(file_);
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
    file_ = gzdopen(fd, "rb");
    if (!file_) {
        ::close(fd);
        problem_ = "cannot be read";
        return false;
    }
    gzbuffer(file_, chunkSize);
    chunk_.resize(chunkSize);
    return true;
}

void TextSource::openBytes(std::string_view bytes) {
    chunk_.clear();
    problem_.clear();
    if (startsAsGzip(bytes))
        problem_ = inflateMembers(bytes, chunk_);
    else
        chunk_.assign(bytes.begin(), bytes.end());
    chunkPos_ = 0;
    chunkEnd_ = chunk_.size();
    ended_ = true;
}

std::size_t TextSource::read(char* buffer, std::size_t size) {
    // Serve what readLine may have buffered (or openBytes holds) before reading on.
    if (chunkPos_ < chunkEnd_) {
        std::size_t n = std::min(size, chunkEnd_ - chunkPos_);
        std::memcpy(buffer, chunk_.data() + chunkPos_, n);
        chunkPos_ += n;
        return n;
    }
    if (!file_ || ended_) return 0;
    const int n = gzread(file_, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
    if (n < 0) {
        readFailed_ = true;
        ended_ = true;
        return 0;
    }
    if (n == 0) ended_ = true;
    return static_cast<std::size_t>(n);
}

bool TextSource::fill() {
    chunkPos_ = 0;
    chunkEnd_ = 0;
    if (!file_ || ended_) return false;
    int n = gzread(file_, chunk_.data(), static_cast<unsigned>(chunk_.size()));
    if (n <= 0) {
        if (n < 0) readFailed_ = true;
        ended_ = true;
        return false;
    }
    chunkEnd_ = static_cast<std::size_t>(n);
    return true;
}

bool TextSource::readLine(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        if (chunkPos_ >= chunkEnd_ && !fill()) break;
        any = true;
        const char* begin = chunk_.data() + chunkPos_;
        const char* end = chunk_.data() + chunkEnd_;
        const char* feed = static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
        if (feed) {
            line.append(begin, feed);
            chunkPos_ += static_cast<std::size_t>(feed - begin) + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        line.append(begin, end);
        chunkPos_ = chunkEnd_;
    }
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::string TextSource::streamProblem() {
    if (!file_) return chunkPos_ < chunkEnd_ ? std::string() : problem_;
    int code = Z_OK;
    const char* text = gzerror(file_, &code);
    if (code != Z_OK && code != Z_STREAM_END) {
        if (code == Z_BUF_ERROR) return "is a truncated gzip file";
        if (code == Z_ERRNO) return std::string("could not be read: ") + std::strerror(errno);
        // zlib puts the stream's name before its message; the caller names the file.
        std::string reason = text ? text : "error";
        if (const std::size_t colon = reason.find(": "); reason.rfind("<fd:", 0) == 0 && colon != std::string::npos)
            reason.erase(0, colon + 2);
        return "is a corrupt gzip file (" + reason + ")";
    }
    if (readFailed_) return "could not be read";
    return {};
}

}  // namespace velmora
