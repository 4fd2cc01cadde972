#include "window/memory_tuning.h"

#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace user_export {

void keep_photo_buffers_for_reuse() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // One arena for all threads: photos are received on a thread started for each load,
    // and memory kept in such a thread's own arena serves only what lands in that arena
    // later. With one arena, what one load freed serves the next, whichever thread asks
    // (measured on a download of 40 photos: half the peak memory, a third less time).
    mallopt(M_ARENA_MAX, 1);
#endif
}

void release_freed_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace user_export
