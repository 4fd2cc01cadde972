// Several photo downloads at once: results come out in listing order, each with its own
// failure, and stopping early cancels the rest.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "cloud/cloud_error.h"
#include "cloud/photo_fetch.h"
#include "devserver_process.h"
#include "fixed_token_session.h"

namespace photo_fetch_test {

using testing_support::DevServerProcess;

constexpr const char* kUid = "uid-fetch";
const std::string kFolder = std::string("users/") + kUid + "/Halle_3/scan_photos/";

class PhotoFetch : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<DevServerProcess>();
        server->add_account("fetch@vermessung.example", "pw", kUid);
        token = server->sign_in("fetch@vermessung.example", "pw");
        // The text of a photo holds its number, so a test can tell whether the bytes belong to the
        // index they came with.
        for (int i = 0; i < 10; ++i)
            server->put_object(kFolder + std::to_string(i) + ".jpg", "photo " + std::to_string(i));
    }
    static void TearDownTestSuite() { server.reset(); }
    // Also called by hand between the rounds of NothingIsCommittedAfterTheFirstFailure.
    void SetUp() override {
        server->clear_requests();
        server->clear_faults();
    }

    // Only 0 to 9 exist on the server, so `n` may be at most 10.
    static std::vector<std::string> names(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(kFolder + std::to_string(i) + ".jpg");
        return out;
    }

    static std::unique_ptr<DevServerProcess> server;
    static std::string token;
    cloud::Session session = testing_support::fixed_token_session(server->settings(), kUid, token);
};
std::unique_ptr<DevServerProcess> PhotoFetch::server;
std::string PhotoFetch::token;

TEST_F(PhotoFetch, ResultsInListingOrderWhateverOrderTheyArrive) {
    // The first photos answer last.
    server->add_fault({{"path", "/v0/b/" + std::string(DevServerProcess::kBucket) + "/o/users%2F" + kUid +
                                    "%2FHalle_3%2Fscan_photos%2F0.jpg"},
                       {"delay_ms", 400}});
    // Photo 1 answers after 200 ms and photo 0 after 400 ms, so photo 0 arrives after photo 1 but
    // has to be handed out before it.
    server->add_fault({{"path", "1.jpg$"}, {"regex", true}, {"delay_ms", 200}});
    std::vector<std::size_t> order;
    std::vector<std::string> bodies;
    cloud::download_scan_photos(session, names(10), 10, [&](std::size_t i, cloud::FetchedPhoto& p) {
        EXPECT_FALSE(p.error) << i;
        order.push_back(i);
        bodies.push_back(p.bytes);
        return true;
    });
    // Ends the test here if the count is wrong, since the loop below reads ten entries of both
    // lists.
    ASSERT_EQ(order.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(order[i], i);
        EXPECT_EQ(bodies[i], "photo " + std::to_string(i));
    }
    // Each photo was asked for once, with the storage authorisation.
    EXPECT_EQ(server->requests().size(), 10u);
}

// Photo 3 is refused with a status and photo 5 is cut off after two bytes, two failures of
// different types. The photos between and after them must still arrive whole.
TEST_F(PhotoFetch, EachFailureStaysWithItsPhoto) {
    server->add_fault({{"path", "3.jpg$"}, {"regex", true}, {"status", 403}, {"body", "{}"}});
    server->add_fault({{"path", "5.jpg$"}, {"regex", true}, {"drop_after_bytes", 2}});
    std::vector<std::string> outcome;
    cloud::download_scan_photos(session, names(7), 10, [&](std::size_t, cloud::FetchedPhoto& p) {
        if (!p.error) {
            outcome.push_back(p.bytes);
            return true;
        }
        // The error is held as an exception pointer, so its type shows only when it is thrown
        // again. A cut transfer has to come as a ServiceError that is not an HttpError.
        try {
            std::rethrow_exception(p.error);
        } catch (const cloud::HttpError& e) {
            outcome.push_back("http " + std::to_string(e.status()));
        } catch (const cloud::ServiceError&) {
            outcome.push_back("service");
        }
        return true;
    });
    EXPECT_EQ(outcome,
              (std::vector<std::string>{"photo 0", "photo 1", "photo 2", "http 403", "photo 4", "service", "photo 6"}));
}

TEST_F(PhotoFetch, StoppingHandsOutNothingMore) {
    std::vector<std::size_t> seen;
    cloud::download_scan_photos(session, names(10), 10, [&](std::size_t i, cloud::FetchedPhoto&) {
        seen.push_back(i);
        // True for photo 0 and false for photo 1, so photo 1 is the last one handed out.
        return i < 1;
    });
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1}));
    // Transfers run no further than twice the six at a time ahead of the photo due.
    EXPECT_LE(server->requests().size(), 2u + 12u);
}

