/*
 * Asks for the metadata of a list of photos in two passes, keeping values and errors by index. The
 * first runs through in_rounds(), where round() downloads the batch and sets aside failures that
 * may pass. The second takes those one at a time through Retries. Both share one failure streak,
 * so failures at the end of the first pass count towards the limit in the second. A session
 * failure or an ended streak keeps the second pass from asking for more.
 */
#include "batch/photo_metadata.h"

#include "batch/photo_rounds.h"
#include "cloud/firebase_request.h"
#include "cloud/photo_fetch.h"

namespace user_export::batch {
namespace {

struct Fetch {
    cloud::Session& session;
    const std::vector<std::string>& names;
    cloud::ServicePace& pace;
    FailureStreak& streak;
    ListedMetadata& result;
    std::vector<std::size_t> aside;  // failed in a way that may pass: another try later
};

// One round over `indices`; the ones it did not take come back.
std::vector<std::size_t> round(Fetch& f, const std::vector<std::size_t>& indices, std::exception_ptr& renewal_failure) {
    std::vector<std::string> names;
    for (const std::size_t i : indices) names.push_back(f.names[i]);
    // Length of the finished front part of `indices`; this relies on `take` being called in order
    // of position.
    std::size_t taken = 0;
    cloud::PhotoSteps steps;
    steps.part = cloud::ObjectPart::metadata;
    steps.pace = &f.pace;
    steps.prepare = [&](std::size_t at, cloud::FetchedPhoto& reply) {
        f.result.metadata[indices[at]] = cloud::read_object_metadata(reply.bytes);
    };
    steps.take = [&](std::size_t at, cloud::FetchedPhoto& reply) {
        const std::size_t index = indices[at];
        if (!reply.error) {
            f.streak.succeeded();
            ++taken;
            return true;
        }
        // Clears what `prepare` may have stored, so that a failed photo carries no metadata.
        f.result.metadata[index].reset();
        f.result.errors[index] = reply.error;
        if (is_passing_renewal_failure(reply.error)) {
            renewal_failure = reply.error;
            return false;
        }
        if (ends_the_session(reply.error)) {
            f.result.session_failure = reply.error;
            return false;
        }
        // Failures count as taken too, since the rounds are done with them. The renewal exit above
        // leaves the count alone, so that photo heads the next round.
        ++taken;
        if (Retries::may_pass(reply.error)) f.aside.push_back(index);
        f.result.streak_ended = f.streak.failed();
        return !f.result.streak_ended;
    };
    cloud::download_scan_photos(f.session, names, cloud::kRequestTimeoutSeconds, steps);
    if (!renewal_failure) return {};
    // With indices 4, 7, 9 and one taken, the next round gets 7 and 9.
    return std::vector<std::size_t>(indices.begin() + std::ptrdiff_t(taken), indices.end());
}

}  // namespace

ListedMetadata fetch_listed_metadata(cloud::Session& session, const std::vector<std::string>& names,
                                     cloud::ServicePace& pace, Retries& retries, FailureStreak& streak,
                                     const std::function<QString(std::size_t index)>& what) {
    ListedMetadata result;
    result.metadata.resize(names.size());
    result.errors.resize(names.size());
    Fetch fetch{session, names, pace, streak, result, {}};
    std::vector<std::size_t> all(names.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    if (std::exception_ptr failure = in_rounds(session, retries, all, [&](const auto& indices, auto& renewal) {
            return round(fetch, indices, renewal);
        })) {
        result.session_failure = failure;
    }
    for (const std::size_t index : fetch.aside) {
        if (result.streak_ended || result.session_failure) {
            result.errors[index] = nullptr;  // not tried again: counted with what ended it
            continue;
        }
        try {
            result.metadata[index] = retries.again(what(index), result.errors[index], [&] {
                return cloud::fetch_object_metadata(session, names[index], cloud::kRequestTimeoutSeconds);
            });
            result.errors[index] = nullptr;
            streak.succeeded();
        } catch (...) {
            result.errors[index] = std::current_exception();
            if (ends_the_session(result.errors[index])) result.session_failure = result.errors[index];
            // Counts one photo, however many tries again() made: after three failures in a row
            // carried over from the rounds, two more here end the streak.
            result.streak_ended = streak.failed();
        }
    }
    return result;
}

}  // namespace user_export::batch
