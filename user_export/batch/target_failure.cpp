/*
 * Tells a failure of the whole device by its wording: the reason must equal the German text of one
 * of the listed error numbers.
 */
#include "batch/target_failure.h"

#include <cerrno>

#include "core/os_error_text.h"

namespace user_export::batch {

bool fails_every_later_write(const QString& reason) {
    for (const int error_number : {ENOSPC,
#ifdef EDQUOT
                                   EDQUOT,
#endif
                                   EROFS, EACCES, EPERM}) {
        if (reason == german_os_error(error_number)) return true;
    }
    return false;
}

}  // namespace user_export::batch
