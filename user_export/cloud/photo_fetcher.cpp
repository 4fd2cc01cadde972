#include "cloud/photo_fetcher.h"

#include <memory>
#include <utility>

#include "cloud/cloud_error.h"
#include "cloud/http_transfer.h"
#include "cloud/photo_storage.h"
#include "cloud/storage_request.h"

namespace cloud {
namespace {

// The status of an HTTP failure, 0 for any other outcome.
long refused_status(const FetchedPhoto& photo) {
    if (!photo.error) return 0;
    try {
        std::rethrow_exception(photo.error);
    } catch (const HttpError& e) {
        return e.status();
    } catch (...) {
        return 0;
    }
}

template <class Failure>
bool failed_as(const FetchedPhoto& photo) {
    if (!photo.error) return false;
    try {
        std::rethrow_exception(photo.error);
    } catch (const Failure&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

PhotoFetcher::PhotoFetcher(Session& session, const std::vector<std::string>& object_names, int timeout_seconds,
                           bool stop_at_failure, ObjectPart part, std::size_t first_bytes, ServicePace* pace,
                           std::size_t parallel, PhotoWorkers& workers)
    : session_(session),
      object_names_(object_names),
      timeout_seconds_(timeout_seconds),
      stop_at_failure_(stop_at_failure),
      part_(part),
      first_bytes_(first_bytes),
      pace_(pace),
      parallel_(parallel),
      ahead_(2 * parallel),
      workers_(workers) {}

void PhotoFetcher::run() {
    const std::size_t total = object_names_.size();
    try {
        while (!stopping_.load() && ended_ < total) {
            refill();
            if (ended_ == total) break;
            pool_.step([this](TransferPool::Running ended, FetchedPhoto photo) {
                on_ended(std::move(ended), std::move(photo));
            });
        }
    } catch (...) {
        workers_.fail(std::current_exception());
    }
}

void PhotoFetcher::handed_out(std::size_t count) {
    handed_out_.store(count);
    pool_.wakeup();
}

void PhotoFetcher::stop() {
    stopping_.store(true);
    pool_.wakeup();
}

bool PhotoFetcher::halted() { return stop_at_failure_ && (fetch_failed_ || workers_.any_failed()); }

void PhotoFetcher::refill() {
    const std::size_t total = object_names_.size();
    // After a failure the rest is not requested; whoever still takes them hears so.
    while (next_start_ < total && halted()) {
        hand_on(next_start_++,
                FetchedPhoto{{}, std::make_exception_ptr(ServiceError("Nach einem Fehler nicht mehr geladen."))});
    }
    while (next_start_ < total && pool_.running() < parallel_ && next_start_ - handed_out_.load() < ahead_ &&
           !stopping_.load() && !halted() && (pace_ == nullptr || pace_->may_start(pool_.running()))) {
        start(next_start_++, std::nullopt, false);
    }
}

void PhotoFetcher::start(std::size_t index, std::optional<std::string> token, bool repeated, bool refetched) {
    try {
        if (!token) token = session_.id_token();
        const std::string& name = object_names_[index];
        HttpRequest request = part_ == ObjectPart::content
                                  ? storage_request(object_media_url(session_.settings(), name), *token,
                                                    timeout_seconds_, kMaxPhotoBytes)
                                  : storage_request(object_metadata_url(session_.settings(), name), *token,
                                                    timeout_seconds_, kMaxMetadataBytes);
        if (first_bytes_ > 0) request.headers.push_back("Range: bytes=0-" + std::to_string(first_bytes_ - 1));
        auto transfer = std::make_unique<HttpTransfer>(std::move(request));
        pool_.start(TransferPool::Running{index, std::move(transfer), name, part_, first_bytes_, std::move(*token),
                                          repeated, refetched});
    } catch (...) {
        hand_on(index, FetchedPhoto{{}, std::current_exception()});
    }
}

void PhotoFetcher::pace_after(const FetchedPhoto& photo) {
    if (pace_ == nullptr) return;
    if (!photo.error) {
        pace_->succeeded();
        return;
    }
    try {
        std::rethrow_exception(photo.error);
    } catch (const HttpError& e) {
        // Overloaded: it says so with 429, or with 503 and how long to wait.
        if (e.status() == 429 || (e.status() == 503 && !e.retry_after().empty())) {
            pace_->asked_to_wait(e.retry_after(), std::chrono::seconds(1));
        }
    } catch (...) {
    }
}

void PhotoFetcher::on_ended(TransferPool::Running ended, FetchedPhoto photo) {
    pace_after(photo);
    // A refused token is renewed (once for all the photos it was refused for) and the
    // photo asked for once more.
    if (!ended.repeated && refused_status(photo) == 401) {
        std::optional<std::string> renewed;
        try {
            renewed = session_.renewed_after_refusal(ended.token);
        } catch (...) {
            photo.error = std::current_exception();
        }
        if (renewed) {
            start(ended.index, std::move(renewed), true);
            return;
        }
    }
    // Content that arrived damaged is asked for once more.
    if (!ended.refetched && failed_as<CorruptDownload>(photo)) {
        start(ended.index, std::nullopt, ended.repeated, true);
        return;
    }
    // Whatever else failed once the session had failed is told as the session's failure:
    // a renewal that hung held this thread, and the other transfers' stall timers ran on
    // meanwhile, so their time-outs would blame the photo service instead.
    if (photo.error) {
        if (std::exception_ptr session_failure = session_.failure()) photo.error = std::move(session_failure);
    }
    hand_on(ended.index, std::move(photo));
}

// Whatever the photo holds, the workers take it on; a failed one halts the fetch when it
// is to stop at a failure.
void PhotoFetcher::hand_on(std::size_t index, FetchedPhoto photo) {
    if (photo.error) fetch_failed_ = true;
    workers_.submit(index, std::move(photo));
    ++ended_;
}

}  // namespace cloud
