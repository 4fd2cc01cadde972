#pragma once
// Several photo downloads at once, handed out in listing order, so that a caller sees
// exactly what one download after the other would give it, only sooner.

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "cloud/service_pace.h"
#include "cloud/session.h"

namespace cloud {

struct FetchedPhoto {
    std::string bytes;         // the object's content, when it could be fetched
    std::exception_ptr error;  // else why not: HttpError or ServiceError
    bool partial = false;      // only the first bytes asked for (PhotoSteps::first_bytes)
};

// What each transfer asks the storage service for: an object's content, or its metadata
// (a small JSON object: size, MD5, generation).
enum class ObjectPart { content, metadata };

using PreparePhoto = std::function<void(std::size_t index, FetchedPhoto& photo)>;
using TakePhoto = std::function<bool(std::size_t index, FetchedPhoto& photo)>;

// What is done with each photo, and where. What `prepare` or `commit` throws becomes
// the photo's error.
struct PhotoSteps {
    // Work that needs no particular order (decoding, writing a temporary file): on worker
    // threads, several at once, for each photo that arrived.
    PreparePhoto prepare;
    // Work that must follow listing order (putting a written file in place): photo after
    // photo, as long as no photo before it has failed, on a worker thread (on the
    // fetching thread when there is no `prepare`). It may run ahead of `take`: a caller
    // that must stop at a photo makes that photo fail, rather than stopping in `take`.
    PreparePhoto commit;
    // The photo's turn, on the calling thread, for every photo in order; false stops.
    TakePhoto take;
    // Called by each worker thread before it ends (to free what a library keeps per thread).
    std::function<void()> leave_thread;
    // On the calling thread, before it waits for the photo at `index`, the one due next.
    std::function<void(std::size_t index)> due;
    // How the calling thread waits: it runs the given blocking call (a window keeps
    // drawing meanwhile). Without it, the call simply runs.
    std::function<void(const std::function<void()>& blocking)> wait;
    // Once a photo has failed (fetching or a step), no further transfer is started.
    bool stop_at_failure = false;
    ObjectPart part = ObjectPart::content;
    // When not 0, only the content's first so many bytes are asked for (a Range request),
    // as for the thumbnail a camera writes into a photo's head. A service that ignores the
    // range sends the whole content, which then comes as it is.
    std::size_t first_bytes = 0;
    // Shared with other work on the same service: while it asks to wait, no transfer is
    // started, then one at a time (not owned; none: as many as allowed).
    ServicePace* pace = nullptr;
};

// Fetches `object_names` with up to `max_parallel` transfers at a time, and no further
// than twice that many ahead of the photo handed out next; the transfers go on while
// the steps run. When `take` returns false or throws, the transfers still running are
// cancelled, the steps under way are waited for, and nothing further is prepared,
// committed or handed out; what `take` throws is passed on.
// A photo refused with 401 is asked for once more with a renewed token; the session
// renews it once for all photos refused together. Content whose MD5 is not the one its
// reply states is asked for once more, then fails with CorruptDownload. The call is one operation of the
// session: a renewal that fails is not tried again for a later photo.
void download_scan_photos(Session& session, const std::vector<std::string>& object_names, int timeout_seconds,
                          const PhotoSteps& steps, int max_parallel = 6);
// The same with only a `take` step.
inline void download_scan_photos(Session& session, const std::vector<std::string>& object_names, int timeout_seconds,
                                 const TakePhoto& take, int max_parallel = 6) {
    PhotoSteps steps;
    steps.take = take;
    download_scan_photos(session, object_names, timeout_seconds, steps, max_parallel);
}

}  // namespace cloud
