#pragma once
// Shared by the fuzz targets: a private scratch folder made once per process,
// file writers (plain and gzip), and a console that formats but keeps nothing.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include <unistd.h>
#include <zlib.h>

namespace velmora::fuzz {

// Violated invariants abort so that libFuzzer records the input as a crash.
inline void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz invariant violated: %s\n", what);
    std::abort();
}

// A folder of its own for this process, removed at a normal exit; a crashing
// input leaves it behind for inspection.
inline const std::filesystem::path& scratchFolder() {
    // Never destroyed, so the exit handler can still read it.
    static const std::filesystem::path* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
        check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        auto* made = new std::filesystem::path(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return made;
    }();
    return *folder;
}

inline std::string scratchPath(const char* name) { return (scratchFolder() / name).string(); }

inline void writeFile(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    check(file != nullptr, "open a scratch file");
    check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(), "write a scratch file");
    check(std::fclose(file) == 0, "close a scratch file");
}

// The same bytes as one gzip member.
inline void writeGzipFile(const std::string& path, std::string_view bytes) {
    gzFile file = gzopen(path.c_str(), "wb");
    check(file != nullptr, "open a scratch gzip file");
    if (!bytes.empty())
        check(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size()),
              "write a scratch gzip file");
    check(gzclose(file) == Z_OK, "close a scratch gzip file");
}

// The same bytes as one gzip member, in memory.
inline std::string gzipBytes(std::string_view bytes) {
    z_stream stream{};
    check(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK,
          "deflateInit2");
    std::string packed(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    check(deflate(&stream, Z_FINISH) == Z_STREAM_END, "deflate");
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// zlib reads a file that starts with the gzip magic byte as gzip, so such
// bytes and their gzip twin are not the same text.
inline bool looksCompressed(std::string_view bytes) { return !bytes.empty() && bytes.front() == '\x1f'; }

// Accepts every character, so formatting code runs, and stores none.
class DiscardBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace velmora::fuzz
