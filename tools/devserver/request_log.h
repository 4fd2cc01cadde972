#pragma once
// Every request the server has seen, for tests that assert from the server's side.

#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "incoming_request.h"

namespace devserver {

class RequestLog {
public:
    void record(const IncomingRequest& request);
    void clear();
    // [{"method", "path", "query", "headers": [[name, value], ...], "body_base64"}, ...]
    nlohmann::ordered_json to_json() const;

private:
    mutable std::mutex mutex_;
    std::vector<IncomingRequest> requests_;
};

std::string base64_encode(const std::string& bytes);

}  // namespace devserver
