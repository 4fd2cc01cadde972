/*
 * Writes to the two standard streams and remembers whether a write failed. Both writers go through
 * write_all(), which sets one flag for the whole process, and output_failed() reads it. Nothing
 * resets the flag, so a later good write cannot hide an earlier loss.
 */
#include "batch/log_line.h"

#include <unistd.h>

#include <cstdio>

namespace user_export::batch {

QString stamped_lines(const QString& text, const QDateTime& now) {
    // Digits only: no locale decides this form.
    const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "));
    QString out;
    out.reserve(text.size() + stamp.size() * 2);
    bool line_start = true;
    for (const QChar c : text) {
        if (line_start) out += stamp;
        out += c;
        // "a\nb\n" gets two stamps and none after the last line feed; empty text stays empty.
        line_start = c == QLatin1Char('\n');
    }
    return out;
}

bool error_output_is_terminal() {
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    return terminal;
}

namespace {

bool& failed_flag() {
    static bool failed = false;
    return failed;
}

bool write_all(std::FILE* stream, const QByteArray& bytes) {
    // fwrite may merely fill the buffer, so a full disk can first show at fflush.
    const bool ok = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size()) &&
                    std::fflush(stream) == 0 && !std::ferror(stream);
    if (!ok) failed_flag() = true;
    return ok;
}

}  // namespace

void write_error_output(const QString& text) {
    const QByteArray bytes =
        (error_output_is_terminal() ? text : stamped_lines(text, QDateTime::currentDateTime())).toUtf8();
    write_all(stderr, bytes);
}

bool write_standard_output(const QByteArray& bytes) { return write_all(stdout, bytes); }

bool output_failed() { return failed_flag(); }

}  // namespace user_export::batch
