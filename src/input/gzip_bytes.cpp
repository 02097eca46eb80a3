/*
 * Recognizes gzip data by its first two bytes and inflates it from memory into a growing buffer,
 * one member after another. An empty returned string means success; otherwise it is a phrase that
 * can follow a file name.
 */
#include "input/gzip_bytes.h"

#include <algorithm>

#include <zlib.h>

namespace velmora {

namespace {
constexpr std::size_t growth = 1 << 17;  // room added to the output at least, in bytes
}  // namespace

bool startsAsGzip(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

std::string inflateMembers(std::string_view bytes, std::vector<char>& out) {
    constexpr std::size_t piece = std::size_t{1} << 30;  // zlib counts in unsigned int
    z_stream stream{};
    // 15 is the largest window, and adding 16 makes zlib accept the gzip wrapper only.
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
        // Doubling keeps the number of reallocations low: an empty out first gets 131072 bytes,
        // and once these are full, 262144.
        if (out.size() - produced < growth) out.resize(std::max(2 * out.size(), produced + growth));
        const std::size_t room = std::min(piece, out.size() - produced);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = static_cast<uInt>(room);
        const int code = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        // Input not yet consumed: what zlib still holds of the current piece plus what it has not
        // been given.
        const std::size_t left = stream.avail_in + (bytes.size() - given);
        if (code == Z_STREAM_END) {
            // Bytes after a complete member that do not start another one are ignored, and the
            // result counts as success.
            if (!startsAsGzip(bytes.substr(bytes.size() - left))) break;
            // The reset leaves next_in and avail_in alone, so the next member is read from where
            // this one ended.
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
    // Cuts off the unused room, on failure too, so out then holds what was inflated before the
    // problem.
    out.resize(produced);
    return problem;
}

}  // namespace velmora
