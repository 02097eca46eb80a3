/*
 * Gives tests their surroundings: temporary folders, plain and gzip files, child processes with
 * captured output, and reproducible sequences. Failures in file, compression or process setup are
 * thrown as std::runtime_error, while lookups that find nothing return an empty string or nullopt.
 * For permission checks, unprivilegedUser picks an identity, handOver gives it the files, and
 * runProgram takes it on in the child before the program starts. State lives in the arguments, the
 * environment and the file system, not in globals.
 */
#include "support/test_support.h"

#include <array>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

namespace velmora::testing {

ScratchDir::ScratchDir() {
    // mkdtemp replaces the X's in place, so the buffer must be writable, and afterwards it holds
    // the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // Passing an error_code picks the overloads that report errors instead of throwing, which
    // matters in a destructor.
    std::error_code ignored;
    // Tests may leave read-only files or folders behind.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    // An empty file sets failbit on text, but str() still returns the empty string.
    text << in.rdbuf();
    return text.str();
}

void writeGzipFile(const std::string& path, const std::string& content) {
    gzFile file = gzopen(path.c_str(), "wb9");
    if (!file) throw std::runtime_error("cannot write " + path);
    if (!content.empty()) gzwrite(file, content.data(), static_cast<unsigned>(content.size()));
    gzclose(file);
}

std::string gzipMember(const std::string& text, int level) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of the zlib
    // wrapper.
    if (deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // The bound is large enough for one deflate call with Z_FINISH to complete, so no output loop
    // is needed.
    std::string packed(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    const int status = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    // The status is checked only after this, so the stream is released on failure too.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return packed;
}

namespace {
// Reads until end of file or an error; on a pipe, end of file comes only once every write end is
// closed.
std::string drain(int fd) {
    std::string text;
    std::array<char, 65536> buffer{};
    ssize_t n;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0) text.append(buffer.data(), static_cast<std::size_t>(n));
    return text;
}
}  // namespace

CommandResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workDir, const std::optional<User>& as) {
    // Standard error goes to a file so that neither pipe can fill while the other is read.
    char errorPath[] = "/tmp/velmora-stderr-XXXXXX";
    const int errorFd = mkstemp(errorPath);
    int outPipe[2];
    if (errorFd < 0 || pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        const int nullFd = open("/dev/null", O_RDONLY);
        dup2(nullFd, 0);
        dup2(outPipe[1], 1);
        dup2(errorFd, 2);
        close(outPipe[0]);
        // Groups first: once the user is changed, they cannot be.
        if (as && (setgroups(0, nullptr) != 0 || setgid(as->gid) != 0 || setuid(as->uid) != 0)) _exit(126);
        // Runs after the user change, so entering the folder is subject to that user's
        // permissions. Status 127 also stands for a failed execv.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or flush twice.
        _exit(127);
    }
    // With this copy left open, drain would never see end of file.
    close(outPipe[1]);
    CommandResult result;
    // Drained before waiting: a child blocked on a full pipe would never exit.
    result.output = drain(outPipe[0]);
    close(outPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // An exit with 3 gives 3; death by a signal gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The child's descriptor shares this file offset, so it stands after the text just written.
    lseek(errorFd, 0, SEEK_SET);
    result.errorOutput = drain(errorFd);
    close(errorFd);
    unlink(errorPath);
    return result;
}

std::optional<User> unprivilegedUser() {
    if (geteuid() != 0) return std::nullopt;
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0) return std::nullopt;
    return User{nobody->pw_uid, nobody->pw_gid};
}

void handOver(const std::filesystem::path& folder, const User& user) {
    // lchown changes a symbolic link itself, not its target.
    auto give = [&user](const std::filesystem::path& path) {
        if (lchown(path.c_str(), user.uid, user.gid) != 0) throw std::runtime_error("cannot hand over " + path.string());
    };
    give(folder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) give(entry.path());
}

bool inCi() {
    const char* value = std::getenv("CI");
    return value != nullptr && *value != '\0';
}

std::string onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    std::size_t begin = 0;
    // An empty entry means the current folder. The <= lets a trailing colon count: "/bin:" has
    // size 5, and the second pass starts at 5 and tries ".".
    while (begin <= folders.size()) {
        std::size_t end = folders.find(':', begin);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > begin ? folders.substr(begin, end - begin) : ".";
        const std::string candidate = folder + "/" + program;
        // Folders can carry the execute bit too, hence the second test.
        if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate;
        begin = end + 1;
    }
    return {};
}

std::string velmoraExecutable() { return VELMORA_EXECUTABLE; }
std::string compareExecutable() { return VELMORA_COMPARE_EXECUTABLE; }
std::string sourceDir() { return VELMORA_SOURCE_DIR; }

std::string sharedDataDir() {
    const std::filesystem::path dir = std::filesystem::path(VELMORA_SOURCE_DIR).parent_path() / "shared" / "data";
    return std::filesystem::exists(dir / "ecoli_k12_mg1655.fna.gz") ? dir.string() : std::string();
}

std::string randomBases(std::size_t length, unsigned seed) {
    // The standard fixes this generator's output, so a seed gives the same bases on every
    // platform.
    std::mt19937 generator(seed);
    static const char letters[] = "ACGT";
    std::string bases(length, 'A');
    for (char& base : bases) base = letters[generator() % 4];
    return bases;
}

std::string reverseComplement(const std::string& bases) {
    // Reversed first, then complemented in place: "AACG" becomes "GCAA", then "CGTT". Other
    // characters, lower case included, keep their value.
    std::string out(bases.rbegin(), bases.rend());
    for (char& c : out) {
        switch (c) {
            case 'A': c = 'T'; break;
            case 'C': c = 'G'; break;
            case 'G': c = 'C'; break;
            case 'T': c = 'A'; break;
            default: break;
        }
    }
    return out;
}

void expectSameGenes(const std::vector<GeneRecord>& a, const std::vector<GeneRecord>& b) {
    // A size mismatch returns from this function here, which keeps the indexing of b in range.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].left, b[i].left) << i;
        EXPECT_EQ(a[i].right, b[i].right) << i;
        EXPECT_EQ(a[i].forward, b[i].forward) << i;
        EXPECT_EQ(a[i].record, b[i].record) << i;
    }
}

}  // namespace velmora::testing
