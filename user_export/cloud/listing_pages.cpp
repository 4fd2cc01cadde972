#include "cloud/listing_pages.h"

#include "cloud/url_target.h"

namespace cloud {

void read_every_page(const std::string& service, const std::string& address, const std::string& token_joint,
                     const std::function<std::string(const std::string& url)>& read_page) {
    ListingPages pages(service);
    std::string page_token;
    for (;;) {
        const std::string url = page_token.empty() ? address : address + token_joint + percent_encode(page_token);
        std::string next = read_page(url);
        if (next.empty()) break;
        page_token = std::move(next);
        pages.next(page_token);
    }
}

}  // namespace cloud
