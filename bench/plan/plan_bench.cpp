// The site plan of one project of 100 000 points, offscreen:
//
// 1. Building the plan from the project (IDs, conversion, far points).
// 2. Frames of the view (1000 × 600): fitted, zoomed in where labels crowd, a zoom
//    sequence of wheel notches in and out about a point of the site, and drags; each step is one
//    synchronous repaint, as the window draws it. Target: the median frame at most 50 ms.
// 3. Hovering: finding the point under the pointer.
// 4. The SVG and the PDF of the plan written to a file. Target: the SVG at most 2 s.
// 5. Memory beyond the project: the peak resident size above the level with the project
//    and Qt loaded, over all of the above. Target: at most 50 MB.

#include <QApplication>
#include <QMouseEvent>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../process_stats.h"
#include "core/site_plan.h"
#include "core/site_plan_file.h"
#include "window/site_plan_canvas.h"
#include "window/site_plan_view.h"

using bench::median;
using bench::status_kb;
using namespace user_export;

namespace {

constexpr int kPoints = 100'000;
constexpr int kFrames = 60;

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double timed_ms(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return ms_since(start);
}

// A site of 100 000 targets in "m", spread over about 400 m around its middle in national
// grid coordinates, a few strays far out, and every thousandth row without a Y.
shared::ProjectRecord large_project() {
    shared::ProjectRecord record;
    record.updated = "2025-03-01T10:00:00Z";
    record.rows.reserve(kPoints);
    std::mt19937 random(11);
    std::normal_distribution<double> spread(0, 100);
    for (int i = 0; i < kPoints; ++i) {
        shared::PointRow row;
        row.id = std::to_string(100'001 + i);
        const bool stray = i % 10'000 == 5;
        row.x = 5'432'100 + spread(random) + (stray ? 3000 : 0);
        if (i % 1000 != 999) row.y = 5'312'000 + spread(random);
        row.z = 480 + spread(random) / 20;
        record.rows.push_back(std::move(row));
    }
    return record;
}

// Resets the peak resident size to the present one (Linux 4.0 and later).
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Frames {
    std::vector<double> ms;
    void print(const char* what) const {
        std::printf("   %-40s median %6.1f ms, max %6.1f ms (%zu frames)\n", what, median(ms),
                    *std::max_element(ms.begin(), ms.end()), ms.size());
    }
};

Frames repaint_frames(SitePlanCanvas* canvas, int count, const std::function<void(int)>& step) {
    Frames frames;
    for (int i = 0; i < count; ++i) {
        step(i);
        frames.ms.push_back(timed_ms([&] { canvas->repaint(); }));
    }
    return frames;
}

void wheel(SitePlanCanvas* canvas, QPointF at, int angle) {
    QWheelEvent event(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas, &event);
}

std::vector<double> frames_of_the_view(SitePlanView& view, SitePlan plan) {
    SitePlanCanvas* canvas = view.canvas();
    const std::size_t points = plan.points.size();
    const double set_ms = timed_ms([&] { view.set_plan(std::move(plan)); });
    std::printf("2. Frames of the view, %d × %d, %zu points\n", canvas->width(), canvas->height(), points);
    std::printf("   %-40s %6.1f ms\n", "setting the plan (widths, order)", set_ms);
    const Frames fitted = repaint_frames(canvas, kFrames, [](int) {});
    fitted.print("fitted, all points on screen");
    // The middle of the site, where the points crowd (the strays widen the fitted view).
    const QPointF site = canvas->viewport().to_view(5'432'100'000, 5'312'000'000);  // in mm
    canvas->zoom_by(8, site);
    const Frames zoomed = repaint_frames(canvas, kFrames, [](int) {});
    zoomed.print("zoomed in 8 × on the site");
    canvas->zoom_by(8, site);
    const Frames closer = repaint_frames(canvas, kFrames, [](int) {});
    closer.print("zoomed in 64 ×, labels crowding");
    canvas->fit_all();
    const QPointF at = canvas->viewport().to_view(5'432'150'000, 5'312'030'000);
    // From the fitted plan 20 notches in (87 ×) and back out, three times.
    const Frames zooming = repaint_frames(canvas, 2 * kFrames,
                                          [&](int i) { wheel(canvas, at, i % 40 < 20 ? 120 : -120); });
    zooming.print("zoom sequence, a notch a frame");
    const Frames panning = repaint_frames(canvas, kFrames,
                                          [&](int i) { canvas->pan_by(QPointF(i % 2 ? -37 : 41, 13)); });
    panning.print("dragging, a step a frame");
    std::vector<double> all;
    for (const Frames* f : {&fitted, &zoomed, &closer, &zooming, &panning})
        all.insert(all.end(), f->ms.begin(), f->ms.end());
    std::printf("   all %zu frames: median %.1f ms (target at most 50 ms)\n\n", all.size(), median(all));
    return all;
}

void hovering(SitePlanView& view) {
    SitePlanCanvas* canvas = view.canvas();
    canvas->fit_all();
    std::vector<double> us;
    for (int i = 0; i < 200; ++i) {
        const QPointF at(40 + (i * 7) % (canvas->width() - 80), 40 + (i * 13) % (canvas->height() - 80));
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        us.push_back(1000 * timed_ms([&] { QCoreApplication::sendEvent(canvas, &move); }));
    }
    std::printf("3. Hovering: the point under the pointer, median %.0f µs of 200 moves\n\n", median(us));
}

double written_ms(const SitePlan& plan, PlanFileType type, const QString& path, qint64* size) {
    std::vector<double> ms;
    for (int run = 0; run < 3; ++run) {
        ms.push_back(timed_ms([&] {
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly)) return;
            file.write(plan_file_bytes(plan, type));
            file.commit();
        }));
    }
    *size = QFileInfo(path).size();
    return median(ms);
}

