#include "input/text_source.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "input/gzip_bytes.h"

namespace velmora {

namespace {
constexpr std::size_t chunkSize = 1 << 17;
}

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
    if (file_) gzclose(file_);
    file_ = nullptr;
    readFailed_ = false;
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
