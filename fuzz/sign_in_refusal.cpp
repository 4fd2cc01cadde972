// The body of a refusal, as a service (or anything in its place) sends it: the code read
// from it and the line the window and the batch program show for it, for every service.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cloud/service_refusal.h"
#include "fuzz_check.h"

namespace {

bool is_valid_utf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const auto code = cloud::refusal_code(body);
    for (auto service : {cloud::RefusingService::sign_in, cloud::RefusingService::renewal,
                         cloud::RefusingService::documents, cloud::RefusingService::storage}) {
        for (long status : {400L, 403L, 503L}) {
            try {
                cloud::throw_refusal(service, status, body);
            } catch (const cloud::ServiceRefusal& e) {
                // A line of the table or the German lead with the code in quotes: never
                // the service's text alone, and the line stays bounded and readable.
                const std::string line = e.what();
                // Without a code only a 403 of document store or storage has a line of its own.
                FUZZ_CHECK(code.has_value() || (status == 403 && (service == cloud::RefusingService::documents ||
                                                                  service == cloud::RefusingService::storage)));
                FUZZ_CHECK(!line.empty() && line.size() < 1000 && is_valid_utf8(line));
                FUZZ_CHECK(line.find('\n') == std::string::npos);
                FUZZ_CHECK(e.status() == status && e.body() == body);
            } catch (const cloud::HttpError& e) {
                FUZZ_CHECK(!code.has_value() || status >= 500);
                FUZZ_CHECK(e.status() == status && e.body() == body);
            }
        }
    }
    return 0;
}
