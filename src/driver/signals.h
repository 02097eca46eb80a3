#pragma once
// Interruption by SIGINT, SIGTERM, SIGHUP or SIGPIPE: the run's temporary
// files are removed and the process ends by the same signal, so the shell
// sees status 128 + its number and a calling shell loop stops as for any
// other interrupted command.

namespace velmora {

// Installs the handlers; called once by the executable before the run.
void installInterruptionCleanup();

}  // namespace velmora
