#pragma once
// The fetching thread of download_scan_photos: the only one that drives the transfers.
// It starts them as places and the bound ahead allow, asks once more for a photo refused
// with 401, and hands each photo to the workers as its transfer ends, in the way of
// libcurl's multi-transfer examples (start, refill, on ended).

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cloud/photo_fetch.h"
#include "cloud/photo_workers.h"
#include "cloud/session.h"
#include "cloud/transfer_pool.h"

namespace cloud {

class PhotoFetcher {
public:
    // Up to `parallel` transfers at a time, and no further than twice that many ahead of
    // the photo handed out next. With `stop_at_failure`, once a photo has failed no
    // transfer is started any more.
    PhotoFetcher(Session& session, const std::vector<std::string>& object_names, int timeout_seconds,
                 bool stop_at_failure, ObjectPart part, std::size_t first_bytes, ServicePace* pace,
                 std::size_t parallel, PhotoWorkers& workers);
    PhotoFetcher(const PhotoFetcher&) = delete;
    PhotoFetcher& operator=(const PhotoFetcher&) = delete;

    // The fetching thread: until every photo has gone to the workers, or stop(). What
    // fails in the loop itself fails the workers' whole work.
    void run();
    // From the calling thread: the photos before `count` were handed out, so the
    // transfers may run further ahead.
    void handed_out(std::size_t count);
    // From any thread: run() returns soon; the transfers still running end with the pool.
    void stop();

private:
    bool halted();
    // Starts as many transfers as there is room for.
    void refill();
    // Starts the transfer of one photo with `token` (the session's when none), or, when
    // even that fails, hands the photo on with the error.
    void start(std::size_t index, std::optional<std::string> token, bool repeated, bool refetched = false);
    void on_ended(TransferPool::Running ended, FetchedPhoto photo);
    void hand_on(std::size_t index, FetchedPhoto photo);
    // Tells the pace how the service answered.
    void pace_after(const FetchedPhoto& photo);

    Session& session_;
    const std::vector<std::string>& object_names_;
    const int timeout_seconds_;
    const bool stop_at_failure_;
    const ObjectPart part_;
    const std::size_t first_bytes_;
    ServicePace* const pace_;
    const std::size_t parallel_;
    // A transfer that has ended frees its place at once, while its photo is still being
    // prepared or waits for its turn; how far ahead of the photo due next they may run
    // is bounded, and so is the memory they hold.
    const std::size_t ahead_;
    PhotoWorkers& workers_;
    TransferPool pool_;
    std::atomic<std::size_t> handed_out_{0};
    std::atomic<bool> stopping_{false};
    // The fetching thread's own.
    std::size_t next_start_ = 0;
    std::size_t ended_ = 0;
    bool fetch_failed_ = false;
};

}  // namespace cloud
