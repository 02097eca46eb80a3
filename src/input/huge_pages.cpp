/*
 * Reserves the string, then advises the kernel to use 2 MiB pages for it from 8 MiB upward;
 * madvise's result is ignored because the text works either way.
 */
#include "input/huge_pages.h"

#include <cstdint>

#include <sys/mman.h>

namespace velmora {

void reserveLargeText(std::string& text, std::size_t capacity) {
    text.reserve(capacity);
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    if (capacity < 4 * hugePage) return;
    // Only the whole huge pages inside the buffer.
    const auto start = reinterpret_cast<std::uintptr_t>(text.data());
    // Start rounds up and end down, so memory outside the buffer is never advised.
    const std::uintptr_t begin = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (start + text.capacity()) & ~(hugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace velmora
