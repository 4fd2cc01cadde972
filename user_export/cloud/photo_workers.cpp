#include "cloud/photo_workers.h"

#include <utility>

namespace cloud {

PhotoWorkers::PhotoWorkers(std::size_t threads, const PhotoSteps& steps)
    : prepare_(steps.prepare), commit_(steps.commit), leave_thread_(steps.leave_thread) {
    if (!prepare_) return;
    threads_.reserve(threads);
    try {
        for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
    } catch (...) {
        // Fewer threads than asked for still do the work; none at all cannot.
        if (threads_.empty()) throw;
    }
}

PhotoWorkers::~PhotoWorkers() {
    stop();
    for (std::thread& t : threads_) t.join();
}

void PhotoWorkers::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    work_.notify_all();
}

void PhotoWorkers::submit(std::size_t index, FetchedPhoto photo) {
    if (!prepare_ || photo.error) {
        prepared(index, std::move(photo));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(index, std::move(photo));
    }
    work_.notify_one();
}

void PhotoWorkers::fail(std::exception_ptr error) {
    {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::move(error);
        stopping_ = true;
        queue_.clear();
    }
    work_.notify_all();
    finished_.notify_all();
}

bool PhotoWorkers::any_failed() {
    std::lock_guard lock(mutex_);
    return any_failed_ || failure_ != nullptr;
}

FetchedPhoto PhotoWorkers::take(std::size_t index) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return failure_ || finished_photos_.count(index) != 0; });
    const auto it = finished_photos_.find(index);
    if (it == finished_photos_.end()) std::rethrow_exception(failure_);
    FetchedPhoto photo = std::move(it->second);
    finished_photos_.erase(it);
    return photo;
}

void PhotoWorkers::run() {
    try {
        work();
    } catch (...) {
        // Out of memory, most likely: the caller hears of it instead of the process ending.
        fail(std::current_exception());
    }
    if (leave_thread_) {
        try {
            leave_thread_();
        } catch (...) {
        }
    }
}

void PhotoWorkers::work() {
    for (;;) {
        std::pair<std::size_t, FetchedPhoto> job;
        bool wanted = true;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            // After a failure nothing later is committed: preparing it would be wasted.
            wanted = !(commit_ && any_failed_);
        }
        if (wanted) {
            try {
                prepare_(job.first, job.second);
            } catch (...) {
                job.second.error = std::current_exception();
            }
        }
        prepared(job.first, std::move(job.second));
    }
}

// Commits every photo whose predecessors are all through, in order. Whoever finds
// another thread at it leaves its photo to that thread, which looks again after each.
void PhotoWorkers::prepared(std::size_t index, FetchedPhoto photo) {
    std::unique_lock lock(mutex_);
    prepared_[index] = std::move(photo);
    if (committing_) return;
    committing_ = true;
    struct Release {
        bool& committing;
        ~Release() { committing = false; }  // runs with the lock held, as it was taken
    } release{committing_};
    for (auto it = prepared_.find(next_commit_); it != prepared_.end(); it = prepared_.find(next_commit_)) {
        FetchedPhoto next = std::move(it->second);
        prepared_.erase(it);
        const std::size_t at = next_commit_++;
        if (commit_ && !next.error && !any_failed_ && !stopping_) {
            lock.unlock();
            try {
                commit_(at, next);
            } catch (...) {
                next.error = std::current_exception();
            }
            lock.lock();
        }
        if (next.error) any_failed_ = true;
        finished_photos_[at] = std::move(next);
        finished_.notify_all();
    }
}

}  // namespace cloud
