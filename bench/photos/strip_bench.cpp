// The photo strip on an office line: 40 camera photos of 4000 × 3000 pixels (about 4 MB,
// each with the camera's EXIF thumbnail) from a devserver that answers every request
// after 50 ms and shares 12.5 MB/s (100 Mbit/s) among all connections. Timed in the
// window from the strip's handler until every thumbnail is drawn, beside the same strip
// of photos without an EXIF thumbnail, which must be fetched whole. Each beside its floor:
// the listing's and one photo's round trip plus the bytes asked for at the line's rate.

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "../process_stats.h"
#include "core/strip_thumbnail.h"
#include "devserver_process.h"
#include "photo_maker.h"
#include "scripted_dialogs.h"
#include "window/app.h"
#include "window/memory_tuning.h"
#include "window/photo_decoding.h"
#include "window_models.h"

namespace {

using testing_support::DevServerProcess;

constexpr int kPhotos = 40;
constexpr int kDistinct = 4;  // generating is slow: 4 pictures of each kind, each stored 10 times
constexpr int kRuns = 3;
constexpr int kLatencyMs = 50;
constexpr double kBytesPerSecond = 12'500'000;
constexpr double kGoalMs = 1500;
constexpr const char* kUid = "uid-strip-bench";

struct Strip {
    const char* project;
    const char* folder;
    double bytes_asked = 0;  // what the strip must fetch at least
};

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The strip's handler until its load has ended and the cells are drawn, median of kRuns.
double strip_ms(user_export::App& app, const char* project) {
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        testing_support::photo_strip(app)._load_proj_photos(QString::fromLatin1(project));
        while (testing_support::strip_model(app).loading()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QApplication::processEvents();  // drawn
        runs.push_back(ms_since(start));
        if (testing_support::strip_photos(app).size() != std::size_t{kPhotos}) {
            std::fprintf(stderr, "strip_bench: %zu photos in the strip of %s\n",
                         testing_support::strip_photos(app).size(), project);
            std::exit(1);
        }
    }
    return bench::median(runs);
}

std::vector<std::string> pictures(bool camera) {
    std::vector<std::string> made(kDistinct);
    std::vector<std::thread> makers;
    for (int i = 0; i < kDistinct; ++i) {
        makers.emplace_back([&made, i, camera] {
            made[std::size_t(i)] = camera ? photo_maker::make_camera_jpeg(4000, 3000, unsigned(i) + 1, 1 + 5 * (i % 2))
                                          : photo_maker::make_jpeg(4000, 3000, unsigned(i) + 1);
        });
    }
    for (auto& t : makers) t.join();
    return made;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (!user_export::probe_image_decoding(argv[0]) || !photo_maker::start()) {
        std::fprintf(stderr, "strip_bench: libvips with a JPEG loader is missing\n");
        return 1;
    }
    user_export::keep_photo_buffers_for_reuse();
    std::printf("Generating %d camera photos and %d without an EXIF thumbnail, 4000 x 3000 …\n", kPhotos, kPhotos);
    std::fflush(stdout);
    DevServerProcess server({"--latency-ms", std::to_string(kLatencyMs), "--bandwidth",
                             std::to_string(static_cast<long>(kBytesPerSecond))});
    server.add_account("strip@vermessung.example", "pw", kUid);
    Strip strips[] = {{"Kamera", "Kamera"}, {"Ohne", "Ohne"}};
    for (Strip& strip : strips) {
        const bool camera = &strip == &strips[0];
        const std::vector<std::string> made = pictures(camera);
        for (int i = 0; i < kPhotos; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "IMG_%04d.jpg", i + 1);
            const std::string& bytes = made[std::size_t(i % kDistinct)];
            server.put_object(std::string("users/") + kUid + "/" + strip.folder + "/scan_photos/" + name, bytes);
            strip.bytes_asked += camera ? double(user_export::kStripHeadBytes) : double(bytes.size());
        }
    }
    const std::string token = server.sign_in("strip@vermessung.example", "pw");
    const cloud::CloudSettings settings = DevServerProcess::settings_for_port(server.port());

    testing_support::ScriptedDialogs dialogs;
    user_export::LoadedSettings loaded;
    loaded.settings = settings;
    user_export::App app(user_export::Startup{{}, loaded, true, &dialogs});
    app.show();
    testing_support::signed_in_state(app).sign_in(
        std::make_unique<cloud::Session>(settings, cloud::SignIn{kUid, token, {}, std::chrono::seconds(3600)}),
        QStringLiteral("bench"));

    std::printf("The strip of %d photos at %d ms a request and %.1f MB/s shared, median of %d loads\n", kPhotos,
                kLatencyMs, kBytesPerSecond / 1e6, kRuns);
    for (const Strip& strip : strips) {
        const double measured = strip_ms(app, strip.project);
        const double floor = 2 * kLatencyMs + strip.bytes_asked / kBytesPerSecond * 1000;
        const bool camera = &strip == &strips[0];
        std::printf("   %-38s %7.0f ms   floor %6.0f ms (%.1f MB)   %+6.0f ms above (x%.2f)%s\n",
                    camera ? "camera photos: EXIF thumbnails" : "photos without one: fetched whole", measured, floor,
                    strip.bytes_asked / 1e6, measured - floor, measured / floor,
                    camera ? (measured <= kGoalMs ? "   goal <= 1500 ms: met" : "   goal <= 1500 ms: MISSED") : "");
    }
    return 0;
}
