/*
 * Answers a version request without entering run_with_curl(), which is otherwise handed the batch
 * run.
 */
#include "batch/batch_run.h"
#include "cloud/curl_global.h"
#include "program_version.h"

int main(int argc, char** argv) {
    if (user_export::asks_for_version(argc, argv)) return user_export::print_program_version("user_export_batch");
    return cloud::run_with_curl("user_export_batch", user_export::batch::run, argc, argv);
}
