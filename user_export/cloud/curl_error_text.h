#pragma once
// libcurl's reasons for a failed transfer, in German: libcurl's own texts are English
// and never reach the user.

#include <curl/curl.h>

#include <string>

namespace cloud {

// The whole message for a transfer to `host` that libcurl ended with `code`; a code
// without its own line gets a general one with the number.
std::string curl_failure_text(CURLcode code, const std::string& host);

}  // namespace cloud
