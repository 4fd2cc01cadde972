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

}  // namespace user_export::batch
