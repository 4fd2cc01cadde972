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
        line_start = c == QLatin1Char('\n');
    }
    return out;
}

bool error_output_is_terminal() {
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    return terminal;
}

void write_error_output(const QString& text) {
    const QByteArray bytes =
        (error_output_is_terminal() ? text : stamped_lines(text, QDateTime::currentDateTime())).toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

}  // namespace user_export::batch
