#pragma once
// Several photo downloads at once, handed out in listing order, so that a caller sees
// exactly what one download after the other would give it, only sooner.

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "cloud/cloud_settings.h"

namespace cloud {

struct FetchedPhoto {
    std::string bytes;         // the object's content, when it could be fetched
    std::exception_ptr error;  // else why not: HttpError or ServiceError
};

// Fetches `object_names` with up to `max_parallel` transfers (and results waiting to be
// handed out) at a time, and calls `on_result(index, photo)` for index 0, 1, 2 … in turn.
// When `on_result` returns false or throws, the transfers still running are cancelled
// and no further result is handed out; what it throws is passed on.
void download_scan_photos(const CloudSettings& settings, const std::vector<std::string>& object_names,
                          const std::string& token, int timeout_seconds,
                          const std::function<bool(std::size_t, FetchedPhoto&)>& on_result,
                          int max_parallel = 6);

}  // namespace cloud
