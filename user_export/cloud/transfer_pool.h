#pragma once
// A libcurl multi handle with the photo transfers it drives, in the way of libcurl's
// multi-transfer examples: add a transfer, drive them all a step, hand on the ones that
// ended. Everything is released however the fetch ends, running transfers included.
// One thread drives it; wakeup() alone may be called from any.

#include <curl/curl.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "cloud/http_transfer.h"
#include "cloud/photo_fetch.h"

namespace cloud {

class TransferPool {
public:
    struct Running {
        std::size_t index;
        std::unique_ptr<HttpTransfer> transfer;
        std::string object_name;
        ObjectPart part = ObjectPart::content;
        std::size_t first_bytes = 0;  // 0: all of it
        std::string token;            // the ID token it carries
        bool repeated = false;        // already the repetition after a refused token
        bool refetched = false;       // already the second try after content that arrived damaged
    };
    // Called for each transfer that ended, with the photo's bytes or its error.
    using Ended = std::function<void(Running ended, FetchedPhoto photo)>;

    TransferPool();
    ~TransferPool();
    TransferPool(const TransferPool&) = delete;
    TransferPool& operator=(const TransferPool&) = delete;

    void start(Running running);
    std::size_t running() const { return running_.size(); }

    // Ends a wait in step() early; callable from any thread.
    void wakeup();

    // Drives the transfers until at least one has ended, wakeup() was called or a short
    // wait has passed, and hands each ended one to `ended`.
    void step(const Ended& ended);

private:
    using Entry = std::map<CURL*, Running>::iterator;
    // Takes the transfer out of the pool, ended with `code`; the entry after it.
    Entry end(Entry entry, CURLcode code, const Ended& ended);

    CURLM* multi_;
    std::map<CURL*, Running> running_;
};

}  // namespace cloud
