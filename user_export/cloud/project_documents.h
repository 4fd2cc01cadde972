#pragma once
// The user's project documents. Every call blocks until its replies are read and raises
// ServiceError or HttpError.

#include <functional>
#include <string>

#include "cloud/cloud_settings.h"
#include "cloud/reply_json.h"
#include "cloud/session.h"
#include "shared/records.h"

namespace cloud {

// Documents asked for per page of the listing. The service sends at most this many, and
// fewer whenever it likes: without the parameter it pages by 20, which at a real round
// trip per page makes a large account wait for seconds.
inline constexpr int kDocumentsPerPage = 300;

// What one page may hold: its documents at the store's most, 1 MiB each, written out as
// typed JSON. Read as it arrives, a page takes no memory beyond the document being read.
inline constexpr std::size_t kMaxDocumentPageBytes = std::size_t{kDocumentsPerPage} * (std::size_t{4} << 20);
// What all pages of one listing may hold together, far above any account (a million
// points are some 300 MB), so that a listing without end still ends.
inline constexpr std::size_t kMaxDocumentListingBytes = std::size_t{16} << 30;
// And how long it may take as a whole: 16 GiB at 40 Mbit/s.
inline constexpr int kDocumentListingDeadlineSeconds = 60 * 60;

// The bounds of one listing; tests make them small to see them hold.
struct DocumentListingBounds {
    std::size_t page_bytes = kMaxDocumentPageBytes;
    std::size_t total_bytes = kMaxDocumentListingBytes;
    int deadline_seconds = kDocumentListingDeadlineSeconds;
};

// Called for each project as its document has arrived and been decoded, in listing order,
// on the calling thread.
using OnProject = std::function<void(std::string name, shared::ProjectRecord record)>;

// The user's projects, handed to `on_project` one by one as their documents arrive, page
// after page. A 404 (no such cloud project or database) is a ServiceRefusal naming the
// setting project_id. The session's token is renewed when it runs out or is refused (a
// page refused with 401 is asked for again, its projects handed on once). Throws as the
// requests do; the projects handed on before a failure stay handed on.
void stream_projects(Session& session, const OnProject& on_project, const DocumentListingBounds& bounds = {});

// All of them at once, in reply order; an empty map for a user without projects.
shared::ProjectMap load_projects(Session& session);

}  // namespace cloud
