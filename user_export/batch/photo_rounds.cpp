/*
 * Sorts failures by rethrowing them and repeats rounds for as long as they stop at a passing
 * renewal failure and leave photos over.
 */
#include "batch/photo_rounds.h"

namespace user_export::batch {

bool ends_the_session(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const cloud::SessionFailure&) {
        return !Retries::may_pass(error);
    } catch (...) {
        return false;
    }
}

bool is_passing_renewal_failure(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const cloud::RenewalFailed& e) {
        return e.passing();
    } catch (...) {
        return false;
    }
}

std::exception_ptr in_rounds(cloud::Session& session, Retries& retries, std::vector<std::size_t> indices,
                             const Round& round) {
    while (!indices.empty()) {
        std::exception_ptr renewal_failure;
        indices = round(indices, renewal_failure);
        // Also taken when the round stopped early for another reason; the round has to note that
        // reason itself, as null is returned here.
        if (!renewal_failure) return nullptr;
        try {
            // Once the retries give up, their exception becomes the result and the remaining
            // photos are dropped.
            retries.again(QStringLiteral("Verlängerung der Anmeldung"), renewal_failure, [&] { session.renew_now(); });
        } catch (...) {
            return std::current_exception();
        }
    }
    return nullptr;
}

}  // namespace user_export::batch
