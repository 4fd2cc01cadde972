#include "cloud/firebase_api.h"
#include "cloud/listing_pages.h"

namespace cloud {

// The parsed forms are written back as text and read like a reply: one decoder for both.
shared::FieldValue get_firestore_field(const json& fv) { return read_firestore_field(fv.dump()); }

void decode_project_listing(const json& reply, shared::ProjectMap& into) { decode_listing_page(reply.dump(), into); }

namespace {

// Every page of the listing, each fetched by `get(url)`.
template <class Get>
shared::ProjectMap load_pages(const CloudSettings& settings, const std::string& uid, Get&& get) {
    const std::string base = settings.FS_BASE() + "/users/" + uid + "/projects";
    shared::ProjectMap projects;
    ListingPages pages("Der Dokumentenspeicher");
    std::string page_token;
    bool first_page = true;
    for (;;) {
        const std::string url = page_token.empty() ? base : base + "?pageToken=" + percent_encode(page_token);
        std::string next;
        try {
            // Each page's text lives only until its records are built.
            next = decode_listing_page(get(url), projects);
        } catch (const HttpError& e) {
            // A user without a project collection.
            if (first_page && e.status() == 404) return {};
            throw;
        }
        first_page = false;
        if (next.empty()) break;
        page_token = std::move(next);
        pages.next(page_token);
    }
    return projects;
}

}  // namespace

shared::ProjectMap load_projects(const CloudSettings& settings, const std::string& uid,
                                 const std::string& token) {
    return load_pages(settings, uid, [&](const std::string& url) {
        return firebase_request_text(url, token, kRequestTimeoutSeconds);
    });
}

shared::ProjectMap load_projects(Session& session) {
    return load_pages(session.settings(), session.uid(), [&](const std::string& url) {
        return with_renewal(session, [&](const std::string& token) {
            return firebase_request_text(url, token, kRequestTimeoutSeconds);
        });
    });
}

}  // namespace cloud
