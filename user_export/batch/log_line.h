#pragma once
// Standard error as a job's log: when it is no terminal (a file or a pipe, as under cron),
// every line begins with the local date and time, so that the log of many nights can be
// read line by line. On a terminal the lines stay as they are.

#include <QDateTime>
#include <QString>

namespace user_export::batch {

// `text` (whole lines, each ending in a line feed) with "yyyy-MM-dd HH:mm:ss " before
// every line.
QString stamped_lines(const QString& text, const QDateTime& now);

// Whether standard error is a terminal.
bool error_output_is_terminal();

// Writes `text` to standard error, stamped when it is no terminal, and flushes it.
void write_error_output(const QString& text);

// Writes `bytes` to standard output and flushes it; false when they did not all get there.
bool write_standard_output(const QByteArray& bytes);

// Whether any write to standard output or standard error failed in this run (a full
// disk under a redirected log): the run then ends with exit status 1.
bool output_failed();

}  // namespace user_export::batch
