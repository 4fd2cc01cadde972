/*
 * Passes projects from a reader thread to the caller through a queue guarded by mutex_. read()
 * fills it and finally sets ended_ and any failure; next() waits for either a project or the end.
 * The session is used by reference on that thread, so it must outlive the feed.
 */
#include "batch/project_feed.h"

#include "cloud/project_documents.h"

namespace user_export::batch {
namespace {

// Thrown through the listing's callback when the caller no longer wants it.
struct Stopped {};

}  // namespace

ProjectFeed::ProjectFeed(cloud::Session& session, std::set<std::string> skip)
    : skip_(std::move(skip)), reader_([this, &session] { read(session); }) {}

ProjectFeed::~ProjectFeed() {
    {
        // The lock is released before join(), because read() needs the mutex to finish. The reader
        // notices stopping_ when the next project arrives.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    reader_.join();
}

void ProjectFeed::read(cloud::Session& session) {
    std::exception_ptr failure;
    try {
        cloud::stream_projects(session, [this](std::string name, shared::ProjectRecord record) {
            std::lock_guard lock(mutex_);
            if (stopping_) throw Stopped{};
            if (skip_.count(name) != 0) return;
            waiting_.push_back({std::move(name), std::move(record)});
            arrived_.notify_one();
        });
    } catch (const Stopped&) {
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    failure_ = failure;
    arrived_.notify_one();
}

std::optional<FedProject> ProjectFeed::next() {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [this] { return ended_ || !waiting_.empty(); });
    // Waiting projects go out before a failure is thrown; failure_ stays set, so a further call
    // throws it again.
    if (!waiting_.empty()) {
        FedProject project = std::move(waiting_.front());
        waiting_.pop_front();
        return project;
    }
    if (failure_) std::rethrow_exception(failure_);
    return std::nullopt;
}

}  // namespace user_export::batch