TEST_F(PhotoFetch, WhatTheCallerThrowsPassesThrough) {
    int calls = 0;
    EXPECT_THROW(cloud::download_scan_photos(session, names(10), 10,
                                             [&](std::size_t, cloud::FetchedPhoto&) -> bool {
                                                 ++calls;
                                                 throw std::runtime_error("Platte voll");
                                             }),
                 std::runtime_error);
    // The exception out of the first call ends the handing out: no second photo is offered before
    // it reaches the caller.
    EXPECT_EQ(calls, 1);
}

// Each step leaves its mark on the photo's bytes, so the text that reaches `take` shows that
// preparing came before committing. The thread ids show where the steps ran.
TEST_F(PhotoFetch, StepsRunWhereAndWhenTheyShould) {
    // Late first photos: the others are prepared before them, but committed after them.
    server->add_fault({{"path", "0.jpg$"}, {"regex", true}, {"delay_ms", 300}});
    server->add_fault({{"path", "1.jpg$"}, {"regex", true}, {"delay_ms", 150}});
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable other_prepared;
    std::set<std::thread::id> preparing_threads;
    std::vector<std::size_t> prepared;
    std::vector<std::size_t> committed;
    bool commit_on_caller = false;
    cloud::PhotoSteps steps;
    steps.prepare = [&](std::size_t i, cloud::FetchedPhoto& p) {
        // Preparations run at the same time on several threads and share these lists. It has to be
        // a unique_lock, because the wait below gives the mutex up while it sleeps; otherwise no
        // other preparation could get in to end the wait.
        std::unique_lock lock(mutex);
        preparing_threads.insert(std::this_thread::get_id());
        // The first photo's preparation ends only after another one's, however late or
        // early it arrives: preparing in listing order would leave this wait only at its
        // time-out, with the first photo first.
        if (i == 0) other_prepared.wait_for(lock, std::chrono::seconds(10), [&] { return !prepared.empty(); });
        // Entered after the wait, so the list shows the order in which preparations ended, not the
        // order in which they began.
        prepared.push_back(i);
        if (i != 0) other_prepared.notify_all();
        p.bytes += " prepared";
    };
    steps.commit = [&](std::size_t i, cloud::FetchedPhoto& p) {
        std::lock_guard lock(mutex);
        // Gathered over all commits and checked after the call: one commit on the caller's thread
        // is enough to set it.
        commit_on_caller |= std::this_thread::get_id() == caller;
        committed.push_back(i);
        p.bytes += " committed";
    };
    std::set<std::thread::id> leaving_threads;
    // Run by the threads that prepared, before they end. The ids are compared with
    // `preparing_threads` after the call.
    steps.leave_thread = [&] {
        std::lock_guard lock(mutex);
        leaving_threads.insert(std::this_thread::get_id());
    };
    std::vector<std::string> taken;
    // Runs on the caller's thread, as the check inside confirms, so `taken` needs no lock. Its
    // size is the index due next, which makes a skipped or repeated photo show at once.
    steps.take = [&](std::size_t i, cloud::FetchedPhoto& p) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(i, taken.size());
        taken.push_back(p.bytes);
        return true;
    };
    cloud::download_scan_photos(session, names(8), 10, steps);

    ASSERT_EQ(taken.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(taken[i], "photo " + std::to_string(i) + " prepared committed");
    // Although photos 0 and 1 arrive late and others are prepared before them, commits follow the
    // listing.
    EXPECT_EQ(committed, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(commit_on_caller);
    EXPECT_EQ(preparing_threads.count(caller), 0u);
    EXPECT_NE(prepared.front(), 0u);  // the late one was not waited for
    // Every thread that prepared has said goodbye before the call returned.
    for (const std::thread::id id : preparing_threads) EXPECT_EQ(leaving_threads.count(id), 1u);
}

// Wherever a photo fails (fetching, preparing, committing), nothing after it is committed,
// whether or not the caller goes on taking photos.
TEST_F(PhotoFetch, NothingIsCommittedAfterTheFirstFailure) {
    enum class Where { fetch, prepare, commit };
    for (const Where where : {Where::fetch, Where::prepare, Where::commit}) {
        // The rounds share one server, so the faults of the round before must go first; otherwise
        // the 404 of the first round would also hit the two after it.
        SetUp();
        if (where == Where::fetch) {
            server->add_fault({{"path", "3.jpg$"}, {"regex", true}, {"status", 404}, {"body", "{}"}});
        }
        // The photos after the failing one arrive first.
        server->add_fault({{"path", "[0-3].jpg$"}, {"regex", true}, {"delay_ms", 150}});
        std::mutex mutex;
        std::vector<std::size_t> committed;
        cloud::PhotoSteps steps;
        // Throws for photo 3 in the second round only; in the others it does nothing, so the
        // failure comes from the one place under test.
        steps.prepare = [&](std::size_t i, cloud::FetchedPhoto&) {
            if (where == Where::prepare && i == 3) throw std::runtime_error("Platte voll");
        };
        steps.commit = [&](std::size_t i, cloud::FetchedPhoto&) {
            // Thrown before the index is noted, so a commit that failed does not count as
            // committed.
            if (where == Where::commit && i == 3) throw std::runtime_error("Umbenennen misslungen");
            std::lock_guard lock(mutex);
            committed.push_back(i);
        };
        std::vector<bool> failed;
        // Always goes on, so all eight photos are handed out. Photos 4 to 7 come without an error
        // of their own although they are not committed; only photo 3 is marked as failed.
        steps.take = [&](std::size_t, cloud::FetchedPhoto& p) {
            failed.push_back(p.error != nullptr);
            return true;
        };
        cloud::download_scan_photos(session, names(8), 10, steps);
        EXPECT_EQ(committed, (std::vector<std::size_t>{0, 1, 2})) << int(where);
        EXPECT_EQ(failed, (std::vector<bool>{false, false, false, true, false, false, false, false})) << int(where);
    }
}

// A photo that cannot be fetched stops new transfers at once, not only when the photos
// before it are through: the first photo takes seconds, the second is refused at once,
// and the third is never asked for.
TEST_F(PhotoFetch, AFailedFetchStartsNoFurtherTransfer) {
    server->add_fault({{"path", "0.jpg$"}, {"regex", true}, {"delay_ms", 3000}});
    server->add_fault({{"path", "1.jpg$"}, {"regex", true}, {"status", 404}, {"body", "{}"}});
    cloud::PhotoSteps steps;
    // Without this flag the photos after a failure are still fetched, as the test before this one
    // shows.
    steps.stop_at_failure = true;
    std::vector<std::string> outcomes;
    steps.take = [&](std::size_t, cloud::FetchedPhoto& p) {
        if (!p.error) {
            outcomes.push_back(p.bytes);
            return true;
        }
        try {
            std::rethrow_exception(p.error);
        } catch (const cloud::HttpError& e) {
            outcomes.push_back("HTTP " + std::to_string(e.status()));
        } catch (const std::exception& e) {
            // Photos that were not asked for arrive here with an error too, and its text is
            // compared below.
            outcomes.push_back(e.what());
        }
        return true;
    };
    // With two transfers at a time, photos 0 and 1 start together. The 404 frees a place while
    // photo 0 still has almost 3 seconds to go; photo 2 must not take that place. Photo 0 is still
    // delivered whole.
    cloud::download_scan_photos(session, names(4), 10, steps, 2);
    const std::string not_fetched = "Nach einem Fehler nicht mehr geladen.";
    EXPECT_EQ(outcomes, (std::vector<std::string>{"photo 0", "HTTP 404", not_fetched, not_fetched}));
    int photo_requests = 0;
    // Each comparison adds 0 or 1. Only paths that begin with the storage prefix count, so any
    // other request to the server does not disturb the number.
    for (const auto& r : server->requests()) photo_requests += r["path"].get<std::string>().rfind("/v0/b/", 0) == 0;
    EXPECT_EQ(photo_requests, 2);
}

TEST_F(PhotoFetch, StoppingWaitsForTheStepsUnderWay) {
    // Atomic because several preparations may count at the same moment.
    std::atomic<int> running{0};
    std::atomic<int> finished{0};
    cloud::PhotoSteps steps;
    steps.prepare = [&](std::size_t, cloud::FetchedPhoto&) {
        ++running;
        // Keeps preparations under way while `take` throws. The counters are raised before and
        // after this pause, so a call that returned too early would leave `running` ahead of
        // `finished`.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ++finished;
    };
    // The return type has to be written out: a body that only throws would be taken as returning
    // void, but the step must give a bool.
    steps.take = [&](std::size_t, cloud::FetchedPhoto&) -> bool { throw std::runtime_error("abgebrochen"); };
    EXPECT_THROW(cloud::download_scan_photos(session, names(10), 10, steps), std::runtime_error);
    // Every preparation that began has ended before the call returned.
    EXPECT_EQ(running.load(), finished.load());
}

// An empty list is no error: the call returns without a request to the server and without calling
// the caller back.
TEST_F(PhotoFetch, NothingToFetchCallsNothing) {
    bool called = false;
    cloud::download_scan_photos(session, {}, 10, [&](std::size_t, cloud::FetchedPhoto&) {
        called = true;
        return true;
    });
    EXPECT_FALSE(called);
    EXPECT_EQ(server->requests().size(), 0u);
}

}  // namespace photo_fetch_test
