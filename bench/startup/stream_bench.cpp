// The window at a real round trip: the devserver answers every request after 50 ms and
// pages the listing as the service does (the program asks for pages of 300). Measured
// from the sign-in click, each account in a process of its own: the first preview, the
// whole list and the peak resident memory. Each time stands beside its floor, measured in
// the same run: the requests on its path times the latency, plus the time the program's
// decoder takes for the same bytes.

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../process_stats.h"
#include "cloud/listing_reader.h"
#include "cloud/project_documents.h"
#include "fixed_token_session.h"
#include "devserver_process.h"
#include "listing_maker.h"
#include "scripted_dialogs.h"
#include "window/app.h"
#include "window/memory_tuning.h"
#include "window_controls.h"
#include "window_models.h"

namespace {

using testing_support::DevServerProcess;
using testing_support::named;

constexpr int kLatencyMs = 50;
constexpr int kRuns = 3;
constexpr const char* kPassword = "pw";

struct Account {
    const char* label;
    const char* uid;
    int projects;
    int points;
    double first_goal_ms;
    double whole_goal_ms;
    double rss_goal_mb;  // 0: none
};
constexpr Account kAccounts[] = {{"2000 x 50 points", "uid-many", 2000, 50, 500, 1500, 0},
                                 {"330 x 3000 points (1 M)", "uid-million", 330, 3000, 1000, 6000, 500}};

std::string user_of(const Account& a) { return a.uid; }
std::string email_of(const Account& a) { return user_of(a) + "@vermessung.example"; }

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void run_until(const std::function<bool()>& done) {
    while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// In a process of its own: kRuns sign-ins, each timed to the first preview and to the
// whole list. Prints "first… whole… peak_kb".
int window_run(const Account& account, int port) {
    user_export::keep_photo_buffers_for_reuse();
    testing_support::ScriptedDialogs dialogs;
    user_export::LoadedSettings loaded;
    loaded.settings = DevServerProcess::settings_for_port(port);
    user_export::App app(user_export::Startup{{}, loaded, true, &dialogs});
    app.show();
    QApplication::processEvents();
    std::vector<double> first, whole;
    for (int i = 0; i < kRuns; ++i) {
        named<QLineEdit>(app, "user")->setText(QString::fromStdString(user_of(account)));
        named<QLineEdit>(app, "password")->setText(QString::fromLatin1(kPassword));
        const auto start = std::chrono::steady_clock::now();
        named<QPushButton>(app, "sign_in")->click();
        const auto& stream = testing_support::project_stream(app);
        const auto& preview = testing_support::export_preview(app);
        run_until([&] { return preview.built() || !stream.loading(); });
        QApplication::processEvents();  // drawn
        first.push_back(ms_since(start));
        run_until([&] { return !stream.loading(); });
        QApplication::processEvents();
        whole.push_back(ms_since(start));
        if (named<QListWidget>(app, "projects")->count() != account.projects) {
            std::fprintf(stderr, "stream_bench: %d projects listed\n", named<QListWidget>(app, "projects")->count());
            return 1;
        }
        named<QPushButton>(app, "sign_out")->click();
        QApplication::processEvents();
    }
    for (double v : first) std::printf("%.1f ", v);
    for (double v : whole) std::printf("%.1f ", v);
    std::printf("%ld\n", bench::status_kb("VmHWM:"));
    return 0;
}

// The program's decoder on the account's documents, as one reply: milliseconds, median.
double decoding_ms(const std::string& listing) {
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) {
        shared::ProjectMap projects;
        const auto start = std::chrono::steady_clock::now();
        cloud::decode_listing_page(listing, projects);
        runs.push_back(ms_since(start));
    }
    return bench::median(runs);
}

struct Alone {
    double first_ms = 0;  // to the first project decoded
    double whole_ms = 0;  // to the last
};

// The program's listing alone, without the window: from the first request to the first
// and to the last project decoded, medians of kRuns.
Alone listing_alone(const DevServerProcess& server, const Account& account) {
    const std::string token = server.sign_in(email_of(account), kPassword);
    std::vector<double> first, whole;
    for (int i = 0; i < kRuns; ++i) {
        cloud::Session session = testing_support::fixed_token_session(server.settings(), account.uid, token);
        int projects = 0;
        const auto start = std::chrono::steady_clock::now();
        cloud::stream_projects(session, [&](std::string, shared::ProjectRecord) {
            if (projects++ == 0) first.push_back(ms_since(start));
        });
        whole.push_back(ms_since(start));
        if (projects != account.projects) std::exit(1);
    }
    return {bench::median(first), bench::median(whole)};
}

struct Requests {
    int pages = 0;   // of the project listing
    int others = 0;  // before them: the sign-in
};

Requests count_requests(const DevServerProcess& server) {
    Requests counted;
    for (const auto& request : server.requests()) {
        const std::string path = request.value("path", "");
        if (path.starts_with("/v0/b/")) continue;  // the strip's, beside the listing
        (path.find("/documents/") != std::string::npos ? counted.pages : counted.others)++;
    }
    return counted;
}

void print_row(const char* figure, double measured, double floor, double goal, const char* unit) {
    std::printf("   %-28s %9.0f %s   floor %7.0f %s   %+7.0f %s above (x%.2f)   goal <= %.0f %s: %s\n", figure,
                measured, unit, floor, unit, measured - floor, unit, floor > 0 ? measured / floor : 0.0, goal, unit,
                measured <= goal ? "met" : "MISSED");
}

void account_figures(const char* self, DevServerProcess& server, const Account& account, double decode_ms) {
    server.clear_requests();
    QProcess child;
    child.start(QString::fromLocal8Bit(self),
                {"--window", QString::number(&account - kAccounts), QString::number(server.port())});
    child.waitForFinished(-1);
    const QStringList f = QString::fromLatin1(child.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    if (child.exitCode() != 0 || f.size() != 2 * kRuns + 1) {
        std::printf("   %s failed: %s\n", account.label, child.readAllStandardError().constData());
        return;
    }
    std::vector<double> first, whole;
    for (int i = 0; i < kRuns; ++i) first.push_back(f[i].toDouble());
    for (int i = 0; i < kRuns; ++i) whole.push_back(f[kRuns + i].toDouble());
    Requests requests = count_requests(server);
    requests.pages /= kRuns;
    requests.others /= kRuns;
    std::printf("   %s: %d listing page(s) and %d other request(s) per sign-in, decoding %.0f ms\n", account.label,
                requests.pages, requests.others, decode_ms);
    // The first preview needs the sign-in and the first page, and its first document decoded.
    const double first_floor = (requests.others + 1) * kLatencyMs + decode_ms / account.projects;
    const double whole_floor = (requests.others + requests.pages) * kLatencyMs + decode_ms;
    print_row("sign-in to the first preview", bench::median(first), first_floor, account.first_goal_ms, "ms");
    print_row("sign-in to the whole list", bench::median(whole), whole_floor, account.whole_goal_ms, "ms");
    // The same listing without the window and its sign-in: what the window adds, and
    // what the devserver takes to make its pages, show apart.
    const Alone alone = listing_alone(server, account);
    std::printf("   %-28s %9.0f ms   floor %7.0f ms (one request, one document decoded)\n",
                "listing alone: first project", alone.first_ms, kLatencyMs + decode_ms / account.projects);
    std::printf("   %-28s %9.0f ms   floor %7.0f ms (the pages' requests and the decoding)\n",
                "listing alone: last project", alone.whole_ms, requests.pages * kLatencyMs + decode_ms);
    if (account.rss_goal_mb > 0) {
        std::printf("   %-28s %9.0f MB   goal <= %.0f MB: %s\n", "peak resident memory", f[2 * kRuns].toDouble() / 1024,
                    account.rss_goal_mb, f[2 * kRuns].toDouble() / 1024 <= account.rss_goal_mb ? "met" : "MISSED");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--window") {
        QApplication application(argc, argv);
        return window_run(kAccounts[std::atoi(argv[2])], std::atoi(argv[3]));
    }
    QCoreApplication application(argc, argv);
    DevServerProcess server({"--latency-ms", std::to_string(kLatencyMs)});
    std::vector<double> decode_ms;
    for (const Account& account : kAccounts) {
        const std::string listing = listing_maker::make_listing(account.projects, account.points);
        server.add_account(email_of(account), kPassword, account.uid);
        server.write_file(std::string("firestore/") + DevServerProcess::kProjectId + "/users/" + account.uid +
                              "/projects.json",
                          listing);
        decode_ms.push_back(decoding_ms(listing));
    }
    std::printf("The window at %d ms a request, median of %d sign-ins, each account in a process of its own\n",
                kLatencyMs, kRuns);
    for (const Account& account : kAccounts) {
        account_figures(argv[0], server, account, decode_ms[std::size_t(&account - kAccounts)]);
    }
    return 0;
}
