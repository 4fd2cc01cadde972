#pragma once
// The user's project documents. Every call blocks until its replies are read and raises
// ServiceError or HttpError.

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

// The user's projects in reply order, following every further page; an empty map for a
// user without projects. A 404 (no such cloud project or database) is a ServiceRefusal
// naming the setting project_id. The session's token is renewed when it runs out or is
// refused.
shared::ProjectMap load_projects(Session& session);

}  // namespace cloud
