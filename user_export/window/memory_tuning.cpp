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
    // Photos are received on one thread and written or freed on others: with one arena,
    // what one thread frees is there for the next photo, whichever thread takes it.
    mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace user_export
