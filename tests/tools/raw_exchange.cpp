/*
 * Performs one blocking HTTP request through libcurl and returns the status, headers and body as
 * received, with error statuses and redirects handed back rather than thrown or followed. During
 * the transfer, libcurl passes header lines and body chunks to two callbacks that fill the same
 * RawReply. The lookup methods then read the collected headers, relying on names having been
 * lowercased on arrival.
 */
#include "raw_exchange.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace testing_support {
namespace {

std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* reply) {
    static_cast<RawReply*>(reply)->body.append(data, size * count);
    // Any other count makes libcurl abort the transfer with a write error.
    return size * count;
}

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    // For " ab\r\n", first is 1 and last is 2, so two characters are kept; all-blank text has no
    // first and gives an empty string.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::size_t keep_header(char* data, std::size_t size, std::size_t count, void* reply) {
    const std::string line(data, size * count);
    const auto colon = line.find(':');
    // The status line may hold a colon in its reason phrase, so it is excluded by prefix; the
    // blank line ending the headers has no colon.
    if (colon != std::string::npos && line.rfind("HTTP/", 0) != 0) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        static_cast<RawReply*>(reply)->headers.emplace_back(std::move(name), trimmed(line.substr(colon + 1)));
    }
    return size * count;
}

}  // namespace

// Matching is exact, so pass the name in lowercase. With repeated headers the first received wins,
// and the pointer is valid only while headers is unchanged.
const std::string* RawReply::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::string RawReply::media_type() const {
    const std::string* type = header("content-type");
    // "text/html; charset=utf-8" yields "text/html"; without a semicolon, find returns npos and
    // substr keeps the whole value.
    return type == nullptr ? std::string() : trimmed(type->substr(0, type->find(';')));
}

RawReply exchange(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
                  const std::string& body) {
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) throw std::runtime_error("curl_easy_init failed");
    curl_slist* list = nullptr;
    for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> owned(list, &curl_slist_free_all);
    RawReply reply;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method != "GET") {
        // libcurl does not copy this buffer, so body must outlive the transfer. The explicit size
        // lets it contain zero bytes.
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &keep_body);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERFUNCTION, &keep_header);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT, 30L);
    const CURLcode code = curl_easy_perform(easy.get());
    if (code != CURLE_OK) throw std::runtime_error(url + ": " + curl_easy_strerror(code));
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

}  // namespace testing_support
