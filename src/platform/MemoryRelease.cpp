#include "platform/MemoryRelease.h"

#include <algorithm>
#include <climits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryRelease {

void configure(std::size_t mappedFrom)
{
#if defined(__GLIBC__)
    // Setting the size at all stops glibc from moving it (and the trim threshold with it).
    mallopt(M_MMAP_THRESHOLD, int(std::min<std::size_t>(mappedFrom, INT_MAX)));
#else
    (void)mappedFrom;
#endif
}

void trim()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace MemoryRelease
