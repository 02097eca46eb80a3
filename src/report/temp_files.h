#pragma once
// The temporary files a run holds at a moment, kept where a signal handler can
// remove them: a fixed table of paths, no allocation, only unlink.

#include <cstddef>
#include <string>

namespace velmora {

// Room for every temporary file of one run at once (one per output).
inline constexpr std::size_t maxTempFiles = 32;
inline constexpr std::size_t maxTempPathLength = 4096;

// Notes path for removal on interruption, before the file is created, so no
// moment exists when the file is there and not noted. False when the table
// is full or the path too long.
bool noteTempFile(const std::string& path);

// The file was renamed or removed: an interruption no longer touches it.
void forgetTempFile(const std::string& path);

// Unlinks every noted path and forgets it. Async-signal-safe.
void removeNotedTempFiles() noexcept;

}  // namespace velmora
