#include "cloud/curl_global.h"

#include <curl/curl.h>

#include <atomic>
#include <string>

#include "cloud/cloud_error.h"

namespace cloud {
namespace {

std::atomic<int> guards{0};

}  // namespace

CurlGlobal::CurlGlobal() {
    const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) {
        throw ServiceError(std::string("Die Netzwerkbibliothek (libcurl) ließ sich nicht einrichten: ") +
                           curl_easy_strerror(code));
    }
    ++guards;
}

CurlGlobal::~CurlGlobal() {
    --guards;
    curl_global_cleanup();
}

bool CurlGlobal::active() { return guards.load() > 0; }

}  // namespace cloud
