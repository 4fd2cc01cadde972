#include "batch/progress.h"

#include "batch/log_line.h"

#include <QList>
#include <cstdio>

namespace user_export::batch {
namespace {

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Megabytes with one decimal and a decimal comma, as German texts write them.
QString megabytes(double bytes) {
    return QString::number(bytes / 1e6, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

QString plain_text(const QString& text, qsizetype max_chars) {
    QString out;
    qsizetype chars = 0;
    for (const char32_t c : text.toUcs4()) {
        if (chars == max_chars) {
            out += QChar(u'…');
            break;
        }
        if (is_control(c)) {
            out += QLatin1Char('?');
        } else {
            const char32_t one[1] = {c};
            out += QString::fromUcs4(one, 1);
        }
        ++chars;
    }
    return out;
}

Progress::Progress(bool quiet) : quiet_(quiet), terminal_(error_output_is_terminal()) {}

// Elsewhere than on a terminal only whole lines come here: the count line is not shown.
void Progress::emit(const QString& text) { write_error_output(text); }

void Progress::clear_count() {
    if (count_shown_ == 0) return;
    emit(QLatin1Char('\r') + QString(count_shown_, QLatin1Char(' ')) + QLatin1Char('\r'));
    count_shown_ = 0;
}

void Progress::line(const QString& text) {
    if (quiet_) return;
    clear_count();
    emit(text + QLatin1Char('\n'));
}

void Progress::failure(const QString& text) {
    clear_count();
    emit(text + QLatin1Char('\n'));
}

void Progress::always(const QString& text) {
    clear_count();
    emit(text + QLatin1Char('\n'));
}

QString Progress::count_text(std::size_t done, std::uint64_t bytes) const {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const double rate = seconds > 0 ? double(bytes) / seconds : 0;
    return QStringLiteral("  Fotos %1/%2  ·  %3 MB  ·  %4 MB/s")
        .arg(done)
        .arg(total_)
        .arg(megabytes(double(bytes)), megabytes(rate));
}

void Progress::photos_started(std::size_t total) {
    total_ = total;
    started_ = std::chrono::steady_clock::now();
    last_shown_ = started_;
}

void Progress::photo_done(std::size_t done, std::uint64_t bytes) {
    if (quiet_ || !terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    if (done < total_ && now - last_shown_ < std::chrono::milliseconds(200)) return;
    last_shown_ = now;
    const QString text = count_text(done, bytes);
    QString padded = text;
    if (text.size() < count_shown_) padded += QString(count_shown_ - text.size(), QLatin1Char(' '));
    emit(QLatin1Char('\r') + padded);
    count_shown_ = padded.size();
}

void Progress::photos_finished(std::size_t written, std::size_t unchanged, std::size_t failed, std::uint64_t bytes) {
    if (quiet_) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const double rate = seconds > 0 ? double(bytes) / seconds : 0;
    clear_count();
    emit(QStringLiteral("  Fotos: %1 geschrieben, %2 unverändert, %3 fehlgeschlagen  ·  %4 MB  ·  %5 MB/s\n")
             .arg(written)
             .arg(unchanged)
             .arg(failed)
             .arg(megabytes(double(bytes)), megabytes(rate)));
}

}  // namespace user_export::batch
