// A reply of the project listing read as it arrives, in pieces whose sizes the input
// chooses: each document decoded as its last byte is in. Whatever the cut, it must agree
// with the page read whole: a page the whole reader takes gives the same projects and
// continuation token, and a page it refuses is refused.
//
// Expected failures are ServiceError. Anything else escapes and counts as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/cloud_error.h"
#include "cloud/document_splitter.h"
#include "cloud/listing_reader.h"
#include "cloud/reply_json.h"
#include "fuzz_check.h"
#include "record_difference.h"

namespace {

// How often the page's object names "documents" at its top level.
int top_level_documents(std::string_view page) {
    int count = 0;
    const auto counting = [&](int depth, cloud::json::parse_event_t event, cloud::json& parsed) {
        if (depth == 1 && event == cloud::json::parse_event_t::key && parsed == "documents") ++count;
        return true;
    };
    (void)cloud::json::parse(page.begin(), page.end(), counting, false);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte chooses how the rest is cut: pieces of 1 to 64 bytes, varying.
    const unsigned cut = data[0];
    const std::string_view page(reinterpret_cast<const char*>(data) + 1, size - 1);

    shared::ProjectMap whole;
    std::optional<std::string> whole_failure;
    std::string whole_token;
    try {
        whole_token = cloud::decode_listing_page(page, whole);
    } catch (const cloud::ServiceError& e) {
        whole_failure = e.what();
    }

    shared::ProjectMap streamed;
    std::optional<std::string> stream_failure;
    std::string stream_token;
    cloud::DecodeBudget budget;
    try {
        cloud::DocumentSplitter splitter([&](std::string_view text) {
            auto [name, record] = cloud::decode_listing_document(text, budget);
            streamed.insert_or_assign(std::move(name), std::move(record));
        });
        std::size_t at = 0;
        for (unsigned step = 0; at < page.size(); ++step) {
            const std::size_t piece = 1 + (cut * 7 + step * 13) % 64;
            splitter.feed(page.substr(at, piece));
            at += piece;
        }
        stream_token = splitter.finish();
    } catch (const cloud::ServiceError& e) {
        stream_failure = e.what();
    }

    if (whole_failure) {
        if (!stream_failure) std::fprintf(stderr, "ganz: %s\nin Stücken: angenommen\n", whole_failure->c_str());
        FUZZ_CHECK(stream_failure.has_value());
        return 0;
    }
    // A second "documents" would replace what was handed on already: refused here, with
    // the first failure in either list, where the whole reader keeps only the last list.
    if (stream_failure && top_level_documents(page) > 1) return 0;
    if (stream_failure) std::fprintf(stderr, "ganz: angenommen\nin Stücken: %s\n", stream_failure->c_str());
    FUZZ_CHECK(!stream_failure);
    const auto difference = listing_reference::first_difference(streamed, whole);
    if (difference) std::fprintf(stderr, "Abweichung: %s\n", difference->c_str());
    FUZZ_CHECK(!difference);
    FUZZ_CHECK(stream_token == whole_token);
    return 0;
}
