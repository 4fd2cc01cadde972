#include <cstdio>
#include <optional>

#include "cloud/cloud_error.h"
#include "cloud/curl_global.h"
#include "window/startup.h"

int main(int argc, char** argv) {
    std::optional<cloud::CurlGlobal> curl;
    try {
        curl.emplace();
    } catch (const cloud::ServiceError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return user_export::run(argc, argv);
}
