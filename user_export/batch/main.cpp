#include <cstdio>
#include <optional>

#include "batch/batch_run.h"
#include "cloud/cloud_error.h"
#include "cloud/curl_global.h"

int main(int argc, char** argv) {
    std::optional<cloud::CurlGlobal> curl;
    try {
        curl.emplace();
    } catch (const cloud::ServiceError& e) {
        std::fprintf(stderr, "user_export_batch: %s\n", e.what());
        return 1;
    }
    return user_export::batch::run(argc, argv);
}
