#pragma once
// One HTTP(S) exchange on a libcurl easy handle. Certificate and host checks are
// always on, redirects are not followed, only http and https are spoken, and http
// only to a loopback host. The time-out bounds connecting and each wait for data,
// never the transfer as a whole: a slow reply on which bytes keep arriving runs on.

#include <curl/curl.h>

#include <chrono>
#include <string>
#include <vector>

namespace cloud {

struct HttpRequest {
    std::string method = "GET";        // any other method sends `body`
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;                  // not sent with GET
    int timeout_seconds = 30;          // 0: no bound
};

struct HttpResponse {
    long status = 0;
    std::string body;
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

    // The reply, whatever its status, or ServiceError naming why there is none.
    HttpResponse finish(CURLcode code);

private:
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
    static int on_progress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                           curl_off_t ulnow);
    void mark_activity();
    std::string failure_text(CURLcode code) const;

    HttpRequest request_;
    std::string host_label_;
    CURL* easy_ = nullptr;
    curl_slist* header_list_ = nullptr;
    std::string received_;
    char error_buffer_[CURL_ERROR_SIZE] = {};
    bool clock_started_ = false;
    std::chrono::steady_clock::time_point last_activity_;
    curl_off_t last_uploaded_ = 0;
    bool idle_timed_out_ = false;
};

// One blocking exchange.
HttpResponse perform(HttpRequest request);

}  // namespace cloud
