#include "cloud/http_transfer.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <string_view>
#include <utility>

#include "cloud/cancellation.h"
#include "cloud/cloud_error.h"
#include "cloud/content_md5.h"
#include "cloud/curl_error_text.h"
#include "cloud/curl_global.h"
#include "cloud/url_target.h"

namespace cloud {
namespace {

// "256 MiB", "1 KiB", or a plain count of bytes.
std::string byte_count_text(std::size_t bytes, const char* plain_unit) {
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " " + plain_unit;
}

bool has_line_break(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

HttpTransfer::HttpTransfer(HttpRequest request) : request_(std::move(request)) {
    if (cancel_requested()) throw Cancelled();
    const auto target = parse_url_target(request_.url);
    if (!target) throw ServiceError("Ungültige Adresse der Anfrage.");
    if (auto problem = scheme_problem(*target)) throw ServiceError(*problem);
    host_label_ = target->label();
    for (const auto& header : request_.headers) {
        if (has_line_break(header)) throw ServiceError("Ungültiger Kopfeintrag in der Anfrage.");
    }

    // libcurl would set itself up here unasked, possibly on a fetching thread.
    assert(CurlGlobal::active() && "a cloud::CurlGlobal in main() comes before every transfer");
    easy_ = curl_easy_init();
    if (easy_ == nullptr) throw ServiceError("Die Anfrage an " + host_label_ + " ließ sich nicht anlegen.");

    curl_easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // Photos are megabytes: reading them in large pieces keeps a transfer driven by a
    // multi handle from taking thousands of small turns.
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, 512L * 1024L);
    // Each request has its own connection, closed when it ends.
    curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
    if (target->scheme == "http") {
        // Loopback traffic never goes through a proxy from the environment.
        curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    }

    if (request_.timeout_seconds > 0) {
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request_.timeout_seconds));
    }
    if (request_.max_body_bytes > 0) {
        // A reply that announces more is refused before its body arrives.
        curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request_.max_body_bytes));
    }
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::on_progress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpTransfer::on_body);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpTransfer::on_header);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);

    for (const auto& header : request_.headers) {
        header_list_ = curl_slist_append(header_list_, header.c_str());
    }
    if (request_.method == "GET") {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    } else {
        // No "Expect: 100-continue" round trip before a larger body.
        header_list_ = curl_slist_append(header_list_, "Expect:");
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());
        if (request_.method != "POST") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    }
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_);
}

HttpTransfer::~HttpTransfer() {
    if (easy_ != nullptr) curl_easy_cleanup(easy_);
    curl_slist_free_all(header_list_);
}

void HttpTransfer::mark_activity() { last_activity_ = std::chrono::steady_clock::now(); }

// Nothing may be thrown through libcurl: every failure here is a flag and a short count,
// which makes libcurl end the transfer with CURLE_WRITE_ERROR.
std::size_t HttpTransfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    const std::size_t bytes = size * count;
    const std::size_t cap = t->request_.max_body_bytes;
    // A reply without announced length is cut off at the cap instead of growing on.
    if (cap > 0 && bytes > cap - std::min(cap, t->received_bytes_)) {
        t->too_large_ = true;
        return 0;
    }
    t->received_bytes_ += bytes;
    t->mark_activity();
    if (t->hands_on_body()) {
        try {
            t->request_.on_body(std::string_view(data, bytes));
        } catch (...) {
            t->sink_failure_ = std::current_exception();
            return 0;
        }
        return bytes;
    }
    try {
        if (t->received_.empty()) {
            // Photos are megabytes: one buffer of the announced size instead of regrowing
            // it, within a bound so that a lying header cannot claim much memory.
            curl_off_t announced = -1;
            curl_easy_getinfo(t->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            constexpr curl_off_t kMostReserved = curl_off_t{64} << 20;
            if (announced > 0) t->received_.reserve(static_cast<std::size_t>(std::min(announced, kMostReserved)));
        }
        t->received_.append(data, bytes);
    } catch (...) {
        t->out_of_memory_ = true;
        return 0;
    }
    return bytes;
}

// The body goes to on_body only for a success; a refusal's body is kept for its message.
bool HttpTransfer::hands_on_body() const {
    if (!request_.on_body) return false;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    return status >= 200 && status <= 299;
}

std::size_t HttpTransfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    t->mark_activity();
    const std::size_t bytes = size * count;
    // Kept for the caller, bounded, as a header may be anything: how long to wait before
    // asking again, and the content's MD5 as the storage service states it.
    constexpr std::size_t kLongestKept = 400;
    if (bytes >= kLongestKept) return bytes;
    const std::string_view line(data, bytes);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return bytes;
    std::string name(line.substr(0, colon));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() &&
           (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' || value.back() == '\n')) {
        value.remove_suffix(1);
    }
    if (name == "retry-after") {
        t->retry_after_ = std::string(value);
    } else if (name == "x-goog-hash") {
        // Sent as one header with several hashes, or as one header per hash.
        if (std::string md5 = md5_of_goog_hash(value); !md5.empty()) t->md5_base64_ = std::move(md5);
    }
    return bytes;
}

bool HttpTransfer::stop_due() {
    if (cancelled_ || past_deadline_) return true;
    if (cancel_requested()) {
        cancelled_ = true;
    } else if (request_.deadline_seconds > 0 &&
               std::chrono::steady_clock::now() - created_ >= std::chrono::seconds(request_.deadline_seconds)) {
        past_deadline_ = true;
    }
    return cancelled_ || past_deadline_;
}

