#include "driver/signals.h"

#include <csignal>

#include "report/temp_files.h"

namespace velmora {

namespace {

// Only async-signal-safe calls: unlink inside removeNotedTempFiles, then the
// default action of the signal, which is pending until the handler returns.
void removeTempFilesAndEnd(int signal) {
    removeNotedTempFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void installInterruptionCleanup() {
    struct sigaction action {};
    action.sa_handler = removeTempFilesAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction previous {};
        // A signal the caller chose to ignore (nohup, a shell's background job) stays ignored.
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace velmora
