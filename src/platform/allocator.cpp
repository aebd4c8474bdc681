#include "allocator.h"

#include <cstdlib>  // defines __GLIBC__ where it is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace budtick::platform {

void tuneAllocator()
{
#if defined(__GLIBC__)
    constexpr int ONE_MIB = 1 << 20;
    (void)mallopt(M_TRIM_THRESHOLD, ONE_MIB);
    (void)mallopt(M_MMAP_THRESHOLD, ONE_MIB);
    // Threads that allocate now and then (rlottie starts a rasteriser per core, Qt a few of its
    // own) would each get a heap of their own, whose touched pages stay resident; they share a
    // second one, apart from the window's thread.
    (void)mallopt(M_ARENA_MAX, 2);
#endif
}

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    (void)malloc_trim(0);
#endif
}

}  // namespace budtick::platform
