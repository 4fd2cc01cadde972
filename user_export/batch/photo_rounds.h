#pragma once
// Photos (or their metadata) fetched in rounds, all at once as the downloads go. A round
// that meets a renewal of the sign-in that failed for a passing reason (no connection, a
// time-out, a 5xx) ends there: the renewal is tried again after its pauses, like a read,
// and the photos not yet done go into the next round. A session that can authorise
// nothing more ends it all.

#include <QString>
#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

#include "batch/retry.h"
#include "cloud/session.h"

namespace user_export::batch {

// Whether a failure means the session can authorise nothing more.
bool ends_the_session(const std::exception_ptr& error);
// Whether it is a renewal that failed for a passing reason.
bool is_passing_renewal_failure(const std::exception_ptr& error);

// One round over `indices`: returns those it did not finish. It sets `renewal_failure`
// when it stopped at a renewal that failed for a passing reason.
using Round = std::function<std::vector<std::size_t>(const std::vector<std::size_t>& indices,
                                                     std::exception_ptr& renewal_failure)>;

// The rounds until all are done or the session fails; that failure, or null.
std::exception_ptr in_rounds(cloud::Session& session, Retries& retries, std::vector<std::size_t> indices,
                             const Round& round);

}  // namespace user_export::batch
