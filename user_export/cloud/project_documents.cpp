#include "cloud/project_documents.h"

#include "cloud/firebase_request.h"
#include "cloud/http_transfer.h"
#include "cloud/listing_pages.h"
#include "cloud/listing_reader.h"
#include "cloud/quoted_text.h"
#include "cloud/service_refusal.h"

namespace cloud {

namespace {

// Every page of the listing, each fetched by `get(url, max_body_bytes)`.
template <class Get>
shared::ProjectMap load_pages(const CloudSettings& settings, const std::string& uid, Get&& get) {
    shared::ProjectMap projects;
    DecodeBudget budget;
    bool first_page = true;
    try {
        read_every_page(
            "Der Dokumentenspeicher",
            settings.FS_BASE() + "/users/" + uid + "/projects?pageSize=" + std::to_string(kDocumentsPerPage),
            "&pageToken=",
            [&](const std::string& url, std::size_t max_body_bytes) {
                // Each page's text lives only until its records are built.
                const std::string text = get(url, max_body_bytes);
                ListingPage page{decode_listing_page(text, projects, budget), text.size()};
                first_page = false;
                return page;
            },
            kMaxJsonReplyBytes);
    } catch (const ServiceRefusal&) {
        throw;  // the renewal's, already in words
    } catch (const HttpError& e) {
        // A user without projects gets an empty listing; a 404 says that the cloud project
        // or its database does not exist: a mistyped project_id, or a store never set up.
        // Taken for "no projects", a nightly export would save nothing, silently, forever.
        if (first_page && e.status() == 404) {
            throw ServiceRefusal(404, e.body(),
                                 "Dokumentenspeicher: Projekt-ID " + quoted_text(settings.PROJECT_ID) +
                                     " nicht gefunden – Einstellung project_id prüfen.",
                                 "project_id");
        }
        throw_refusal(RefusingService::documents, e.status(), e.body(), e.retry_after());
    }
    return projects;
}

}  // namespace

shared::ProjectMap load_projects(Session& session) {
    session.begin_operation();
    return load_pages(session.settings(), session.uid(), [&](const std::string& url, std::size_t max_body_bytes) {
        return with_renewal(session, [&](const std::string& token) {
            return firebase_request_text(url, token, kRequestTimeoutSeconds, max_body_bytes);
        });
    });
}

}  // namespace cloud
