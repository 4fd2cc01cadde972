#include "core/project_stream.h"

#include <QMetaObject>
#include <atomic>
#include <mutex>
#include <utility>

#include "cloud/cancellation.h"
#include "cloud/project_documents.h"

namespace user_export {

// What the load's thread and this object's thread share.
struct ProjectStream::Load {
    std::mutex mutex;
    shared::ProjectMap found;  // not yet taken
    bool take_posted = false;  // a take() is on its way to this object's thread
    bool done = false;
    std::exception_ptr failure;
    std::atomic<bool> cancelled{false};
};

ProjectStream::ProjectStream(QObject* parent) : QObject(parent) {}

ProjectStream::~ProjectStream() { stop(); }

void ProjectStream::start(std::shared_ptr<cloud::Session> session) {
    stop();
    auto load = std::make_shared<Load>();
    load_ = load;
    batch_ = shared::ProjectMap{};
    // Posts a take() unless one is on its way; called with the load's mutex held.
    const auto post_take = [this, load] {
        if (load->take_posted) return;
        load->take_posted = true;
        QMetaObject::invokeMethod(
            this, [this, load] { take(load); }, Qt::QueuedConnection);
    };
    thread_ = std::jthread([load, session = std::move(session), post_take] {
        std::exception_ptr failure;
        try {
            cloud::stream_projects(*session, [&](std::string name, shared::ProjectRecord record) {
                if (load->cancelled.load()) throw cloud::Cancelled();
                const std::lock_guard lock(load->mutex);
                load->found.insert_or_assign(std::move(name), std::move(record));
                post_take();
            });
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(load->mutex);
        load->done = true;
        load->failure = failure;
        post_take();
    });
    Q_EMIT loading_changed();
}

void ProjectStream::stop() {
    if (!load_) return;
    load_->cancelled = true;
    load_.reset();  // a take() still on its way finds another load, or none
    thread_ = std::jthread();
    batch_ = shared::ProjectMap{};
    Q_EMIT loading_changed();
}

void ProjectStream::cancel() {
    if (load_) load_->cancelled = true;
}

shared::ProjectMap ProjectStream::take_batch() { return std::exchange(batch_, shared::ProjectMap{}); }

void ProjectStream::take(const std::shared_ptr<Load>& load) {
    if (load != load_) return;  // stopped meanwhile
    shared::ProjectMap batch;
    bool done = false;
    std::exception_ptr failure;
    {
        const std::lock_guard lock(load->mutex);
        std::swap(batch, load->found);
        load->take_posted = false;
        done = load->done;
        failure = load->failure;
    }
    if (!batch.empty()) {
        if (batch_.empty()) {
            batch_ = std::move(batch);
        } else {  // the last one was not taken
            for (const auto& [name, record] : batch) batch_.insert_or_assign(name, std::move(*batch.find(name)));
        }
        Q_EMIT arrived();
    }
    if (!done || load != load_) return;  // a slot may have stopped it
    load_.reset();
    thread_ = std::jthread();  // it has ended, or is about to
    Q_EMIT loading_changed();
    Q_EMIT ended(failure);
}

}  // namespace user_export
