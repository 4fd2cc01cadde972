#pragma once
// One HTTP(S) exchange on a libcurl easy handle. Certificate and host checks are
// always on, redirects are not followed, only http and https are spoken, and http
// only to a loopback host. The time-out bounds connecting and each wait for data,
// never the transfer as a whole: a reply on which bytes keep arriving runs on, as long
// as they arrive at a minimum rate. A reply body above its cap ends the transfer.

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cloud {

// Caps on what one reply may hold, so that a broken or hostile service cannot make the
// program take memory without bound.
// JSON replies: a document is at most 1 MiB, and a listing page of many large
// projects (100 000 points are about 26 MB) stays far below this.
inline constexpr std::size_t kMaxJsonReplyBytes = std::size_t{256} << 20;
// Photos: a 100-megapixel camera writes JPEGs of 30 to 60 MB; twice the largest.
inline constexpr std::size_t kMaxPhotoBytes = std::size_t{128} << 20;

// Below this rate, averaged over the given span, a transfer is given up as timed out:
// a service that dribbles a byte now and then would otherwise hold the window for ever.
inline constexpr int kMinBytesPerSecond = 1024;
inline constexpr int kSlowSpanSeconds = 30;

// The longest a whole exchange may take, from its start to its last byte, whatever rate
// keeps it alive. A JSON reply (sign-in, renewal, a listing page: 26 MB for 100 000
// points) takes seconds on a real line and under two minutes at 2 Mbit/s; a photo of
// 60 MB takes four minutes at 2 Mbit/s. Without it the minimum rate alone would allow
// three days for a 256 MiB page.
inline constexpr int kJsonDeadlineSeconds = 5 * 60;
inline constexpr int kPhotoDeadlineSeconds = 30 * 60;

struct HttpRequest {
    std::string method = "GET";  // any other method sends `body`
    std::string url;
    std::vector<std::string> headers;                 // "Name: value"
    std::string body;                                 // not sent with GET
    int timeout_seconds = 30;                         // 0: no bound
    std::size_t max_body_bytes = kMaxJsonReplyBytes;  // 0: no cap
    int min_bytes_per_second = kMinBytesPerSecond;    // 0: no minimum rate
    int slow_span_seconds = kSlowSpanSeconds;
    int deadline_seconds = kJsonDeadlineSeconds;  // 0: no bound
    // When set, the body of a reply with a status within 200-299 is handed here piece by
    // piece as it arrives, and not kept; what it throws ends the transfer and is thrown
    // by finish(). The cap still counts every byte.
    std::function<void(std::string_view piece)> on_body;
};

struct HttpResponse {
    long status = 0;
    std::string body;
    std::string retry_after;  // the "Retry-After" header's value, when the reply has one
    std::string md5_base64;   // the "md5=" of the reply's x-goog-hash, when it has one
};

// A prepared easy handle with the state its callbacks need. A multi handle drives it
// like curl_easy_perform would: add easy(), and once libcurl reports the transfer done,
// call finish() with its result code. Neither copied nor moved: callbacks hold `this`.
class HttpTransfer {
public:
    // Throws ServiceError when the address may not be requested.
    explicit HttpTransfer(HttpRequest request);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    CURL* easy() const { return easy_; }

    // The reply, whatever its status, or ServiceError naming why there is none
    // (Cancelled when the user cancelled it).
    HttpResponse finish(CURLcode code);

    // Whether the transfer must end now: the user cancelled, or its deadline has passed.
    // A driver that finds it so ends it with CURLE_ABORTED_BY_CALLBACK; libcurl's own
    // progress reports ask the same.
    bool stop_due();

private:
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
    static int on_progress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow);
    void mark_activity();
    bool hands_on_body() const;
    std::string failure_text(CURLcode code) const;
    bool is_connection_failure(CURLcode code) const;

    HttpRequest request_;
    std::string host_label_;
    CURL* easy_ = nullptr;
    curl_slist* header_list_ = nullptr;
    std::string received_;
    std::size_t received_bytes_ = 0;   // all of the body, kept or handed on
    std::exception_ptr sink_failure_;  // what on_body threw
    std::string retry_after_;
    std::string md5_base64_;
    bool clock_started_ = false;
    std::chrono::steady_clock::time_point last_activity_;
    curl_off_t last_uploaded_ = 0;
    bool idle_timed_out_ = false;
    int idle_seconds_ = 0;  // how long nothing came, as reported
    // The span over which the rate is measured: when it began, and the bytes moved by then.
    std::chrono::steady_clock::time_point span_start_;
    curl_off_t span_start_bytes_ = 0;
    curl_off_t span_start_received_ = 0;  // of those, the reply's
    bool too_slow_ = false;
    std::chrono::steady_clock::time_point created_ = std::chrono::steady_clock::now();
    bool past_deadline_ = false;
    bool cancelled_ = false;
    bool too_large_ = false;
    bool out_of_memory_ = false;
};

// One blocking exchange. A cancel request ends it within about 100 ms.
HttpResponse perform(HttpRequest request);

}  // namespace cloud
