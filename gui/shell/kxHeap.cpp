#include "kxHeap.h"

#include <cstdint>
#include <cstdlib>

// Under the address sanitizer the heap is the sanitizer's own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_HEAP_OF_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KX_HEAP_OF_SANITIZER
#endif

#if defined(__GLIBC__) && !defined(KX_HEAP_OF_SANITIZER)
#define KX_GLIBC_HEAP
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kxgui {

void keepHeapInLargePages() {
#ifdef KX_GLIBC_HEAP
    constexpr std::size_t kLargePage = std::size_t(2) << 20;
    constexpr std::size_t kReserve = std::size_t(32) << 20;
    // Buffers up to 32 MB from the heap, kept when freed (the C library would
    // map each afresh and hand it back at once), and the heap not given back
    // below 128 MB of free space at its top.
    mallopt(M_MMAP_THRESHOLD, int(kReserve));
    mallopt(M_TRIM_THRESHOLD, int(kReserve * 4));
    // Grow the heap once by the reserve: ask for more than its top holds, with
    // the reserve as the padding of that growth, and give the block back.
    mallopt(M_TOP_PAD, int(kReserve));
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void *block = std::malloc(mallinfo2().keepcost + kLargePage);
    // Keeps the compiler from leaving out the pair of calls.
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
    mallopt(M_TOP_PAD, 128 * 1024);  // the C library's own padding again
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Only whole large pages inside the new part can be large pages.
    const std::uintptr_t from = (before + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t to = after & ~(kLargePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);  // a hint: failure changes nothing
#endif
}

} // namespace kxgui
