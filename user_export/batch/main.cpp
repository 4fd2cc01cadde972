#include "batch/batch_run.h"
#include "cloud/curl_global.h"

int main(int argc, char** argv) {
    return cloud::run_with_curl("user_export_batch", user_export::batch::run, argc, argv);
}