int HttpTransfer::on_progress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* t = static_cast<HttpTransfer*>(self);
    if (t->stop_due()) return 1;
    const auto now = std::chrono::steady_clock::now();
    // The clocks start when libcurl starts this transfer, not when it was prepared.
    if (!t->clock_started_) {
        t->clock_started_ = true;
        t->mark_activity();
        t->span_start_ = now;
    }
    const int span = t->request_.slow_span_seconds;
    if (t->request_.min_bytes_per_second > 0 && span > 0 && now - t->span_start_ >= std::chrono::seconds(span)) {
        const curl_off_t moved = dlnow + ulnow - t->span_start_bytes_;
        if (moved < curl_off_t{t->request_.min_bytes_per_second} * span) {
            // Nothing received over the span, with the request sent, is a stall, not a slow
            // service: the few bytes of a request sent as the span began do not count.
            const bool request_sent = ulnow >= ultotal;
            if (moved == 0 || (request_sent && dlnow == t->span_start_received_)) {
                t->idle_timed_out_ = true;
                t->idle_seconds_ = span;
            } else {
                t->too_slow_ = true;
            }
            return 1;
        }
        t->span_start_ = now;
        t->span_start_bytes_ = dlnow + ulnow;
        t->span_start_received_ = dlnow;
    }
    if (ulnow != t->last_uploaded_) {
        t->last_uploaded_ = ulnow;
        t->mark_activity();
    }
    if (t->request_.timeout_seconds <= 0) return 0;
    if (now - t->last_activity_ >= std::chrono::seconds(t->request_.timeout_seconds)) {
        t->idle_timed_out_ = true;
        t->idle_seconds_ = t->request_.timeout_seconds;
        return 1;
    }
    return 0;
}

std::string HttpTransfer::failure_text(CURLcode code) const {
    const std::string& host = host_label_;
    if (past_deadline_) {
        const int seconds = request_.deadline_seconds;
        const std::string span = seconds % 60 == 0 ? std::to_string(seconds / 60) + " min"
                                                   : std::to_string(seconds) + " s";
        return "Zeitüberschreitung: " + host + " hat die Antwort nicht innerhalb von " + span + " gesendet.";
    }
    if (idle_timed_out_) {
        return "Zeitüberschreitung: " + host + " hat " + std::to_string(idle_seconds_) +
               " s lang keine Daten gesendet.";
    }
    if (too_slow_) {
        return "Zeitüberschreitung: " + host + " sendet zu langsam (weniger als " +
               byte_count_text(static_cast<std::size_t>(request_.min_bytes_per_second), "Bytes") + "/s über " +
               std::to_string(request_.slow_span_seconds) + " s).";
    }
    if (too_large_ || code == CURLE_FILESIZE_EXCEEDED) {
        return "Die Antwort von " + host + " ist größer als " + byte_count_text(request_.max_body_bytes, "Bytes") +
               " und wurde abgebrochen.";
    }
    if (out_of_memory_) return "Nicht genug Speicher für die Antwort von " + host + ".";
    if (code == CURLE_OPERATION_TIMEDOUT && request_.timeout_seconds > 0) {
        // Only the connection is bounded by libcurl's own clock.
        return "Zeitüberschreitung: keine Verbindung zu " + host + " innerhalb von " +
               std::to_string(request_.timeout_seconds) + " s.";
    }
    return curl_failure_text(code, host);
}

// Failures that may be gone a moment later: no connection, one that broke off, a wait
// that timed out.
bool HttpTransfer::is_connection_failure(CURLcode code) const {
    // A request past its whole deadline (minutes) is not tried again.
    if (past_deadline_ || too_large_ || out_of_memory_) return false;
    if (idle_timed_out_ || too_slow_) return true;
    switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR: return true;
        default: return false;
    }
}

HttpResponse HttpTransfer::finish(CURLcode code) {
    if (sink_failure_) std::rethrow_exception(sink_failure_);
    if (code != CURLE_OK) {
        if (cancelled_) throw Cancelled();
        if (too_large_ || code == CURLE_FILESIZE_EXCEEDED) throw ReplyTooLarge(failure_text(code));
        if (is_connection_failure(code)) throw ConnectionError(failure_text(code));
        throw ServiceError(failure_text(code));
    }
    HttpResponse response;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(received_);
    response.retry_after = std::move(retry_after_);
    response.md5_base64 = std::move(md5_base64_);
    return response;
}

HttpResponse perform(HttpRequest request) {
    HttpTransfer transfer(std::move(request));
    // Driven by a multi handle, which waits in short steps, so that a cancel request or
    // the deadline is seen soon also while no byte arrives.
    struct Multi {
        CURLM* handle = curl_multi_init();
        CURL* easy = nullptr;
        ~Multi() {
            if (easy != nullptr) curl_multi_remove_handle(handle, easy);
            if (handle != nullptr) curl_multi_cleanup(handle);
        }
    } multi;
    if (multi.handle == nullptr || curl_multi_add_handle(multi.handle, transfer.easy()) != CURLM_OK) {
        return transfer.finish(curl_easy_perform(transfer.easy()));
    }
    multi.easy = transfer.easy();
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.handle, &running) != CURLM_OK) return transfer.finish(CURLE_FAILED_INIT);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.handle, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == transfer.easy()) {
                const CURLcode code = msg->data.result;
                curl_multi_remove_handle(multi.handle, transfer.easy());
                multi.easy = nullptr;
                return transfer.finish(code);
            }
        }
        if (transfer.stop_due()) {
            curl_multi_remove_handle(multi.handle, transfer.easy());
            multi.easy = nullptr;
            return transfer.finish(CURLE_ABORTED_BY_CALLBACK);
        }
        curl_multi_poll(multi.handle, nullptr, 0, 100, nullptr);
    }
}

}  // namespace cloud
