// The batch's --list on large accounts against a local backend that answers every request
// after 50 ms, as an office line does, in the service's pages: 2000 projects of 50 points
// and 330 projects of 3000 points (a million points, each document under the store's
// 1 MiB). Each figure is printed beside its floor, measured in the same run: the requests
// the run sent times the latency, plus the time this machine takes to decode the same
// listing bytes.
//
//   list_bench PATH/TO/user_export_batch

#include <QCoreApplication>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../process_stats.h"
#include "cloud/document_splitter.h"
#include "cloud/http_transfer.h"
#include "cloud/listing_reader.h"
#include "devserver_process.h"
#include "listing_maker.h"

namespace {

using testing_support::DevServerProcess;

constexpr int kLatencyMs = 50;
constexpr int kRuns = 3;
constexpr const char* kUid = "uid-liste";
constexpr const char* kPassword = "bench";

struct Shape {
    const char* label;
    int projects;
    int points;
    double goal_s;
};

std::string settings_text(const cloud::CloudSettings& s) {
    return "[cloud]\napi_key = " + s.API_KEY + "\nproject_id = " + s.PROJECT_ID + "\nbucket = " + s.BUCKET +
           "\naccount_domain = " + s.ACCOUNT_DOMAIN + "\nauth_endpoint = " + s.auth_endpoint +
           "\nfirestore_endpoint = " + s.firestore_endpoint + "\nstorage_endpoint = " + s.storage_endpoint +
           "\ntoken_endpoint = " + s.token_endpoint + "\n";
}

// The time this process takes to split and decode the listing's bytes, document by document,
// as the batch does while they arrive; the median of three.
double decode_seconds(const std::string& listing) {
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        cloud::DecodeBudget budget;
        std::size_t points = 0;
        cloud::DocumentSplitter splitter([&](std::string_view text) {
            points += cloud::decode_listing_document(text, budget).second.rows.size();
        });
        splitter.feed(listing);
        splitter.finish();
        runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        if (points == 0) std::fprintf(stderr, "list_bench: nothing decoded\n");
    }
    return bench::median(runs);
}

// The time the server takes to send the whole listing to a reader that only splits it:
// what the line and the server cost without any decoding.
std::pair<double, double> transfer_seconds(const DevServerProcess& server) {
    const std::string token = server.sign_in("liste@vermessung.example", kPassword);
    const std::string address = server.settings().FS_BASE() + "/users/" + kUid + "/projects?pageSize=300";
    const auto begin = std::chrono::steady_clock::now();
    std::string next;
    double first = -1;
    do {
        cloud::DocumentSplitter splitter([&](std::string_view) {
            if (first < 0) first = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        });
        cloud::HttpRequest request;
        request.url = next.empty() ? address : address + "&pageToken=" + next;
        request.headers.push_back("Authorization: Bearer " + token);
        request.max_body_bytes = std::size_t{2} << 30;
        request.on_body = [&](std::string_view piece) { splitter.feed(piece); };
        cloud::perform(std::move(request));
        next = splitter.finish();
    } while (!next.empty());
    return {first, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count()};
}

struct RunFigures {
    double seconds = 0;
    std::size_t requests = 0;
    int status = -1;
    std::size_t lines = 0;
    double peak_mb = 0;
};

// One run of the batch in a process of its own, its output counted and its peak resident
// memory taken from the kernel when it ends.
RunFigures list_once(const std::string& batch, const std::string& settings, const DevServerProcess& server) {
    server.clear_requests();
    char out_name[] = "/tmp/list_bench_XXXXXX";
    const int out = ::mkstemp(out_name);
    ::unlink(out_name);
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, 1);
        ::setenv("USER_EXPORT_SETTINGS", settings.c_str(), 1);
        ::setenv("USER_EXPORT_PASSWORD", kPassword, 1);
        ::execl(batch.c_str(), batch.c_str(), "--user", "liste", "--list", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    RunFigures f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    f.peak_mb = double(usage.ru_maxrss) / 1024.0;
    ::lseek(out, 0, SEEK_SET);
    char buf[65536];
    for (ssize_t n; (n = ::read(out, buf, sizeof buf)) > 0;) f.lines += std::size_t(std::count(buf, buf + n, '\n'));
    ::close(out);
    f.requests = server.requests().size();
    return f;
}

void measure(const std::string& batch, const Shape& shape) {
    DevServerProcess server({"--latency-ms", std::to_string(kLatencyMs)});
    server.add_account("liste@vermessung.example", kPassword, kUid);
    std::string listing = listing_maker::make_listing(shape.projects, shape.points);
    server.write_file(std::string("firestore/") + DevServerProcess::kProjectId + "/users/" + kUid + "/projects.json",
                      listing);
    QTemporaryDir tmp;
    const std::string settings = tmp.filePath(QStringLiteral("user_export.ini")).toStdString();
    std::ofstream(settings) << settings_text(server.settings());

    // Measured before the runs, and the listing let go: a child forked while this process
    // holds it would count its pages as its own until it executes the batch.
    const double decode = decode_seconds(listing);
    const double megabytes = double(listing.size()) / 1e6;
    std::string().swap(listing);

    std::vector<double> walls;
    RunFigures last;
    double peak_mb = 0;
    for (int i = 0; i < kRuns; ++i) {
        last = list_once(batch, settings, server);
        walls.push_back(last.seconds);
        peak_mb = std::max(peak_mb, last.peak_mb);
    }
    const double wall = bench::median(walls);
    const double floor = double(last.requests) * kLatencyMs / 1000.0 + decode;
    const auto [first_document, whole] = transfer_seconds(server);
    std::printf(
        "  (the server alone sends the listing to a reader that only splits it in %.2f s, the first "
        "document after %.2f s)\n",
        whole, first_document);
    std::printf(
        "%-26s %6.1f MB %4zu req %7.2f s  floor %5.2f s (%4.2f s decoding)  +%5.2f s (x%.2f)  goal %.1f s %s"
        "  peak %6.0f MB  lines %zu exit %d\n",
        shape.label, megabytes, last.requests, wall, floor, decode, wall - floor, wall / floor, shape.goal_s,
        wall <= shape.goal_s ? "met" : "MISSED", peak_mb, last.lines, last.status);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: list_bench PATH/TO/user_export_batch\n");
        return 2;
    }
    const std::string batch = argv[1];
    std::printf("user_export_batch --list, every request answered after %d ms, the service's pages; median of %d\n",
                kLatencyMs, kRuns);
    for (const Shape& shape :
         {Shape{"2000 projects x 50", 2000, 50, 1.5}, Shape{"330 projects x 3000", 330, 3000, 6.0}}) {
        measure(batch, shape);
    }
    return 0;
}
