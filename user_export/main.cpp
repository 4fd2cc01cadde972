#include "cloud/curl_global.h"
#include "window/startup.h"

int main(int argc, char** argv) { return cloud::run_with_curl("user_export", user_export::run, argc, argv); }
