#pragma once
// The command line of user_export_batch.

#include <QString>
#include <QStringList>
#include <optional>

namespace user_export::batch {

struct Options {
    QString user;
    bool text_report = true;  // --format txt (else csv)
    QString unit = QStringLiteral("m");
    bool rc_ids = false;   // --id rc
    QStringList projects;  // --project, as given; empty: all of them
    QStringList excluded;  // --exclude, as given
    bool list = false;     // --list: name the projects, write nothing
    QString out = QStringLiteral(".");
    bool photos = false;
    bool combined = false;
    bool quiet = false;
};

struct ParsedCommandLine {
    std::optional<Options> options;  // absent when `error` or `help` says why
    QString error;                   // German, one line, for standard error
    bool help = false;
};

// `arguments` without the program's name.
ParsedCommandLine parse_command_line(const QStringList& arguments);

// The usage lines, for --help and after a usage error.
QString usage_text();

}  // namespace user_export::batch
