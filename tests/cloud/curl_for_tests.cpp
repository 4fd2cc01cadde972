// libcurl set up for the whole test program, before main() and so before any test
// starts a thread; cleaned up after main() returns.
#include "cloud/curl_global.h"

namespace {

const cloud::CurlGlobal curl_global;

}  // namespace
