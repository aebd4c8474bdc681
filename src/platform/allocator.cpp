/*
 * Wraps two glibc malloc controls so that other C libraries get empty functions.
 */
#include "allocator.h"

#include <cstdlib>  // defines __GLIBC__ where it is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace budtick::platform {

void tuneAllocator()
{
#if defined(__GLIBC__)
    // Setting either threshold also switches off glibc's dynamic adjustment of them.
    constexpr int ONE_MIB = 1 << 20;
    (void)mallopt(M_TRIM_THRESHOLD, ONE_MIB);
    (void)mallopt(M_MMAP_THRESHOLD, ONE_MIB);
#endif
}

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    (void)malloc_trim(0);
#endif
}

}  // namespace budtick::platform
