// The photo strip and the photo download of 40 photos of 4000 × 3000 pixels from a local
// backend that adds 30 ms to every request: the window's own handlers (six transfers at
// a time, shrink-on-load) against one object at a time with a full-size decode and Qt's
// smooth scaling, side by side, with the peak memory and processor time of each.
// The one-at-a-time variants run twice: as a plain process, and with the memory
// settings the program makes at start-up, which speed them up as well. One more
// one-at-a-time strip decodes with shrink-on-load, so that the gain of the smaller
// decodes and that of the parallel transfers show apart; the 40 shrink-on-load decodes
// alone, one after the other, give the floor that two cores could reach.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../process_stats.h"
#include "cloud/photo_storage.h"
#include "cloud/reply_json.h"
#include "devserver_process.h"
#include "fixed_token_session.h"
#include "photo_maker.h"
#include "scripted_dialogs.h"
#include "window/app.h"
#include "window/memory_tuning.h"
#include "window/photo_decoding.h"
#include "window_controls.h"
#include "window_models.h"

using bench::cpu_ms;
using bench::median;
using bench::status_kb;

namespace {

using testing_support::DevServerProcess;
using testing_support::photo_strip;
using testing_support::strip_photos;

constexpr int kPhotos = 40;
constexpr int kDistinct = 8;  // generating is slow: 8 pictures, each stored 5 times
constexpr int kRuns = 5;
constexpr const char* kUid = "uid-bench";
constexpr const char* kProject = "Halle 3";

// How a strip makes a photo's thumbnail of at most 130 × 97; none when it does not decode.
using Thumbnailer = std::optional<QImage> (*)(const std::string& bytes);

// Decoded whole and scaled by Qt.
std::optional<QImage> full_decode(const std::string& bytes) {
    QImage full;
    if (!full.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) {
        return std::nullopt;
    }
    return full.scaled(130, 97, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Decoded as the window does (shrink-on-load).
std::optional<QImage> shrink_on_load(const std::string& bytes) { return user_export::decode_shrunk(bytes, 130, 97); }

// One object after the other, each made a thumbnail by `thumbnail`; the bytes of the ones
// shown are kept, as the window keeps them for its viewer.
void sequential_strip(cloud::Session& session, Thumbnailer thumbnail, std::vector<std::string>& kept,
                      std::vector<QImage>& thumbs) {
    kept.clear();
    thumbs.clear();
    for (const std::string& name :
         cloud::list_scan_photos(session, kProject, cloud::PhotoListingUse::strip, 10).names_before_unnamed()) {
        std::string bytes = cloud::download_scan_photo(session, name, 10);
        auto thumb = thumbnail(bytes);
        if (!thumb) continue;
        thumbs.push_back(std::move(*thumb));
        kept.push_back(std::move(bytes));
    }
}

void sequential_download(cloud::Session& session, const QString& folder) {
    QDir().mkpath(folder);
    for (const std::string& name :
         cloud::list_scan_photos(session, kProject, cloud::PhotoListingUse::download, 30).names_before_unnamed()) {
        const std::string bytes = cloud::download_scan_photo(session, name, 30);
        QSaveFile file(QDir(folder).filePath(QString::fromStdString(name.substr(name.rfind('/') + 1))));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.commit()) {
            throw std::runtime_error("write failed");
        }
    }
}

// One variant in a process of its own, so that its peak memory is its own: prints the
// run times and processor times in milliseconds, the peak resident size in kB and the
// number of photos shown or written.
int run_variant(const std::string& variant, const cloud::CloudSettings& settings, const std::string& token,
                const QString& scratch) {
    testing_support::ScriptedDialogs dialogs;
    user_export::LoadedSettings loaded;
    loaded.settings = settings;
    user_export::App app(user_export::Startup{{}, loaded, true, &dialogs});
    // Signed in and the project chosen in the window's models, without the sign-in's own
    // loads, which would fetch the strip before the variant runs.
    testing_support::signed_in_state(app).sign_in(
        std::make_unique<cloud::Session>(settings, cloud::SignIn{kUid, token, {}, std::chrono::seconds(3600)}),
        QStringLiteral("bench"));
    shared::ProjectMap projects;
    projects.insert_or_assign(kProject, shared::ProjectRecord{});
    testing_support::project_browser(app).set_projects(std::move(projects));  // and chosen, the only one

    cloud::Session session = testing_support::fixed_token_session(settings, kUid, token);
    std::vector<std::string> kept;
    std::vector<QImage> thumbs;
    int done = 0;
    const auto strip_sequential = [&] {
        sequential_strip(session, full_decode, kept, thumbs);
        done = int(kept.size());
    };
    const auto download_sequential = [&] {
        sequential_download(session, scratch + "/seq/fotos");
        done = kPhotos;
    };
    // The photos in memory once, for the decodes alone.
    std::vector<std::string> fetched;
    if (variant == "decode-shrunk") {
        for (const std::string& name :
             cloud::list_scan_photos(session, kProject, cloud::PhotoListingUse::strip, 10).names_before_unnamed()) {
            fetched.push_back(cloud::download_scan_photo(session, name, 10));
        }
    }
    const std::map<std::string, std::function<void()>> runs = {
        {"strip-sequential", strip_sequential},
        {"strip-sequential-tuned", strip_sequential},
        {"strip-sequential-shrunk",
         [&] {
             sequential_strip(session, shrink_on_load, kept, thumbs);
             done = int(kept.size());
         }},
        {"decode-shrunk",
         [&] {
             thumbs.clear();
             for (const std::string& bytes : fetched) {
                 if (auto thumb = shrink_on_load(bytes)) thumbs.push_back(std::move(*thumb));
             }
             done = int(thumbs.size());
         }},
        {"strip-window",
         [&] {
             photo_strip(app)._load_proj_photos(QString::fromLatin1(kProject));
             // The load runs on a thread of its own; its end comes as an event.
             while (testing_support::strip_model(app).loading()) {
                 QApplication::processEvents(QEventLoop::WaitForMoreEvents);
             }
             QApplication::processEvents();
             done = int(strip_photos(app).size());
         }},
        {"download-sequential", download_sequential},
        {"download-sequential-tuned", download_sequential},
        {"download-window",
         [&] {
             dialogs.answers.push_back(scratch + "/win");
             testing_support::named<QPushButton>(app, "photos")->click();
             done = int(QDir(scratch + "/win/fotos").entryList(QDir::Files).size());
         }},
    };
    const auto run = runs.find(variant);
    if (run == runs.end()) return 2;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = cpu_ms();
        run->second();
        std::printf("%.1f %.1f ",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                    cpu_ms() - cpu_start);
    }
    std::printf("%ld %d\n", status_kb("VmHWM:"), done);
    return 0;
}

struct Figures {
    double median_ms = 0;
    double cpu_ms = 0;
    double peak_mb = 0;
    int done = 0;
};

Figures measure(const char* self, const std::string& variant, int port, const std::string& token,
                const QString& scratch) {
    QProcess child;
    child.start(QString::fromLocal8Bit(self), {"--variant", QString::fromStdString(variant), QString::number(port),
                                               QString::fromStdString(token), scratch});
    child.waitForFinished(-1);
    const QStringList fields = QString::fromLocal8Bit(child.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    Figures f;
    if (child.exitCode() != 0 || fields.size() != 2 * kRuns + 2) {
        std::fprintf(stderr, "photo_bench: %s failed: %s\n", variant.c_str(), child.readAllStandardError().constData());
        return f;
    }
    std::vector<double> ms;
    std::vector<double> cpu;
    for (int i = 0; i < kRuns; ++i) {
        ms.push_back(fields[2 * i].toDouble());
        cpu.push_back(fields[2 * i + 1].toDouble());
    }
    f.median_ms = median(ms);
    f.cpu_ms = median(cpu);
    f.peak_mb = fields[2 * kRuns].toDouble() / 1024.0;
    f.done = fields[2 * kRuns + 1].trimmed().toInt();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (!user_export::probe_image_decoding(argv[0])) {
        std::fprintf(stderr, "photo_bench: libvips with a JPEG loader is missing\n");
        return 1;
    }
    if (argc == 6 && std::string(argv[1]) == "--variant") {
        const std::string variant = argv[2];
        // As the program does at start-up; a plain one-at-a-time process does not.
        if (variant.find("-sequential") == std::string::npos || variant.ends_with("-tuned") ||
            variant.ends_with("-shrunk")) {
            user_export::keep_photo_buffers_for_reuse();
        }
        cloud::CloudSettings settings = DevServerProcess::settings_for_port(std::atoi(argv[3]));
        return run_variant(variant, settings, argv[4], QString::fromLocal8Bit(argv[5]));
    }

    std::printf("Generating %d photos of 4000 x 3000 …\n", kPhotos);
    std::fflush(stdout);
    std::vector<std::string> pictures(kDistinct);
    {
        std::vector<std::thread> makers;
        for (int i = 0; i < kDistinct; ++i) {
            makers.emplace_back([&pictures, i] {
                pictures[std::size_t(i)] = photo_maker::make_jpeg(4000, 3000, unsigned(i) + 1);
            });
        }
        for (auto& t : makers) t.join();
    }
    DevServerProcess server;
    server.add_account("bench@vermessung.example", "pw", kUid);
    server.set_projects(kUid, cloud::json::array({{{"name", kProject}, {"fields", cloud::json::object()}}}));
    double total_mb = 0;
    for (int i = 0; i < kPhotos; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "IMG_%04d.jpg", i + 1);
        const std::string& bytes = pictures[std::size_t(i % kDistinct)];
        server.put_object(std::string("users/") + kUid + "/Halle_3/scan_photos/" + name, bytes);
        total_mb += bytes.size() / (1024.0 * 1024.0);
    }
    pictures.clear();
    server.add_fault({{"path", "/v0/b/"}, {"delay_ms", 30}});
    const std::string token = server.sign_in("bench@vermessung.example", "pw");
    QTemporaryDir scratch;
    std::printf("%d photos, %.1f MB in all, 30 ms added per request, median of %d runs\n\n", kPhotos, total_mb, kRuns);

    const auto run = [&](const char* variant) {
        return measure(argv[0], variant, server.port(), token, scratch.path());
    };
    const Figures strip_seq = run("strip-sequential");
    const Figures strip_tuned = run("strip-sequential-tuned");
    const Figures strip_shrunk = run("strip-sequential-shrunk");
    const Figures decodes = run("decode-shrunk");
    const Figures strip_win = run("strip-window");
    const Figures down_seq = run("download-sequential");
    const Figures down_tuned = run("download-sequential-tuned");
    const Figures down_win = run("download-window");

    std::printf("%-48s %10s %8s %12s %7s\n", "", "median ms", "CPU ms", "peak RSS MB", "photos");
    const auto row = [](const char* what, const Figures& f) {
        std::printf("%-48s %10.0f %8.0f %12.0f %7d\n", what, f.median_ms, f.cpu_ms, f.peak_mb, f.done);
    };
    row("strip, one at a time, full decode", strip_seq);
    row("strip, one at a time, full decode, tuned memory", strip_tuned);
    row("strip, one at a time, shrink-on-load, tuned memory", strip_shrunk);
    row("40 shrink-on-load decodes alone, one at a time", decodes);
    row("strip, window handler", strip_win);
    row("download, one at a time", down_seq);
    row("download, one at a time, tuned memory", down_tuned);
    row("download, window handler", down_win);
    std::printf("\nspeed-up: strip %.1fx, download %.1fx (target: at least 4x)\n",
                strip_seq.median_ms / strip_win.median_ms, down_seq.median_ms / down_win.median_ms);
    std::printf("against the one-at-a-time variants with tuned memory: strip %.1fx, download %.1fx\n",
                strip_tuned.median_ms / strip_win.median_ms, down_tuned.median_ms / down_win.median_ms);
    // Smaller decodes: full decode against shrink-on-load, both one at a time with the same
    // memory settings. Parallel transfers: that shrink-on-load variant against the window.
    const double floor_ms = decodes.cpu_ms / 2;
    std::printf("strip: shrink-on-load %.1fx, parallel transfers %.1fx more\n",
                strip_tuned.median_ms / strip_shrunk.median_ms, strip_shrunk.median_ms / strip_win.median_ms);
    std::printf("strip against the two-core decode floor (CPU of the %d decodes / 2 = %.0f ms): %.2fx\n", kPhotos,
                floor_ms, strip_win.median_ms / floor_ms);
    std::printf("peak memory: strip %.0f MB, download %.0f MB; bound %.0f MB (photos + 100 MB)\n", strip_win.peak_mb,
                down_win.peak_mb, total_mb + 100);
    return strip_win.done == kPhotos && down_win.done == kPhotos ? 0 : 1;
}
