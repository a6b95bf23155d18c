#include "engine/render/Allocator.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

bool TuneAllocatorForSoftwareGl() {
#if defined(__GLIBC__)
    // 32 MB is glibc's upper limit for the mmap threshold on 64-bit; the trim threshold keeps
    // freed memory for the next frame instead of handing it back at once.
    const bool mmapOk = mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024) == 1;
    const bool trimOk = mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024) == 1;
    const bool padOk = mallopt(M_TOP_PAD, 16 * 1024 * 1024) == 1;
    return mmapOk && trimOk && padOk;
#else
    return false;
#endif
}

} // namespace engine