void files(const SitePlan& plan) {
    QTemporaryDir folder;
    qint64 svg_size = 0, pdf_size = 0;
    const double svg = written_ms(plan, PlanFileType::svg, folder.filePath("plan.svg"), &svg_size);
    const double pdf = written_ms(plan, PlanFileType::pdf, folder.filePath("plan.pdf"), &pdf_size);
    std::printf("4. The plan as files, built and written, median of 3\n");
    std::printf("   SVG %6.0f ms, %5.1f MB (target at most 2000 ms)\n", svg, svg_size / 1e6);
    std::printf("   PDF %6.0f ms, %5.1f MB\n\n", pdf, pdf_size / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const shared::ProjectRecord project = large_project();
    const ExportChoice choice{ExportFormat::text_report, ExportUnit::mm, IdFormat::standard};
    {  // Qt's fonts, styles and offscreen surfaces loaded before the baseline
        SitePlanView warm_up;
        warm_up.resize(200, 150);
        warm_up.show();
        shared::ProjectRecord small;
        small.rows = {project.rows[0], project.rows[1]};
        warm_up.set_plan(build_site_plan("klein", small, choice, {}, false));
        warm_up.canvas()->repaint();
    }
    reset_peak();
    const long baseline_kb = status_kb("VmRSS:");

    // As in the window: one plan, held by the view; the files are written from it.
    std::vector<double> build_ms;
    SitePlan plan;
    for (int run = 0; run < 5; ++run) {
        plan = SitePlan{};
        build_ms.push_back(timed_ms([&] { plan = build_site_plan("Gross", project, choice, {}, false); }));
    }
    std::printf(
        "1. Building the plan of %d rows (unit mm): median %.0f ms; %zu located, %zu without position, %zu far\n\n",
        kPoints, median(build_ms), plan.points.size(), plan.unlocated, plan.far_points.size());

    SitePlanView view;
    view.resize(1000, 630);
    view.show();
    QCoreApplication::processEvents();
    const std::vector<double> frames = frames_of_the_view(view, std::move(plan));
    hovering(view);
    files(view.plan());

    const double beyond_mb = (status_kb("VmHWM:") - baseline_kb) / 1024.0;
    std::printf(
        "5. Memory beyond the project: peak resident %.1f MB above the %.1f MB with the project loaded (target at most 50 MB)\n",
        beyond_mb, baseline_kb / 1024.0);
    return median(frames) <= 50 && beyond_mb <= 50 ? 0 : 1;
}
