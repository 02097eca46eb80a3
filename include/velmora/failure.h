#pragma once
// A failure a stage hands back to its caller: the one line the user sees and
// the exit status the process ends with. Only the executables print it and exit.

#include <optional>
#include <string>

namespace velmora {

struct Failure {
    std::string message;  // one line, no line break; printed on standard output
    int status = 1;       // process exit status
};

// Stages return nullopt on success.
using StageResult = std::optional<Failure>;

inline Failure fail(std::string message, int status = 1) { return Failure{std::move(message), status}; }

}  // namespace velmora
