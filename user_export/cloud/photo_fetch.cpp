#include "cloud/photo_fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "cloud/cloud_error.h"
#include "cloud/http_transfer.h"
#include "cloud/photo_workers.h"
#include "cloud/storage_request.h"

namespace cloud {
namespace {

// The multi handle with the transfers it drives; everything is released however the
// fetch ends, running transfers included.
class TransferPool {
public:
    TransferPool() : multi_(curl_multi_init()) {
        if (multi_ == nullptr) throw ServiceError("Downloads konnten nicht vorbereitet werden.");
    }
    ~TransferPool() {
        for (auto& [easy, running] : running_) curl_multi_remove_handle(multi_, easy);
        running_.clear();
        curl_multi_cleanup(multi_);
    }
    TransferPool(const TransferPool&) = delete;
    TransferPool& operator=(const TransferPool&) = delete;

    struct Running {
        std::size_t index;
        std::unique_ptr<HttpTransfer> transfer;
        std::string token;      // the ID token it carries
        bool repeated = false;  // already the repetition after a refused token
    };

    void start(Running running) {
        CURL* easy = running.transfer->easy();
        if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
            throw ServiceError("Download konnte nicht gestartet werden.");
        }
        running_.emplace(easy, std::move(running));
    }

    std::size_t running() const { return running_.size(); }

    // Ends a wait in step() early; callable from any thread.
    void wakeup() { curl_multi_wakeup(multi_); }

    // Drives the transfers until at least one has ended, wakeup() was called or a short
    // wait has passed, and hands each ended one to `done(running, reply)`, the reply
    // being the photo's bytes or its error.
    template <class Done>
    void step(Done&& done) {
        int still_running = 0;
        curl_multi_perform(multi_, &still_running);
        bool any = false;
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            const auto it = running_.find(msg->easy_handle);
            if (it == running_.end()) continue;
            const CURLcode code = msg->data.result;
            Running ended = std::move(it->second);
            curl_multi_remove_handle(multi_, msg->easy_handle);
            running_.erase(it);
            FetchedPhoto photo;
            try {
                photo.bytes = checked_storage_reply(ended.transfer->finish(code)).body;
            } catch (...) {
                photo.error = std::current_exception();
            }
            ended.transfer.reset();
            done(std::move(ended), std::move(photo));
            any = true;
        }
        // Cancelled by the user, or past its deadline: ended here, also while it waits
        // for bytes that do not come.
        for (auto it = running_.begin(); it != running_.end();) {
            if (!it->second.transfer->stop_due()) {
                ++it;
                continue;
            }
            Running ended = std::move(it->second);
            curl_multi_remove_handle(multi_, it->first);
            it = running_.erase(it);
            FetchedPhoto photo;
            try {
                photo.bytes = ended.transfer->finish(CURLE_ABORTED_BY_CALLBACK).body;
            } catch (...) {
                photo.error = std::current_exception();
            }
            ended.transfer.reset();
            done(std::move(ended), std::move(photo));
            any = true;
        }
        if (!any) curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
    }

private:
    CURLM* multi_;
    std::map<CURL*, Running> running_;
};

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

}  // namespace

void download_scan_photos(Session& session, const std::vector<std::string>& object_names, int timeout_seconds,
                          const PhotoSteps& steps, int max_parallel) {
    const CloudSettings& settings = session.settings();
    const std::size_t total = object_names.size();
    if (total == 0) return;
    session.begin_operation();
    const std::size_t parallel = max_parallel < 1 ? 1 : static_cast<std::size_t>(max_parallel);
    // A transfer that has ended frees its place at once, while its photo is still being
    // prepared or waits for its turn; how far ahead of the photo due next they may run
    // is bounded, and so is the memory they hold.
    const std::size_t ahead = 2 * parallel;
    TransferPool pool;
    PhotoWorkers workers(std::min(parallel, total), steps);
    std::atomic<std::size_t> handed_out{0};
    std::atomic<bool> stopping{false};

    // The transfers run on a thread of their own, so that they go on while the caller
    // deals with a photo; only that thread drives them (the pool is made, woken and
    // destroyed here, while it does not run).
    std::thread fetcher([&] {
        try {
            std::size_t next_start = 0;
            std::size_t ended = 0;
            bool fetch_failed = false;
            const auto halted = [&] { return steps.stop_at_failure && (fetch_failed || workers.any_failed()); };
            // Starts the transfer of one photo with `token`, or, when even that fails,
            // hands the photo on with the error.
            const auto start = [&](std::size_t index, std::optional<std::string> token, bool repeated) {
                try {
                    if (!token) token = session.id_token();
                    auto transfer = std::make_unique<HttpTransfer>(storage_request(
                        object_media_url(settings, object_names[index]), *token, timeout_seconds, kMaxPhotoBytes));
                    pool.start(TransferPool::Running{index, std::move(transfer), std::move(*token), repeated});
                } catch (...) {
                    fetch_failed = true;
                    workers.submit(index, FetchedPhoto{{}, std::current_exception()});
                    ++ended;
                }
            };
            while (!stopping.load() && ended < total) {
                // After a failure the rest is not requested; whoever still takes them hears so.
                while (next_start < total && halted()) {
                    workers.submit(next_start++,
                                   FetchedPhoto{
                                       {},
                                       std::make_exception_ptr(ServiceError("Nach einem Fehler nicht mehr geladen."))});
                    ++ended;
                }
                while (next_start < total && pool.running() < parallel && next_start - handed_out.load() < ahead &&
                       !stopping.load() && !halted()) {
                    start(next_start++, std::nullopt, false);
                }
                if (ended == total) break;
                pool.step([&](TransferPool::Running done, FetchedPhoto photo) {
                    // A refused token is renewed (once for all the photos it was refused
                    // for) and the photo asked for once more.
                    if (!done.repeated && refused_status(photo) == 401) {
                        std::optional<std::string> renewed;
                        try {
                            renewed = session.renewed_after_refusal(done.token);
                        } catch (...) {
                            photo.error = std::current_exception();
                        }
                        if (renewed) {
                            start(done.index, std::move(renewed), true);
                            return;
                        }
                    }
                    if (photo.error) fetch_failed = true;
                    workers.submit(done.index, std::move(photo));
                    ++ended;
                });
            }
        } catch (...) {
            workers.fail(std::current_exception());
        }
    });
    // However this ends: nothing new is committed or started, and the fetching thread is
    // gone before the workers and the pool it uses.
    struct StopFetcher {
        std::thread& fetcher;
        std::atomic<bool>& stopping;
        TransferPool& pool;
        PhotoWorkers& workers;
        ~StopFetcher() {
            workers.stop();
            stopping.store(true);
            pool.wakeup();
            fetcher.join();
        }
    } stop_fetcher{fetcher, stopping, pool, workers};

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
        handed_out.store(next_out + 1);
        pool.wakeup();
    }
}

}  // namespace cloud
