// How fast a service may be asked once it says it is overloaded, and what its Retry-After
// is read as.
#include "cloud/service_pace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cloud/photo_fetch.h"
#include "devserver_process.h"
#include "fixed_token_session.h"

namespace service_pace_test {

using namespace std::chrono_literals;

TEST(RetryAfter, SecondsUpToTheLongestPause) {
    struct Case {
        const char* header;
        std::optional<std::chrono::seconds> seconds;
    };
    for (const Case& c : {
             Case{"0", 0s},
             Case{"7", 7s},
             Case{"30", 30s},
             Case{"100", 30s},
             Case{"99999999999999999999999", 30s},
             Case{"", std::nullopt},
             Case{"-1", std::nullopt},
             Case{"1.5", std::nullopt},
             Case{"7 ", std::nullopt},
             Case{"Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt},
         }) {
        EXPECT_EQ(cloud::retry_after_seconds(c.header), c.seconds) << c.header;
    }
}

TEST(ServicePace, AfterAnOverloadNothingThenOneAtATimeUntilASuccess) {
    cloud::ServicePace pace;
    EXPECT_TRUE(pace.may_start(5));
    const auto asked = cloud::ServicePace::Clock::now();
    pace.asked_to_wait("1", 5s);
    EXPECT_FALSE(pace.may_start(0));
    EXPECT_GE(pace.resume_at(), asked + 1s);

    cloud::ServicePace asked_nothing;
    asked_nothing.asked_to_wait("", 0s);  // no pause asked for: one at a time at once
    EXPECT_TRUE(asked_nothing.may_start(0));
    EXPECT_FALSE(asked_nothing.may_start(1));
    asked_nothing.succeeded();
    EXPECT_TRUE(asked_nothing.may_start(1));
}

// Photos fetched together: one refused with 429 and "Retry-After: 1" holds back every
// transfer not yet started for that second; every photo still arrives.
TEST(ServicePace, PhotosWaitAsTheServiceAsks) {
    testing_support::DevServerProcess server;
    server.add_account("pace@vermessung.example", "pw", "uid-pace");
    const std::string token = server.sign_in("pace@vermessung.example", "pw");
    auto session = testing_support::fixed_token_session(server.settings(), "uid-pace", token);
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("users/uid-pace/P/scan_photos/" + std::to_string(i) + ".jpg");
        server.put_object(names.back(), std::to_string(i));
    }
    server.add_fault(
        {{"path", "0\\.jpg$"}, {"regex", true}, {"times", 1}, {"status", 429}, {"headers", {{"Retry-After", "1"}}}});
    cloud::ServicePace pace;
    cloud::PhotoSteps steps;
    steps.pace = &pace;
    std::vector<std::string> got(names.size());
    steps.take = [&](std::size_t index, cloud::FetchedPhoto& photo) {
        if (!photo.error) got[index] = photo.bytes;
        return true;
    };
    const auto started = std::chrono::steady_clock::now();
    cloud::download_scan_photos(session, names, 10, steps, 2);
    // The first pair went out together; after the 429 nothing started for a second.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 900ms);
    EXPECT_EQ(got[0], "");  // refused: the caller tries it again later
    for (std::size_t i = 1; i < names.size(); ++i) EXPECT_EQ(got[i], std::to_string(i));
    EXPECT_TRUE(pace.may_start(1));  // a success since: as many as allowed again
}

}  // namespace service_pace_test
