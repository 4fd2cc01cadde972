#pragma once
// The continuation tokens of one listing. A service that hands back a token it gave
// before, or that never stops paging, would keep the caller fetching for ever; this
// ends such a listing with an error.

#include <cstddef>
#include <functional>
#include <set>
#include <string>

#include "cloud/cloud_error.h"

namespace cloud {

// Far above any real listing: the storage service pages by 1000 objects, so this is a
// million photos of one project, or a thousand pages of project documents.
inline constexpr std::size_t kMaxListingPages = 1000;

class ListingPages {
public:
    // `service` names the service in the message, e.g. "Der Fotospeicher".
    explicit ListingPages(std::string service, std::size_t max_pages = kMaxListingPages)
        : service_(std::move(service)), max_pages_(max_pages) {}

    // Called with the token of each reply that asks for a further page; throws
    // ServiceError when it repeats an earlier one or the pages would be too many.
    void next(const std::string& token) {
        if (!seen_.insert(token).second) {
            throw ServiceError(service_ +
                               " liefert eine schon gelieferte Seite noch einmal; die Liste wurde abgebrochen.");
        }
        if (seen_.size() >= max_pages_) {
            throw ServiceError(service_ + " liefert mehr als " + std::to_string(max_pages_) +
                               " Seiten; die Liste wurde abgebrochen.");
        }
    }

private:
    std::string service_;
    std::size_t max_pages_;
    std::set<std::string> seen_;
};

// What reading one page gave: its continuation token (empty on the last page) and the
// size of its reply.
struct ListingPage {
    std::string next_token;
    std::size_t bytes = 0;
};

// Reads a listing page by page: `read_page(url, max_body_bytes)` fetches and reads one
// page, its reply cut off above `max_body_bytes`. The first page is `address`; each
// further one is `address`, then `token_joint` ("?pageToken=" or "&pageToken="), then
// the percent-encoded token. All pages together hold at most `max_total_bytes`, as one
// reply may: a service that spreads an endless reply over many pages is cut off as well.
// Ends with ServiceError as ListingPages does, or when the pages hold more.
void read_every_page(const std::string& service, const std::string& address, const std::string& token_joint,
                     const std::function<ListingPage(const std::string& url, std::size_t max_body_bytes)>& read_page,
                     std::size_t max_total_bytes);

}  // namespace cloud
