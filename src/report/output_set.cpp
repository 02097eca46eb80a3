#include "report/output_set.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "report/temp_files.h"

namespace velmora {

namespace {

Failure cannotWrite(const std::string& shown, int error) {
    return fail("Output file " + shown + " cannot be written: " + std::strerror(error));
}

Failure couldNotWrite(const std::string& shown, int error) {
    return fail("Output file " + shown + " could not be written: " + std::strerror(error));
}

// A link is followed, as opening the path for writing would; a dangling one is replaced.
std::string resolveTarget(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

std::string folderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

// A name no other run picks: the process id, a counter and the clock. The
// name starts with '.' and ends with ".velmora-tmp" so a stale one (after
// kill -9) is easy to recognise.
std::string tempName(const std::string& target) {
    static unsigned counter = 0;
    const std::string base = std::filesystem::path(target).filename().string().substr(0, 128);
    const auto clock = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    return folderOf(target) + "/." + base + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(clock % 1000000007ULL) + ".velmora-tmp";
}

// Creates a new temporary file beside target; on failure returns -1 with errno set.
int createTemp(const std::string& target, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = tempName(target);
        if (!noteTempFile(path)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        const int error = errno;
        forgetTempFile(path);
        errno = error;
        if (error != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

void removeTemp(const std::string& path) {
    if (path.empty()) return;
    unlink(path.c_str());
    forgetTempFile(path);
}

bool writeAll(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes parts in order, as many at once as writev takes.
bool writeAll(int fd, const std::vector<std::string_view>& parts) {
    constexpr std::size_t batch = 64;
    iovec vectors[batch];
    std::size_t next = 0;
    std::size_t skip = 0;  // bytes of parts[next] already written
    while (next < parts.size()) {
        std::size_t count = 0;
        for (std::size_t i = next; i < parts.size() && count < batch; ++i) {
            const std::size_t from = i == next ? skip : 0;
            if (parts[i].size() == from) continue;
            vectors[count++] = {const_cast<char*>(parts[i].data() + from), parts[i].size() - from};
        }
        if (count == 0) return true;
        ssize_t n = writev(fd, vectors, static_cast<int>(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        for (; next < parts.size(); ++next, skip = 0) {
            const std::size_t left = parts[next].size() - skip;
            if (static_cast<std::size_t>(n) < left) {
                skip += static_cast<std::size_t>(n);
                break;
            }
            n -= static_cast<ssize_t>(left);
        }
    }
    return true;
}

// A file system that cannot sync (some special ones) is no failure of the output.
bool syncFile(int fd) { return fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP; }

// Syncs and closes fd: 0, or the errno of the first step that failed.
int syncAndClose(int fd) {
    const bool synced = syncFile(fd);
    const int syncError = errno;
    const bool closed = close(fd) == 0;
    return !synced ? syncError : closed ? 0 : errno;
}

sigset_t interruptionSignals();

// A thread of the output set's own leaves every interruption to the run's
// other threads, so that its handler never races the staging it stops.
void leaveInterruptions() {
    const sigset_t held = interruptionSignals();
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

// syncAndClose on a thread of its own, so the next outputs are formatted
// while the disk takes this one; here and now when no thread can be had.
std::future<int> syncAndCloseBeside(int fd) {
    try {
        return std::async(std::launch::async, [fd] {
            leaveInterruptions();
            return syncAndClose(fd);
        });
    } catch (const std::system_error&) {
        std::promise<int> done;
        done.set_value(syncAndClose(fd));
        return done.get_future();
    }
}

// Starts writing the file's dirty pages to disk now, so that its final sync
// has little left to wait for. Only a hint: its result does not matter.
void startWriteback([[maybe_unused]] int fd) {
#ifdef SYNC_FILE_RANGE_WRITE
    (void)sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

void syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The renames are done and cannot be undone; a failed sync changes nothing to report.
    (void)fsync(fd);
    close(fd);
}

// The signals that end a run early and remove its temporary files.
sigset_t interruptionSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&signals, signal);
    return signals;
}

}  // namespace

OutputSet::~OutputSet() { discardOutputs(*this); }

StageResult checkOutputWritable(const std::string& path) {
    const std::string target = resolveTarget(path);
    struct stat status {};
    if (stat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return cannotWrite(path, EISDIR);
        if (!S_ISREG(status.st_mode)) {
            if (access(target.c_str(), W_OK) != 0) return cannotWrite(path, errno);
            return std::nullopt;
        }
    }
    std::string temp;
    const int fd = createTemp(target, temp);
    if (fd < 0) return cannotWrite(path, errno);
    close(fd);
    removeTemp(temp);
    return std::nullopt;
}

StageResult stageOutput(OutputSet& set, const std::string& path, const std::string& text) {
    StagedOutput output{path, resolveTarget(path), {}, {}, {}};
    struct stat status {};
    const bool exists = stat(output.target.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) return cannotWrite(path, EISDIR);
    if (exists && !S_ISREG(status.st_mode)) {
        // A device or pipe cannot be replaced; it takes the text at commit.
        output.text = text;
        set.staged.push_back(std::move(output));
        return std::nullopt;
    }
    const int fd = createTemp(output.target, output.temp);
    if (fd < 0) return cannotWrite(path, errno);
    // A replaced file keeps its permissions, as when it is overwritten in place.
    if (exists) (void)fchmod(fd, status.st_mode & 07777);
    if (!writeAll(fd, text)) {
        const int error = errno;
        close(fd);
        removeTemp(output.temp);
        return couldNotWrite(path, error);
    }
    output.closing = syncAndCloseBeside(fd);
    set.staged.push_back(std::move(output));
    return std::nullopt;
}

StagedStream::~StagedStream() {
    if (writing.valid()) writing.wait();
    if (fd >= 0) close(fd);
    removeTemp(output.temp);
}

StageResult beginStagedOutput(const std::string& path, StagedStream& stream) {
    stream.output = StagedOutput{path, resolveTarget(path), {}, {}, {}};
    struct stat status {};
    const bool exists = stat(stream.output.target.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) return cannotWrite(path, EISDIR);
    // A device or pipe cannot be replaced; it takes the text at commit.
    if (exists && !S_ISREG(status.st_mode)) return std::nullopt;
    stream.fd = createTemp(stream.output.target, stream.output.temp);
    if (stream.fd < 0) {
        stream.output.temp.clear();
        return cannotWrite(path, errno);
    }
    // A replaced file keeps its permissions, as when it is overwritten in place.
    if (exists) (void)fchmod(stream.fd, status.st_mode & 07777);
    return std::nullopt;
}

StageResult appendStagedOutput(StagedStream& stream, std::string_view text) {
    return appendStagedOutput(stream, std::vector<std::string_view>{text});
}

StageResult appendStagedOutput(StagedStream& stream, const std::vector<std::string_view>& parts) {
    if (stream.output.temp.empty()) {
        for (const std::string_view part : parts) stream.output.text.append(part);
        return std::nullopt;
    }
    if (writeAll(stream.fd, parts)) {
        startWriteback(stream.fd);
        return std::nullopt;
    }
    const int error = errno;
    close(stream.fd);
    stream.fd = -1;
    removeTemp(stream.output.temp);
    stream.output.temp.clear();
    return couldNotWrite(stream.output.shown, error);
}

StageResult appendStagedOutputBeside(StagedStream& stream, const std::vector<std::string_view>& parts, bool beside) {
    if (stream.writing.valid())
        if (StageResult failure = stream.writing.get()) return failure;
    if (beside) {
        try {
            stream.writing = std::async(std::launch::async, [&stream, &parts] {
                leaveInterruptions();
                return appendStagedOutput(stream, parts);
            });
            return std::nullopt;
        } catch (const std::system_error&) {
        }
    }
    return appendStagedOutput(stream, parts);
}

StageResult finishStagedOutput(OutputSet& set, StagedStream& stream) {
    if (stream.writing.valid())
        if (StageResult failure = stream.writing.get()) return failure;
    if (!stream.output.temp.empty()) {
        stream.output.closing = syncAndCloseBeside(stream.fd);
        stream.fd = -1;
    }
    set.staged.push_back(std::move(stream.output));
    stream.output = StagedOutput{};
    return std::nullopt;
}

StageResult commitOutputs(OutputSet& set) {
    StageResult failure;
    for (StagedOutput& output : set.staged) {
        if (!output.closing.valid()) continue;
        const int error = output.closing.get();
        if (error != 0 && !failure) failure = couldNotWrite(output.shown, error);
    }
    if (failure) {
        discardOutputs(set);
        return failure;
    }
    // Direct outputs first, still interruptible (a pipe may stall): one that
    // fails then leaves every file unreplaced.
    for (const StagedOutput& output : set.staged) {
        if (!output.temp.empty()) continue;
        const int fd = open(output.target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        const bool written = fd >= 0 && writeAll(fd, output.text);
        const int error = errno;
        if (fd >= 0 && close(fd) != 0 && written) {
            failure = couldNotWrite(output.shown, errno);
            break;
        }
        if (!written) {
            failure = couldNotWrite(output.shown, error);
            break;
        }
    }
    const sigset_t held = interruptionSignals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &held, &previous);
    std::set<std::string> folders;
    for (StagedOutput& output : set.staged) {
        if (failure || output.temp.empty()) continue;
        if (rename(output.temp.c_str(), output.target.c_str()) != 0) {
            failure = couldNotWrite(output.shown, errno);
            continue;
        }
        forgetTempFile(output.temp);
        output.temp.clear();
        folders.insert(folderOf(output.target));
    }
    discardOutputs(set);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    for (const std::string& folder : folders) syncFolder(folder);
    return failure;
}

void discardOutputs(OutputSet& set) {
    for (StagedOutput& output : set.staged) {
        if (output.closing.valid()) output.closing.wait();
        removeTemp(output.temp);
    }
    set.staged.clear();
}

}  // namespace velmora
