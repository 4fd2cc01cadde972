/*
 * Ties libcurl's global set-up and clean-up to the life of a guard object and counts the living
 * guards for active().
 */
#include "cloud/curl_global.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <optional>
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
    // Counted only after success: when the constructor throws, no destructor runs to take it back.
    ++guards;
}

CurlGlobal::~CurlGlobal() {
    --guards;
    curl_global_cleanup();
}

bool CurlGlobal::active() { return guards.load() > 0; }

int run_with_curl(const char* name, int (*main)(int, char**), int argc, char** argv) {
    // Declared outside the try block so that the guard outlives it and lasts until `main` has
    // returned.
    std::optional<CurlGlobal> curl;
    try {
        curl.emplace();
    } catch (const ServiceError& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 1;
    }
    return main(argc, argv);
}

}  // namespace cloud
