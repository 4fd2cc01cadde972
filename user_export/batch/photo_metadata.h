#pragma once
// The metadata of a project's listed photos (size, MD5, generation): one small request per
// photo, several at a time, each failure that may pass tried again. The listing of the
// storage service names the objects only; this is how the mirror knows which photos it
// holds already without fetching them.

#include <QString>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "batch/failure_streak.h"
#include "batch/retry.h"
#include "cloud/photo_storage.h"
#include "cloud/service_pace.h"
#include "cloud/session.h"

namespace user_export::batch {

struct ListedMetadata {
    std::vector<std::optional<cloud::ObjectMetadata>> metadata;  // one per name, none when it failed
    std::vector<std::exception_ptr> errors;                      // why, where there is none
    bool streak_ended = false;           // the service failed too often in a row: the rest was not asked
    std::exception_ptr session_failure;  // the session can authorise nothing more: the rest was not asked
};

// `what(index)` names a photo in the lines of retries ("Foto x.jpg von „Halle 3“").
ListedMetadata fetch_listed_metadata(cloud::Session& session, const std::vector<std::string>& names,
                                     cloud::ServicePace& pace, Retries& retries, FailureStreak& streak,
                                     const std::function<QString(std::size_t index)>& what);

}  // namespace user_export::batch
