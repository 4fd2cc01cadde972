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

}  // namespace cloud
