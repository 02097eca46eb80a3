#include "input/huge_pages.h"

#include <cstdint>

#include <sys/mman.h>

namespace velmora {

void adviseHugePages(std::string& text) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    if (text.capacity() < 4 * hugePage) return;
    // Only the whole huge pages inside the buffer.
    const auto begin = (reinterpret_cast<std::uintptr_t>(text.data()) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(text.data()) + text.capacity()) & ~(hugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)text;
#endif
}

}  // namespace velmora
