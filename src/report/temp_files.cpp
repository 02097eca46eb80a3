#include "report/temp_files.h"

#include <csignal>
#include <cstring>

#include <atomic>
#include <unistd.h>

namespace velmora {

namespace {

// A slot is read by the handler only while inUse is set, and it is set only
// after the path is in place.
char paths[maxTempFiles][maxTempPathLength];
volatile std::sig_atomic_t inUse[maxTempFiles];

}  // namespace

bool noteTempFile(const std::string& path) {
    if (path.size() >= maxTempPathLength) return false;
    for (std::size_t i = 0; i < maxTempFiles; ++i) {
        if (inUse[i]) continue;
        std::memcpy(paths[i], path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        inUse[i] = 1;
        return true;
    }
    return false;
}

void forgetTempFile(const std::string& path) {
    for (std::size_t i = 0; i < maxTempFiles; ++i) {
        if (inUse[i] && path == paths[i]) {
            inUse[i] = 0;
            return;
        }
    }
}

void removeNotedTempFiles() noexcept {
    for (std::size_t i = 0; i < maxTempFiles; ++i) {
        if (!inUse[i]) continue;
        unlink(paths[i]);
        inUse[i] = 0;
    }
}

}  // namespace velmora
