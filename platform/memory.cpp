#include "memory.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define ZELMORO_HEAP_PAGES 1
#endif

// The sanitizers bring allocators of their own; the heap is theirs to arrange.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#undef ZELMORO_HEAP_PAGES
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#undef ZELMORO_HEAP_PAGES
#endif
#endif

namespace platform {

void useLargePagesForHeap(std::size_t heapBytes)
{
#ifdef ZELMORO_HEAP_PAGES
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0 || heapBytes == 0 || heapBytes > (std::size_t(1) << 30))
        return;
    // Blocks up to 32 MB (a list's text, a record table) come from the heap too, so they get its
    // large pages, and the heap grown here is kept, not handed back and faulted in again between
    // the stages of a job.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, int(heapBytes * 2));
    mallopt(M_TOP_PAD, int(heapBytes));
    // A block taken from the top of the heap makes it grow once, by the pad.
    void* first = std::malloc(std::size_t(1) << 20);
    mallopt(M_TOP_PAD, 128 << 10);
    if (!first)
        return;
    const auto mask = ~(std::uintptr_t(page) - 1);
    const auto from = (reinterpret_cast<std::uintptr_t>(first) + std::uintptr_t(page) - 1) & mask;
    const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0)) & mask;
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    std::free(first);
#else
    (void)heapBytes;
#endif
}

} // namespace platform
