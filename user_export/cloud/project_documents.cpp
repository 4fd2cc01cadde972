/*
 * Streams the user's project listing page by page and hands projects on while their page is still
 * arriving. stream_projects begins an operation on the session and lets read_every_page drive a
 * callback that runs read_page inside with_renewal. There the body goes piece by piece through a
 * DocumentSplitter and decode_listing_document to on_project. One DecodeBudget and one start time
 * span all pages and repeated requests, and an HttpError that ends the listing goes through
 * refused(). load_projects collects the same stream into a map.
 */
#include "cloud/project_documents.h"

#include <algorithm>
#include <chrono>

#include "cloud/document_splitter.h"
#include "cloud/firebase_request.h"
#include "cloud/http_transfer.h"
#include "cloud/listing_pages.h"
#include "cloud/listing_reader.h"
#include "cloud/quoted_text.h"
#include "cloud/service_refusal.h"

namespace cloud {
namespace {

using Clock = std::chrono::steady_clock;

// One page at `url`, read as it arrives: each document decoded and handed on.
ListingPage read_page(const std::string& url, const std::string& token, std::size_t max_bytes, int deadline_seconds,
                      const OnProject& on_project, DecodeBudget& budget) {
    ListingPage page;
    DocumentSplitter splitter([&](std::string_view text) {
        auto [name, record] = decode_listing_document(text, budget);
        on_project(std::move(name), std::move(record));
    });
    HttpRequest request;
    request.url = url;
    request.timeout_seconds = kRequestTimeoutSeconds;
    request.max_body_bytes = max_bytes;
    request.deadline_seconds = deadline_seconds;
    request.headers.push_back("Content-Type: application/json");
    request.headers.push_back("Authorization: Bearer " + token);
    // Runs inside perform(), so on_project does too: a slow callback holds up the transfer and
    // uses up the listing's time.
    request.on_body = [&](std::string_view piece) {
        page.bytes += piece.size();
        splitter.feed(piece);
    };
    HttpResponse response = perform(std::move(request));
    if (response.status < 200 || response.status > 299) {
        throw HttpError(response.status, std::move(response.body), std::move(response.retry_after));
    }
    // Asked for only once the status is known to be 2xx, so a refused reply is reported by its
    // status and not by how its text ends.
    page.next_token = splitter.finish();
    return page;
}

// Whole minutes where they come out even: 3600 gives "60 min", 90 gives "90 s".
std::string minutes_text(int seconds) {
    if (seconds % 60 == 0) return std::to_string(seconds / 60) + " min";
    return std::to_string(seconds) + " s";
}

// What is left of the whole listing's time, in whole seconds; the failure when nothing is.
int seconds_left(Clock::time_point started, int deadline_seconds) {
    // Elapsed time is cut to whole seconds: after 12.9 s of 3600 the result is 3588. A result of 0
    // throws below, so a request is given at least 1 second.
    const auto left = std::chrono::seconds(deadline_seconds) -
                      std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started);
    if (left.count() <= 0) {
        throw ServiceError("Der Dokumentenspeicher hat die Projektliste nicht innerhalb von " +
                           minutes_text(deadline_seconds) + " gesendet; die Liste wurde abgebrochen.");
    }
    return int(left.count());
}

// A 404 on the first page says that the cloud project or its database does not exist: a
// mistyped project_id, or a store never set up. Taken for "no projects", a nightly export
// would save nothing, silently, forever.
[[noreturn]] void refused(const CloudSettings& settings, const HttpError& e, bool first_page) {
    if (first_page && e.status() == 404) {
        throw ServiceRefusal(404, e.body(),
                             "Dokumentenspeicher: Projekt-ID " + quoted_text(settings.PROJECT_ID) +
                                 " nicht gefunden – Einstellung project_id prüfen.",
                             "project_id");
    }
    throw_refusal(RefusingService::documents, e.status(), e.body(), e.retry_after());
}

}  // namespace

void stream_projects(Session& session, const OnProject& on_project, const DocumentListingBounds& bounds) {
    session.begin_operation();
    const CloudSettings& settings = session.settings();
    DecodeBudget budget;
    const Clock::time_point started = Clock::now();
    bool first_page = true;
    try {
        read_every_page(
            "Der Dokumentenspeicher",
            settings.FS_BASE() + "/users/" + session.uid() + "/projects?pageSize=" + std::to_string(kDocumentsPerPage),
            "&pageToken=",
            [&](const std::string& url, std::size_t max_body_bytes) {
                // The tighter limit wins: the one read_every_page passes in or the bound for a
                // single page.
                const std::size_t cap = std::min(max_body_bytes, bounds.page_bytes);
                // The time left is worked out inside the lambda, so a repeat with a renewed token
                // gets only what remains by then.
                ListingPage page = with_renewal(session, [&](const std::string& token) {
                    return read_page(url, token, cap, seconds_left(started, bounds.deadline_seconds), on_project,
                                     budget);
                });
                // Reached only when the page was read without a throw; a 404 on a later page is
                // therefore not blamed on project_id.
                first_page = false;
                return page;
            },
            bounds.total_bytes);
    } catch (const ServiceRefusal&) {
        throw;  // the renewal's, already in words
    } catch (const HttpError& e) {
        refused(settings, e, first_page);
    }
}

shared::ProjectMap load_projects(Session& session) {
    shared::ProjectMap projects;
    stream_projects(session, [&](std::string name, shared::ProjectRecord record) {
        // A name that comes twice keeps the later record. If the stream throws, the partly filled
        // map is dropped and the caller gets the exception alone.
        projects.insert_or_assign(std::move(name), std::move(record));
    });
    return projects;
}

}  // namespace cloud
