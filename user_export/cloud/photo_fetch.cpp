#include "cloud/photo_fetch.h"

#include <curl/curl.h>

#include <map>
#include <memory>
#include <optional>

#include "cloud/cloud_error.h"
#include "cloud/http_transfer.h"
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

    void start(std::size_t index, std::unique_ptr<HttpTransfer> transfer) {
        CURL* easy = transfer->easy();
        if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
            throw ServiceError("Download konnte nicht gestartet werden.");
        }
        running_.emplace(easy, Running{index, std::move(transfer)});
    }

    bool idle() const { return running_.empty(); }

    // Drives the transfers until at least one has ended (or a short wait has passed) and
    // hands each ended one to `done(index, result)`.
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
            done(ended.index, std::move(photo));
            any = true;
        }
        if (!any && !running_.empty()) curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
    }

private:
    struct Running {
        std::size_t index;
        std::unique_ptr<HttpTransfer> transfer;
    };
    CURLM* multi_;
    std::map<CURL*, Running> running_;
};

}  // namespace

void download_scan_photos(const CloudSettings& settings, const std::vector<std::string>& object_names,
                          const std::string& token, int timeout_seconds,
                          const std::function<bool(std::size_t, FetchedPhoto&)>& on_result, int max_parallel) {
    const std::size_t total = object_names.size();
    const std::size_t window = max_parallel < 1 ? 1 : static_cast<std::size_t>(max_parallel);
    TransferPool pool;
    // Results that arrived before their turn; at most `window` are started or waiting.
    std::map<std::size_t, FetchedPhoto> waiting;
    std::size_t next_start = 0;
    std::size_t next_out = 0;

    while (next_out < total) {
        while (next_start < total && next_start - next_out < window) {
            const std::size_t index = next_start++;
            try {
                pool.start(index, std::make_unique<HttpTransfer>(
                                      storage_request(object_media_url(settings, object_names[index]), token,
                                                      timeout_seconds)));
            } catch (...) {
                waiting[index].error = std::current_exception();
            }
        }
        for (auto it = waiting.find(next_out); it != waiting.end(); it = waiting.find(next_out)) {
            FetchedPhoto photo = std::move(it->second);
            waiting.erase(it);
            ++next_out;
            if (!on_result(next_out - 1, photo)) return;
        }
        if (next_out < total) {
            pool.step([&](std::size_t index, FetchedPhoto photo) { waiting[index] = std::move(photo); });
        }
    }
}

}  // namespace cloud
