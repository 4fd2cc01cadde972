// How soon a cancel request ends what waits for a stalled service: one request
// (perform), and a photo fetch of six transfers at once. The service would take five
// seconds; the time from the request to cancel to the call's return is measured, over
// several runs, median and worst. The window promises half a second. (The devserver
// keeps serving a stalled request after the client has gone: each run waits for that.)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cloud/cancellation.h"
#include "cloud/http_transfer.h"
#include "cloud/photo_fetch.h"
#include "cloud/photo_storage.h"
#include "devserver_process.h"
#include "fixed_token_session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;
constexpr int kStallMs = 5000;

// Runs `call` on a thread, asks to cancel after `after`, and returns the milliseconds
// from that request to the call's return.
double cancel_latency_ms(const std::function<void()>& call, std::chrono::milliseconds after) {
    cloud::clear_cancel();
    Clock::time_point asked;
    Clock::time_point returned;
    std::thread worker([&] {
        try {
            call();
        } catch (const std::exception&) {
        }
        returned = Clock::now();
    });
    std::this_thread::sleep_for(after);
    asked = Clock::now();
    cloud::request_cancel();
    worker.join();
    cloud::clear_cancel();
    std::this_thread::sleep_for(std::chrono::milliseconds(kStallMs + 500) - after);
    return std::chrono::duration<double, std::milli>(returned - asked).count();
}

void report(const char* label, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-40s median %7.1f ms   worst %7.1f ms   (%zu runs)\n", label, ms[ms.size() / 2], ms.back(),
                ms.size());
}

}  // namespace

int main() {
    testing_support::DevServerProcess server;
    server.add_account("bank@vermessung.example", "pw", "uid-bank");
    cloud::Session session = testing_support::fixed_token_session(server.settings(), "uid-bank",
                                                                  server.sign_in("bank@vermessung.example", "pw"));
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        names.push_back("users/uid-bank/P/scan_photos/" + std::to_string(i) + ".jpg");
        server.put_object(names.back(), std::string(1000, 'x'));
    }

    std::vector<double> before_head, in_body, photos;
    for (int run = 0; run < kRuns; ++run) {
        server.clear_faults();
        server.add_fault({{"path", "/v0/b/"}, {"delay_ms", kStallMs}});
        before_head.push_back(cancel_latency_ms([&] { cloud::download_scan_photo(session, names[0], 120); },
                                                std::chrono::milliseconds(300 + 37 * run)));

        server.clear_faults();
        server.add_fault({{"path", "/v0/b/"}, {"stall_after_bytes", 10}, {"stall_ms", kStallMs}});
        in_body.push_back(cancel_latency_ms([&] { cloud::download_scan_photo(session, names[0], 120); },
                                            std::chrono::milliseconds(300 + 37 * run)));

        server.clear_faults();
        server.add_fault({{"path", "/v0/b/"}, {"stall_after_bytes", 10}, {"stall_ms", kStallMs}});
        photos.push_back(cancel_latency_ms(
            [&] {
                cloud::download_scan_photos(session, names, 120,
                                            [](std::size_t, cloud::FetchedPhoto&) { return true; });
            },
            std::chrono::milliseconds(300 + 37 * run)));
    }
    server.clear_faults();
    report("request, no head yet", before_head);
    report("request, stalled in the body", in_body);
    report("six photo transfers, stalled", photos);
    return 0;
}
