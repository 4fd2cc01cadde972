#pragma once
// The account's projects as they arrive, read on a thread of its own, so that the listing
// never waits while a project's export and photos are written: the caller takes them one
// by one, in listing order, and holds only what it has not yet written.

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "cloud/session.h"
#include "shared/records.h"

namespace user_export::batch {

struct FedProject {
    std::string name;
    shared::ProjectRecord record;
};

class ProjectFeed {
public:
    // Starts reading. Projects named in `skip` (taken from an earlier try) are passed over.
    ProjectFeed(cloud::Session& session, std::set<std::string> skip);
    // Stops the reading, if it still runs, and waits for its thread.
    ~ProjectFeed();
    ProjectFeed(const ProjectFeed&) = delete;
    ProjectFeed& operator=(const ProjectFeed&) = delete;

    // The next project; none when the listing has ended. Throws what ended the listing,
    // once every project before it was taken.
    std::optional<FedProject> next();

private:
    void read(cloud::Session& session);

    std::set<std::string> skip_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<FedProject> waiting_;
    bool ended_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread reader_;
};

}  // namespace user_export::batch
