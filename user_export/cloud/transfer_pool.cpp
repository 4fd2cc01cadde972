/*
 * Drives several downloads on one thread through a libcurl multi handle. start() registers a
 * transfer under its easy handle; step() advances them all and passes each one that finished or
 * must stop to end(), which turns it into a FetchedPhoto for the callback. running_ owns the
 * transfers meanwhile.
 */
#include "cloud/transfer_pool.h"

#include <utility>

#include "cloud/cloud_error.h"
#include "cloud/storage_request.h"

namespace cloud {

TransferPool::TransferPool() : multi_(curl_multi_init()) {
    if (multi_ == nullptr) throw ServiceError("Downloads konnten nicht vorbereitet werden.");
}

TransferPool::~TransferPool() {
    // Easy handles leave the multi handle before clear() destroys their transfers; the multi
    // handle goes last.
    for (auto& [easy, running] : running_) curl_multi_remove_handle(multi_, easy);
    running_.clear();
    curl_multi_cleanup(multi_);
}

void TransferPool::start(Running running) {
    CURL* easy = running.transfer->easy();
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        throw ServiceError("Download konnte nicht gestartet werden.");
    }
    running_.emplace(easy, std::move(running));
}

void TransferPool::wakeup() { curl_multi_wakeup(multi_); }

void TransferPool::step(const Ended& ended) {
    int still_running = 0;
    curl_multi_perform(multi_, &still_running);
    bool any = false;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        const auto entry = running_.find(msg->easy_handle);
        if (entry == running_.end()) continue;
        // The result is copied into the call before end() removes the handle, after which libcurl
        // no longer guarantees msg.
        end(entry, msg->data.result, ended);
        any = true;
    }
    // Cancelled by the user, or past its deadline: ended here, also while it waits for
    // bytes that do not come.
    for (auto entry = running_.begin(); entry != running_.end();) {
        if (!entry->second.transfer->stop_due()) {
            ++entry;
            continue;
        }
        entry = end(entry, CURLE_ABORTED_BY_CALLBACK, ended);
        any = true;
    }
    // Skipped when something ended, so the caller can react at once. The 100 ms limit also bounds
    // how late stop_due() is noticed.
    if (!any) curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
}

TransferPool::Entry TransferPool::end(Entry entry, CURLcode code, const Ended& ended) {
    Running done = std::move(entry->second);
    curl_multi_remove_handle(multi_, entry->first);
    // Erased before the callback runs: a start() from there only inserts, which leaves `next`
    // valid in a std::map.
    const Entry next = running_.erase(entry);
    FetchedPhoto photo;
    try {
        HttpResponse response = done.transfer->finish(code);
        photo.partial = response.status == 206;
        photo.bytes = done.part == ObjectPart::content ? checked_content(std::move(response), done.object_name)
                                                       : checked_storage_reply(std::move(response)).body;
    } catch (...) {
        // A failure travels with its own photo, so the other transfers go on.
        photo.error = std::current_exception();
    }
    done.transfer.reset();
    ended(std::move(done), std::move(photo));
    return next;
}

}  // namespace cloud
