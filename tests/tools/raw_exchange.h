#pragma once
// One HTTP exchange for tests that look at what the program's transfer does not keep: the
// reply's headers, its content type and status, whatever the body. Loopback only.

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct RawReply {
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased, in order
    std::string body;

    // The first header of that name (lower case), or none.
    const std::string* header(const std::string& name) const;
    // The content type without its parameters ("text/plain" of "text/plain; charset=utf-8").
    std::string media_type() const;
};

// Throws std::runtime_error when no reply came.
RawReply exchange(const std::string& method, const std::string& url, const std::vector<std::string>& headers = {},
                  const std::string& body = "");

}  // namespace testing_support
