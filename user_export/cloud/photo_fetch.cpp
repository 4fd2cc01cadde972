#include "cloud/photo_fetch.h"

#include <algorithm>
#include <thread>

#include "cloud/photo_fetcher.h"
#include "cloud/photo_workers.h"

namespace cloud {

void download_scan_photos(Session& session, const std::vector<std::string>& object_names, int timeout_seconds,
                          const PhotoSteps& steps, int max_parallel) {
    const std::size_t total = object_names.size();
    if (total == 0) return;
    session.begin_operation();
    const std::size_t parallel = max_parallel < 1 ? 1 : static_cast<std::size_t>(max_parallel);
    PhotoWorkers workers(std::min(parallel, total), steps);
    PhotoFetcher fetcher(session, object_names, timeout_seconds, steps.stop_at_failure, steps.part, steps.first_bytes,
                         steps.pace, parallel, workers);

    // The transfers run on a thread of their own, so that they go on while the caller
    // deals with a photo.
    std::thread fetching([&fetcher] { fetcher.run(); });
    // However this ends: nothing new is committed or started, and the fetching thread is
    // gone before the fetcher and the workers it uses.
    struct StopFetching {
        std::thread& fetching;
        PhotoFetcher& fetcher;
        PhotoWorkers& workers;
        ~StopFetching() {
            workers.stop();
            fetcher.stop();
            fetching.join();
        }
    } stop_fetching{fetching, fetcher, workers};

    for (std::size_t next_out = 0; next_out < total; ++next_out) {
        if (steps.due) steps.due(next_out);
        FetchedPhoto photo;
        const auto take_next = [&] { photo = workers.take(next_out); };
        if (steps.wait) {
            steps.wait(take_next);
        } else {
            take_next();
        }
        if (!steps.take(next_out, photo)) return;
        fetcher.handed_out(next_out + 1);
    }
}

}  // namespace cloud
