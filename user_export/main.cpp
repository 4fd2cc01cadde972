#include "cloud/curl_global.h"
#include "program_version.h"
#include "window/startup.h"

int main(int argc, char** argv) {
    // Answered before the application object exists: no window, no display needed.
    if (user_export::asks_for_version(argc, argv)) return user_export::print_program_version("user_export");
    return cloud::run_with_curl("user_export", user_export::run, argc, argv);
}
