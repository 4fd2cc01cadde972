#include "window/memory_tuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace user_export {

void keep_photo_buffers_for_reuse() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

}  // namespace user_export
