#pragma once
// libcurl's process-wide set-up. Its documentation asks for it once, before any other
// thread runs and before any transfer, and for the clean-up at the end: one guard at the
// start of main() of every program that sends requests.

namespace cloud {

class CurlGlobal {
public:
    // Throws ServiceError with a German message when libcurl cannot be set up.
    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;

    // Whether a guard lives now: transfers need one.
    static bool active();
};

// Runs a program's `main` with libcurl set up around the whole run. When libcurl cannot be
// set up, writes "{name}: {reason}" to standard error and returns 1.
int run_with_curl(const char* name, int (*main)(int, char**), int argc, char** argv);

}  // namespace cloud
