#include "cloud/project_documents.h"

#include "cloud/firebase_request.h"
#include "cloud/http_transfer.h"
#include "cloud/listing_pages.h"
#include "cloud/listing_reader.h"

namespace cloud {

// The parsed forms are written back as text and read like a reply: one decoder for both.
shared::FieldValue get_firestore_field(const json& fv) { return read_firestore_field(fv.dump()); }

void decode_project_listing(const json& reply, shared::ProjectMap& into) { decode_listing_page(reply.dump(), into); }

namespace {

// Every page of the listing, each fetched by `get(url, max_body_bytes)`.
template <class Get>
shared::ProjectMap load_pages(const CloudSettings& settings, const std::string& uid, Get&& get) {
    shared::ProjectMap projects;
    DecodeBudget budget;
    bool first_page = true;
    try {
        read_every_page(
            "Der Dokumentenspeicher", settings.FS_BASE() + "/users/" + uid + "/projects", "?pageToken=",
            [&](const std::string& url, std::size_t max_body_bytes) {
                // Each page's text lives only until its records are built.
                const std::string text = get(url, max_body_bytes);
                ListingPage page{decode_listing_page(text, projects, budget), text.size()};
                first_page = false;
                return page;
            },
            kMaxJsonReplyBytes);
    } catch (const HttpError& e) {
        // A user without a project collection.
        if (first_page && e.status() == 404) return {};
        throw;
    }
    return projects;
}

}  // namespace

shared::ProjectMap load_projects(const CloudSettings& settings, const std::string& uid, const std::string& token) {
    return load_pages(settings, uid, [&](const std::string& url, std::size_t max_body_bytes) {
        return firebase_request_text(url, token, kRequestTimeoutSeconds, max_body_bytes);
    });
}

shared::ProjectMap load_projects(Session& session) {
    session.begin_operation();
    return load_pages(session.settings(), session.uid(), [&](const std::string& url, std::size_t max_body_bytes) {
        return with_renewal(session, [&](const std::string& token) {
            return firebase_request_text(url, token, kRequestTimeoutSeconds, max_body_bytes);
        });
    });
}

}  // namespace cloud
