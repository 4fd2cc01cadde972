/*
 * Writes progress, failures and summaries to standard error around a count line that is rewritten
 * in place. count_shown_ holds the width of that line, and zero means none is showing. Whole lines
 * call clear_count() first, because the count line has no line feed and the new text would
 * otherwise run into it. photos_started() must come before the other photo calls, as it sets the
 * total and the start time they use.
 */
#include "batch/progress.h"

#include "batch/log_line.h"

#include <QDir>
#include <QList>
#include <cstdio>

namespace user_export::batch {
namespace {

// Megabytes with one decimal and a decimal comma, as German texts write them.
QString megabytes(double bytes) {
    // Counts a megabyte as 1,000,000 bytes: 1,260,000 becomes "1,3".
    return QString::number(bytes / 1e6, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

QString shown_path(const QString& path) { return plain_text(QDir::toNativeSeparators(path), kMaxPathChars); }

Progress::Progress(bool quiet) : quiet_(quiet), terminal_(error_output_is_terminal()) {}

// Elsewhere than on a terminal only whole lines come here: the count line is not shown.
void Progress::emit(const QString& text) { write_error_output(text); }

void Progress::clear_count() {
    if (count_shown_ == 0) return;
    // Spaces wipe the old characters, since a carriage return alone only moves the cursor; the
    // second one puts it back at the start.
    emit(QLatin1Char('\r') + QString(count_shown_, QLatin1Char(' ')) + QLatin1Char('\r'));
    count_shown_ = 0;
}

void Progress::line(const QString& text) {
    if (quiet_) return;
    clear_count();
    emit(text + QLatin1Char('\n'));
}

// Ignores quiet_, unlike line(). In a quiet run no count line is ever drawn, so there is nothing
// to clear.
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
    // A clock that has not advanced yields a rate of 0 instead of a division by zero.
    const double rate = seconds > 0 ? double(bytes) / seconds : 0;
    return QStringLiteral("  Fotos %1/%2  ·  %3 MB  ·  %4 MB/s")
        .arg(done)
        .arg(total_)
        .arg(megabytes(double(bytes)), megabytes(rate));
}

void Progress::photos_started(std::size_t total) {
    total_ = total;
    started_ = std::chrono::steady_clock::now();
    // Counting from the start holds back the first count for 200 ms too, unless the last photo is
    // done sooner.
    last_shown_ = started_;
}

void Progress::photo_done(std::size_t done, std::uint64_t bytes) {
    if (quiet_ || !terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    // The final count passes whatever the time, so the line does not stop short of the total.
    if (done < total_ && now - last_shown_ < std::chrono::milliseconds(200)) return;
    last_shown_ = now;
    const QString text = count_text(done, bytes);
    QString padded = text;
    // Covers the tail of a longer predecessor: 37 new characters over 40 old ones get three
    // spaces.
    if (text.size() < count_shown_) padded += QString(count_shown_ - text.size(), QLatin1Char(' '));
    emit(QLatin1Char('\r') + padded);
    // The padded width is kept, so it does not shrink until the line is cleared.
    count_shown_ = padded.size();
}

PhotoCounts& PhotoCounts::operator+=(const PhotoCounts& other) {
    fetched_new += other.fetched_new;
    fetched_changed += other.fetched_changed;
    unchanged += other.unchanged;
    deleted_kept += other.deleted_kept;
    failed += other.failed;
    bytes += other.bytes;
    return *this;
}

void Progress::photos_finished(const PhotoCounts& counts, bool dry_run) {
    if (quiet_) return;
    clear_count();
    // A dry run reports no megabytes or rate, only what would be fetched.
    if (dry_run) {
        emit(QStringLiteral("  Fotos (Probelauf): %1 würden geladen (%2 neu, %3 geändert), %4 unverändert, "
                            "%5 im Speicher gelöscht, behalten, %6 fehlgeschlagen\n")
                 .arg(QString::number(counts.written()), QString::number(counts.fetched_new),
                      QString::number(counts.fetched_changed), QString::number(counts.unchanged),
                      QString::number(counts.deleted_kept), QString::number(counts.failed)));
        return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const double rate = seconds > 0 ? double(counts.bytes) / seconds : 0;
    emit(QStringLiteral("  Fotos: %1 geschrieben (%2 neu, %3 geändert), %4 unverändert, %5 im Speicher gelöscht, "
                        "behalten, %6 fehlgeschlagen  ·  %7 MB  ·  %8 MB/s\n")
             .arg(QString::number(counts.written()), QString::number(counts.fetched_new),
                  QString::number(counts.fetched_changed), QString::number(counts.unchanged),
                  QString::number(counts.deleted_kept), QString::number(counts.failed), megabytes(double(counts.bytes)),
                  megabytes(rate)));
}

}  // namespace user_export::batch
