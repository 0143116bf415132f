#include "HeapSetup.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace perennia {

void PrepareHeapForLargeData()
{
#if defined(__GLIBC__)
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    constexpr std::size_t kHugePage = 2 * kMiB;
    // Blocks up to 64 MB (the bytes of a history file, the order of its records) stay on the heap, and up to
    // 64 MB of freed memory stays there too; the heap grows 64 MB at a time.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(64 * kMiB));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(64 * kMiB));
    mallopt(M_TOP_PAD, static_cast<int>(64 * kMiB));

    // Grow the heap once now and ask for huge pages on it. Pages are still only taken when first touched;
    // the advice only makes each fault bring 2 MB instead of 4 KB. Where huge pages are switched off the
    // advice fails and nothing else changes.
    void *probe = std::malloc(32 * kMiB);
    if (probe == nullptr)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(probe);
    // Freeing the block trims the heap back to its pad: the advice covers what is left.
    std::free(probe);
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = end & ~(kHugePage - 1);
    if (end != static_cast<std::uintptr_t>(-1) && last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#endif
}

} // namespace perennia
