// One photo of 150 million pixels (15000 × 10000, JPEG) decoded for the strip and for the
// viewer as the window does it: time and peak memory of each, in a process of its own,
// beside a process that only reads the file; and the viewer zoomed to 100 %, where only
// the part in view is decoded at full size. A progressive JPEG of the same size is
// refused after its header: libjpeg would hold all its coefficients at once.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <vips/vips.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>

#include "window/photo_decoding.h"
#include "../process_stats.h"

using bench::status_kb;

namespace {

// Prints the decode's milliseconds, the size shown and the peak resident size in kB.
int decode(const QString& file, const std::string& what) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return 2;
    const QByteArray bytes = in.readAll();
    const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
    const auto start = std::chrono::steady_clock::now();
    std::optional<QImage> image;
    if (what == "strip") image = user_export::decode_shrunk(view, 130, 97);
    if (what == "viewer") image = user_export::decode_shrunk(view, 900, 700);
    // The viewer at 100 % in its 900 × 700 view: the fitted copy stays, and the part in
    // view is decoded with half a view more on each side, once about the middle and once
    // at the far corner, where the whole photo is read before the part.
    std::optional<QImage> fitted;
    if (what == "zoomed" || what == "zoomed-corner") fitted = user_export::decode_shrunk(view, 900, 700);
    if (what == "zoomed") image = user_export::decode_region(view, QRect(6600, 4300, 1800, 1400), 1);
    if (what == "zoomed-corner") image = user_export::decode_region(view, QRect(13200, 8600, 1800, 1400), 1);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.0f %s %ld\n", ms,
                image ? qPrintable(QStringLiteral("%1x%2").arg(image->width()).arg(image->height())) : "-",
                status_kb("VmHWM:"));
    return 0;
}

bool write_jpeg(const QString& path, bool progressive) {
    // A horizontal ramp in red over constant green and blue.
    VipsImage* grey = nullptr;
    VipsImage* ramp = nullptr;
    VipsImage* two = nullptr;
    VipsImage* three = nullptr;
    VipsImage* rgb = nullptr;
    const bool ok = vips_grey(&grey, 15000, 10000, nullptr) == 0 &&
                    vips_linear1(grey, &ramp, 255.0, 0.0, "uchar", TRUE, nullptr) == 0 &&
                    vips_bandjoin_const1(ramp, &two, 128.0, nullptr) == 0 &&
                    vips_bandjoin_const1(two, &three, 64.0, nullptr) == 0 &&
                    vips_copy(three, &rgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) == 0 &&
                    vips_jpegsave(rgb, path.toLocal8Bit().constData(), "Q", 85, "interlace", progressive, nullptr) == 0;
    for (VipsImage* image : {grey, ramp, two, three, rgb}) {
        if (image != nullptr) g_object_unref(image);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (!user_export::probe_image_decoding(argv[0])) {
        std::fprintf(stderr, "large_photo_bench: libvips with a JPEG loader is missing\n");
        return 1;
    }
    if (argc == 4 && std::string(argv[1]) == "--decode") return decode(QString::fromLocal8Bit(argv[2]), argv[3]);

    QTemporaryDir scratch;
    const QString baseline = scratch.filePath("baseline.jpg");
    const QString progressive = scratch.filePath("progressive.jpg");
    std::printf("Generating two JPEGs of 15000 x 10000 …\n");
    std::fflush(stdout);
    if (!write_jpeg(baseline, false) || !write_jpeg(progressive, true)) {
        std::fprintf(stderr, "large_photo_bench: generating failed: %s\n", vips_error_buffer());
        return 1;
    }
    std::printf("baseline %.1f MB, progressive %.1f MB\n\n", QFile(baseline).size() / 1048576.0,
                QFile(progressive).size() / 1048576.0);
    std::printf("%-40s %8s %10s %12s\n", "", "ms", "shown", "peak RSS MB");
    for (const auto& [label, file, what] :
         {std::tuple{"baseline, file read only", baseline, "none"}, std::tuple{"baseline, strip", baseline, "strip"},
          std::tuple{"baseline, viewer", baseline, "viewer"},
          std::tuple{"baseline, viewer at 100 %, middle", baseline, "zoomed"},
          std::tuple{"baseline, viewer at 100 %, far corner", baseline, "zoomed-corner"},
          std::tuple{"progressive, strip", progressive, "strip"},
          std::tuple{"progressive, viewer", progressive, "viewer"}}) {
        QProcess child;
        child.start(QString::fromLocal8Bit(argv[0]), {"--decode", file, what});
        child.waitForFinished(-1);
        const QStringList f = QString::fromLocal8Bit(child.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
        if (child.exitCode() != 0 || f.size() != 3) {
            std::fprintf(stderr, "large_photo_bench: %s failed\n", label);
            return 1;
        }
        std::printf("%-40s %8s %10s %12.0f\n", label, qPrintable(f[0]), qPrintable(f[1]), f[2].toDouble() / 1024.0);
    }
    return 0;
}
