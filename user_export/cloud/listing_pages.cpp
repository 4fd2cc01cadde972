/*
 * Fetches a paged listing through the caller's function until a page brings no token, holding all
 * pages together to one byte limit and their tokens to the rules of ListingPages.
 */
#include "cloud/listing_pages.h"

#include "cloud/url_target.h"

namespace cloud {
namespace {

// Never rounds, so the message names the exact limit: 67108864 gives "64 MiB", 1500 gives "1500
// Bytes".
std::string mebibytes(std::size_t bytes) {
    if (bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " Bytes";
}

}  // namespace

void read_every_page(const std::string& service, const std::string& address, const std::string& token_joint,
                     const std::function<ListingPage(const std::string& url, std::size_t max_body_bytes)>& read_page,
                     std::size_t max_total_bytes) {
    const auto too_much = [&] {
        return ServiceError(service + " liefert mehr als " + mebibytes(max_total_bytes) +
                            " in einer Liste; die Liste wurde abgebrochen.");
    };
    ListingPages pages(service);
    std::string page_token;
    std::size_t total = 0;
    for (;;) {
        const std::string url = page_token.empty() ? address : address + token_joint + percent_encode(page_token);
        // A cap of 0 would mean none at all.
        if (total >= max_total_bytes) throw too_much();
        const std::size_t left = max_total_bytes - total;
        ListingPage page;
        try {
            page = read_page(url, left);
        } catch (const ReplyTooLarge&) {
            // Cut off at what the earlier pages left: the listing as a whole is too large.
            if (total > 0) throw too_much();
            // The very first page was too large by itself, so the caller gets the original error.
            throw;
        }
        total += page.bytes;
        if (page.next_token.empty()) break;
        page_token = std::move(page.next_token);
        // Checked before the token is used for a fetch; the last page, having none, never gets
        // here.
        pages.next(page_token);
    }
}

}  // namespace cloud
