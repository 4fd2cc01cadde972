#include "cloud/firebase_api.h"

namespace cloud {

// The parsed forms are written back as text and read like a reply: one decoder for both.
shared::FieldValue get_firestore_field(const json& fv) { return read_firestore_field(fv.dump()); }

void decode_project_listing(const json& reply, shared::ProjectMap& into) { decode_listing_page(reply.dump(), into); }

shared::ProjectMap load_projects(const CloudSettings& settings, const std::string& uid,
                                 const std::string& token) {
    const std::string base = settings.FS_BASE() + "/users/" + uid + "/projects";
    shared::ProjectMap projects;
    std::string page_token;
    bool first_page = true;
    for (;;) {
        const std::string url = page_token.empty() ? base : base + "?pageToken=" + percent_encode(page_token);
        std::string next;
        try {
            // Each page's text lives only until its records are built.
            next = decode_listing_page(firebase_request_text(url, token, kRequestTimeoutSeconds), projects);
        } catch (const HttpError& e) {
            // A user without a project collection.
            if (first_page && e.status() == 404) return {};
            throw;
        }
        first_page = false;
        if (next.empty()) break;
        if (next == page_token) throw ServiceError("Der Dokumentenspeicher liefert dieselbe Seite immer wieder.");
        page_token = std::move(next);
    }
    return projects;
}

}  // namespace cloud
