#pragma once
// The threads that work on fetched photos (decoding, writing, putting in place) while
// further transfers run, and the results they finish, kept until the caller takes them
// in listing order.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "cloud/photo_fetch.h"

namespace cloud {

class PhotoWorkers {
public:
    // `steps.prepare` runs on one of `threads` threads for each photo that arrived, in any
    // order; `steps.commit` then in listing order, until a photo has failed.
    PhotoWorkers(std::size_t threads, const PhotoSteps& steps);
    // Photos not yet started are dropped; the ones being worked on are waited for.
    ~PhotoWorkers();
    // From now on nothing is prepared or committed any more.
    void stop();
    PhotoWorkers(const PhotoWorkers&) = delete;
    PhotoWorkers& operator=(const PhotoWorkers&) = delete;

    // From any thread. A photo that failed, or any without `prepare`, skips that step;
    // `commit` then runs on the submitting thread.
    void submit(std::size_t index, FetchedPhoto photo);
    // No photo will come any more: take() passes `error` on, and the work stops.
    void fail(std::exception_ptr error);
    // Whether a photo has failed so far, counted in listing order, or the work as a whole.
    bool any_failed();
    // Waits until the photo at `index` is finished and moves it out.
    FetchedPhoto take(std::size_t index);

private:
    void run();
    void work();
    void prepared(std::size_t index, FetchedPhoto photo);

    PreparePhoto prepare_;
    PreparePhoto commit_;
    std::function<void()> leave_thread_;
    std::mutex mutex_;
    std::condition_variable work_;      // for the threads: a photo to prepare, or stop
    std::condition_variable finished_;  // for take(): a photo is finished, or all failed
    std::deque<std::pair<std::size_t, FetchedPhoto>> queue_;
    std::map<std::size_t, FetchedPhoto> prepared_;  // waiting for the ones before them
    std::map<std::size_t, FetchedPhoto> finished_photos_;
    std::size_t next_commit_ = 0;
    bool committing_ = false;  // one thread at a time commits, in order
    bool any_failed_ = false;
    std::exception_ptr failure_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace cloud
