// From sign-in to the first preview on large accounts, in two shapes of 100 000 points:
// ten projects of 10 000 points (as real accounts grow: a document holds at most 1 MiB)
// and one project of 100 000 points in one document (the decoder's stress case).
//
// 1. Decoding the one-document reply into a ProjectMap, beside nlohmann's parse alone
//    of the same bytes: processor time and heap peak above the reply's own bytes.
// 2. tools/render on that reply as a whole process: processor time and peak memory.
// 3. The offscreen window against a devserver, each shape in a process of its own:
//    sign-in click to the filled list with the first preview drawn, a change of unit,
//    and the resident memory while the account is held.
// 4. The devserver: time per listing reply and its resident memory after eight of them.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../process_stats.h"
#include "cloud/http_transfer.h"
#include "cloud/listing_reader.h"
#include "cloud/project_documents.h"
#include "devserver_process.h"
#include "heap_counter.h"
#include "listing_maker.h"
#include "scripted_dialogs.h"
#include "shared/text_report.h"
#include "window/app.h"
#include "window/memory_tuning.h"
#include "window/preview_view.h"
#include "window_controls.h"
#include "window_models.h"

using bench::cpu_ms;
using bench::median;
using bench::status_kb;

namespace {

using testing_support::DevServerProcess;
using testing_support::export_preview;
using testing_support::named;
using testing_support::signed_in_state;

// Also fixes the length of the line that window_run prints and window_figures takes apart: 3
// sign-ins, 9 unit changes and 2 memory figures.
constexpr int kRuns = 3;
constexpr const char* kPassword = "pw";

// One account of the devserver. The uid serves three times: as the account's ID, as the part of
// the email before the '@', and in the path of its listing.
struct Shape {
    const char* label;
    const char* uid;
    int projects;
    int points;
};
// The order matters: window_figures passes the index to its child process, and devserver_figures
// takes entry 1 as the one-document account.
constexpr Shape kShapes[] = {{"10 x 10 000 points", "uid-ten", 10, 10'000},
                             {"1 x 100 000 points", "uid-one", 1, 100'000}};

std::string email_of(const Shape& s) { return std::string(s.uid) + "@vermessung.example"; }

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The program's decoding of one listing reply.
shared::ProjectMap decode_reply(const std::string& reply) {
    shared::ProjectMap projects;
    cloud::decode_listing_page(reply, projects);
    return projects;
}

// The result of measure_in_process: the median processor time and the highest heap peak of its
// runs.
struct CpuAndHeap {
    double cpu_ms = 0;
    double heap_above_mb = 0;  // peak heap above what was in use before, reply excluded
};

// Runs the work kRuns times. The heap level is read and the peak reset before each run, so what
// the caller already holds, such as the reply, drops out of the difference. Processor time covers
// all threads of the process, not just the calling one.
CpuAndHeap measure_in_process(const std::function<void()>& work) {
    std::vector<double> cpu;
    std::size_t peak = 0;
    for (int i = 0; i < kRuns; ++i) {
        const std::size_t before = heap_counter::current_bytes();
        heap_counter::reset_peak();
        const double start = cpu_ms();
        work();
        cpu.push_back(cpu_ms() - start);
        // The work's own locals are gone by now, so the peak is what counts, not the present
        // level. The largest of the runs is kept, while the time is a median.
        peak = std::max(peak, heap_counter::peak_bytes() - before);
    }
    return {median(cpu), peak / 1e6};
}

void decoding(const std::string& reply) {
    std::printf("1. Decoding one reply of %.1f MB (1 project, 100 000 points), median of %d runs\n", reply.size() / 1e6,
                kRuns);
    const CpuAndHeap parse = measure_in_process([&] {
        const auto tree = nlohmann::ordered_json::parse(reply);
        // Aborting keeps a figure for a failed parse from being printed beside the decoder's.
        if (!tree.is_object()) std::abort();
    });
    std::size_t kept = 0;
    const CpuAndHeap decode = measure_in_process([&] {
        // Read inside the work, so that the second reading, taken while the map is still alive,
        // gives what the map keeps without the decoder's released scratch memory. Each run
        // overwrites kept, and the last one is printed.
        const std::size_t before = heap_counter::current_bytes();
        const shared::ProjectMap projects = decode_reply(reply);
        kept = heap_counter::current_bytes() - before;
        if (projects.size() != 1 || projects.begin()->second.rows.size() != 100'000) std::abort();
    });
    std::printf("   %-44s %9s %14s\n", "", "CPU ms", "heap peak MB");
    std::printf("   %-44s %9.0f %14.1f\n", "nlohmann::ordered_json::parse alone", parse.cpu_ms, parse.heap_above_mb);
    std::printf("   %-44s %9.0f %14.1f\n", "decoding into a ProjectMap", decode.cpu_ms, decode.heap_above_mb);
    // heap_above_mb is turned back into bytes for the ratio: a peak of 20 MB on a reply of 40 MB
    // prints 0.50.
    std::printf("   CPU share of the parse: %.3f (target at most 0.125); heap peak / reply: %.2f (target at most 1)\n",
                decode.cpu_ms / parse.cpu_ms, decode.heap_above_mb * 1e6 / double(reply.size()));
    std::printf("   the ProjectMap itself holds %.1f MB, %.0f bytes per point\n\n", kept / 1e6, kept / 100'000.0);
}

// Runs render once from this small process, so that the child's peak resident size is
// its own and not the benchmark's (a forked child starts with its parent's pages):
// prints "cpu_ms peak_kb".
int render_run(const std::string& render, const std::string& listing_file) {
    // The child becomes render through execl, and the parent only waits and reports, so two
    // processes stand between the benchmark and the figures.
    const pid_t pid = fork();
    if (pid == 0) {
        // The report that render writes goes to /dev/null; otherwise it would mix with the one
        // line of figures that render_process reads from the shared standard output.
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(render.c_str(), render.c_str(), "--listing", listing_file.c_str(), "--format", "txt", "--unit", "m",
              static_cast<char*>(nullptr));
        // Reached only when execl failed. _exit leaves without flushing stdio buffers copied from
        // the parent, and 127 makes the check below fail.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the usage of exactly this child; on Linux ru_maxrss is in kB, as the caller
    // expects.
    wait4(pid, &status, 0, &usage);
    // Nothing is printed on failure, so the caller sees both a nonzero exit code and missing
    // fields.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    std::printf("%.1f %ld\n", ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss);
    return 0;
}

// Starts this same program again with --render for each run, which main hands to render_run. The
// first failed run ends the section without a median.
void render_process(const char* self, const std::string& render, const std::string& listing_file) {
    std::printf("2. tools/render on that reply as a whole process (text report, unit m), median of %d runs\n", kRuns);
    std::vector<double> cpu;
    double peak_kb = 0;
    for (int i = 0; i < kRuns; ++i) {
        QProcess child;
        child.start(QString::fromLocal8Bit(self),
                    {"--render", QString::fromStdString(render), QString::fromStdString(listing_file)});
        // -1 waits without a time limit, as a run may take longer than QProcess's default of 30
        // seconds.
        child.waitForFinished(-1);
        const QStringList f = QString::fromLocal8Bit(child.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
        if (child.exitCode() != 0 || f.size() != 2) {
            std::printf("   render failed\n");
            return;
        }
        cpu.push_back(f[0].toDouble());
        peak_kb = std::max(peak_kb, f[1].toDouble());
    }
    // The peak is the largest of the runs. Here 1 MB is 1024 kB, unlike the reply and heap sizes,
    // which are divided by 1e6.
    std::printf("   processor time %.0f ms, peak resident memory %.0f MB\n\n", median(cpu), peak_kb / 1024.0);
}

// Where a sign-in's time goes, step by step, for the first project: the listing fetched
// and decoded, the text built, turned into the view's text, shown and drawn.
void phases(user_export::App& app) {
    auto start = std::chrono::steady_clock::now();
    // Returns the time since the previous call and starts the next step, so the calls must stand
    // directly after the step they measure.
    const auto lap = [&] {
        const double ms = ms_since(start);
        start = std::chrono::steady_clock::now();
        return ms;
    };
    // Fetches the listing a second time, apart from the window's own copy. The session is
    // dereferenced, so this has to run before the sign-out.
    const shared::ProjectMap projects = cloud::load_projects(*signed_in_state(app).session());
    const double load = lap();
    shared::ProjectMap one;
    // Needs at least one project, which window_run has checked by the count of the list.
    one.insert_or_assign(projects.begin()->first, projects.begin()->second);
    // The result is dropped on purpose: it keeps copying the project out of the time for building
    // the text.
    lap();
    const std::string text = shared::build_txt_content("bench", one, "m", nullptr);
    const double build = lap();
    const QString shown = QString::fromStdString(text);
    const double convert = lap();
    named<user_export::PreviewView>(app, "preview")->setPlainText(shown);
    const double set = lap();
    // repaint() draws before it returns, so the next lap contains the drawing; update() would only
    // have queued it.
    named<user_export::PreviewView>(app, "preview")->viewport()->repaint();
    const double draw = lap();
    // Goes to standard error because standard output carries the line of numbers; window_figures
    // picks it out by its first word.
    std::fprintf(
        stderr,
        "phases: fetch and decode %.0f ms, text %.0f ms, to QString %.0f ms, into the view %.0f ms, drawn %.0f ms\n",
        load, build, convert, set, draw);
}

// In a process of its own: prints "signin_ms... unit_ms... rss_kb hwm_kb".
int window_run(const Shape& shape, int port) {
    user_export::keep_photo_buffers_for_reuse();
    testing_support::ScriptedDialogs dialogs;
    user_export::LoadedSettings loaded;
    loaded.settings = DevServerProcess::settings_for_port(port);
    user_export::App app(user_export::Startup{{}, loaded, true, &dialogs});
    app.show();
    QApplication::processEvents();

    std::vector<double> sign_in, unit;
    long rss_kb = 0;
    // Neighbouring entries differ, also from the last back to the first, so no two successive
    // steps choose the same unit.
    const QStringList units = {QStringLiteral("cm"), QStringLiteral("mm"), QStringLiteral("m")};
    for (int i = 0; i < kRuns; ++i) {
        // Only the part before the '@' is typed, for example uid-ten.
        named<QLineEdit>(app, "user")->setText(QString::fromStdString(email_of(shape)).section('@', 0, 0));
        named<QLineEdit>(app, "password")->setText(QString::fromLatin1(kPassword));
        // Started after the fields are filled, so the time begins with the click.
        const auto start = std::chrono::steady_clock::now();
        named<QPushButton>(app, "sign_in")->click();
        // The listing arrives while the window runs; the first project is previewed at once.
        while (!export_preview(app).built() && testing_support::project_stream(app).loading()) {
            // Sleeps until an event arrives instead of spinning. The loop also ends when loading
            // stops without a preview, which the check further down then reports.
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        // One more pass handles what is still queued, such as the painting of the preview, before
        // the clock is read.
        QApplication::processEvents();
        sign_in.push_back(ms_since(start));
        // The remaining projects are waited for outside the measured time; the count below is
        // complete only after that.
        while (testing_support::project_stream(app).loading()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        // Guards against timing an empty or partial window. The preview holds one project, so its
        // text must reach 40 characters for each of that project's points: 400 000 for 10 000
        // points, 4 000 000 for 100 000.
        if (named<QListWidget>(app, "projects")->count() != shape.projects ||
            export_preview(app).text().size() < shape.points * 40) {
            std::fprintf(stderr, "startup_bench: sign-in did not show the account: %s %s\n",
                         qPrintable(named<QLabel>(app, "sign_in_message")->text()),
                         qPrintable(named<QLabel>(app, "status")->text()));
            return 1;
        }
        for (int u = 0; u < 3; ++u) {
            const auto unit_start = std::chrono::steady_clock::now();
            named<QComboBox>(app, "unit")->setCurrentIndex(named<QComboBox>(app, "unit")->findText(units[u]));
            // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the
            // signal is sent by hand to take the path of a real choice.
            Q_EMIT named<QComboBox>(app, "unit")->activated(named<QComboBox>(app, "unit")->currentIndex());
            QApplication::processEvents();
            unit.push_back(ms_since(unit_start));
        }
        // Taken while the account is held: before phases loads its second copy and before the
        // sign-out.
        rss_kb = std::max(rss_kb, status_kb("/proc/self/status", "VmRSS:"));
        // Only in the last run, after its times and resident size are taken, so the extra copies
        // touch none of them. They do count in the peak printed at the end, which covers the whole
        // life of the process.
        if (i == kRuns - 1) phases(app);
        named<QPushButton>(app, "sign_out")->click();
        QApplication::processEvents();
    }
    // The order is what window_figures relies on: all sign-ins, then all unit changes, then the
    // two sizes in kB.
    for (double v : sign_in) std::printf("%.1f ", v);
    for (double v : unit) std::printf("%.1f ", v);
    std::printf("%ld %ld\n", rss_kb, status_kb("/proc/self/status", "VmHWM:"));
    return 0;
}

// Runs each shape in a fresh child, since a peak resident size never falls within a process and
// the first shape would otherwise raise the second's.
void window_figures(const char* self, int port) {
    std::printf("3. The offscreen window against the devserver, each shape in a process of its own, %d sign-ins\n",
                kRuns);
    std::printf("   %-22s %14s %12s %20s %14s\n", "", "sign-in ms", "unit ms", "RSS with account MB", "peak RSS MB");
    for (std::size_t s = 0; s < std::size(kShapes); ++s) {
        QProcess child;
        child.start(QString::fromLocal8Bit(self), {"--window", QString::number(s), QString::number(port)});
        child.waitForFinished(-1);
        const QStringList f = QString::fromLocal8Bit(child.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
        // With kRuns = 3 this is 3 + 9 + 2 = 14 fields.
        const int expected = kRuns + 3 * kRuns + 2;
        const QByteArray errors = child.readAllStandardError();
        // The phases line is passed on even when the child failed; other messages appear only in
        // the failure line below.
        for (const QString& line : QString::fromLocal8Bit(errors).split('\n')) {
            if (line.startsWith(QStringLiteral("phases")))
                std::printf("   %s, %s\n", kShapes[s].label, qPrintable(line));
        }
        if (child.exitCode() != 0 || f.size() != expected) {
            std::printf("   %s failed: %s\n", kShapes[s].label, errors.constData());
            // A failed shape does not keep the next one from being measured.
            continue;
        }
        std::vector<double> sign_in, unit;
        for (int i = 0; i < kRuns; ++i) sign_in.push_back(f[i].toDouble());
        // With kRuns = 3, fields 0 to 2 are sign-ins, 3 to 11 unit changes, 12 the resident size
        // and 13 the peak.
        for (int i = 0; i < 3 * kRuns; ++i) unit.push_back(f[kRuns + i].toDouble());
        std::printf("   %-22s %14.0f %12.0f %20.0f %14.0f\n", kShapes[s].label, median(sign_in), median(unit),
                    f[4 * kRuns].toDouble() / 1024.0, f[4 * kRuns + 1].toDouble() / 1024.0);
    }
    std::printf("   medians; targets: sign-in at most 1000 ms, unit at most 300 ms, RSS at most 150 MB\n\n");
}

// Times whole requests as a client sees them, transfer included, and then reads the memory of the
// server's process through its pid.
void devserver_figures(const DevServerProcess& server) {
    std::printf("4. The devserver: 8 listing replies of the one-document account\n");
    const std::string token = server.sign_in(email_of(kShapes[1]), kPassword);
    std::vector<double> ms;
    std::size_t bytes = 0;
    for (int i = 0; i < 8; ++i) {
        cloud::HttpRequest request;
        request.url = DevServerProcess::settings_for_port(server.port()).FS_BASE() + "/users/" + kShapes[1].uid +
                      "/projects";
        request.headers.push_back("Authorization: Bearer " + token);
        request.timeout_seconds = 0;
        // The request is built before the clock starts, so only the exchange itself is timed.
        const auto start = std::chrono::steady_clock::now();
        const cloud::HttpResponse response = cloud::perform(request);
        ms.push_back(ms_since(start));
        bytes = response.body.size();
    }
    const std::string status = "/proc/" + std::to_string(server.pid()) + "/status";
    std::printf("   reply %.1f MB, median %.0f ms per reply; devserver resident %.0f MB, peak %.0f MB\n", bytes / 1e6,
                median(ms), status_kb(status, "VmRSS:") / 1024.0, status_kb(status, "VmHWM:") / 1024.0);
}

}  // namespace

// One program in three roles. The two child roles, --render and --window with their arguments, are
// handled first and return before a server is started; otherwise this is the parent that prepares
// the accounts and runs the sections in order.
int main(int argc, char** argv) {
    // Each figure shows as soon as it is measured, also when a later part fails.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Must precede the QApplication, which chooses its platform when constructed. Child processes
    // inherit the variable.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Comes before any Qt application object or listing exists, which keeps the process that forks
    // small.
    if (argc == 4 && std::string(argv[1]) == "--render") return render_run(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "--window") {
        QApplication application(argc, argv);
        // The first number is an index into kShapes, the second the port of the parent's
        // devserver.
        return window_run(kShapes[std::atoi(argv[2])], std::atoi(argv[3]));
    }
    // --window: the window's figures alone.
    const bool window_only = argc == 3 && std::string(argv[2]) == "--window";
    if (argc != 2 && !window_only) {
        std::fprintf(stderr, "usage: startup_bench PATH-OF-RENDER [--window]\n");
        return 2;
    }
    // The parent shows no widgets; it needs Qt only to run its child processes.
    QCoreApplication application(argc, argv);

    DevServerProcess server;
    std::string one_document;
    for (const Shape& shape : kShapes) {
        std::string listing = listing_maker::make_listing(shape.projects, shape.points);
        server.add_account(email_of(shape), kPassword, shape.uid);
        server.write_file(std::string("firestore/") + DevServerProcess::kProjectId + "/users/" + shape.uid +
                              "/projects.json",
                          listing);
        // Moved only after the file is written, since the string is empty or unspecified
        // afterwards. The single-document listing is the reply that sections 1 and 2 work on.
        if (shape.projects == 1) one_document = std::move(listing);
    }
    if (!window_only) {
        decoding(one_document);
        const std::string file = server.data().string() + "/one-document-reply.json";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before render opens it.
        std::ofstream(file, std::ios::binary) << one_document;
        render_process(argv[0], argv[1], file);
    }
    one_document.clear();
    // clear() alone keeps the capacity; this asks for the large buffer to be released before the
    // window processes are measured.
    one_document.shrink_to_fit();
    window_figures(argv[0], server.port());
    try {
        devserver_figures(server);
    } catch (const std::exception& e) {
        std::printf("   failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
