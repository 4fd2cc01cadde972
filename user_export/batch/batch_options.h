#pragma once
// The command line of user_export_batch.

#include <QString>
#include <QStringList>
#include <optional>

#include "core/export_choice.h"
#include "core/site_plan_file.h"

namespace user_export::batch {

struct Options {
    QString user;
    ExportChoice choice;   // --format txt|csv, --unit m|cm|mm, --id standard|rc
    QStringList projects;  // --project, as given; empty: all of them
    QStringList excluded;  // --exclude, as given
    bool list = false;     // --list: name the projects, write nothing
    QString out = QStringLiteral(".");
    bool photos = false;
    bool combined = false;
    bool quiet = false;
    bool dry_run = false;              // --dry-run: say what would be written, write nothing
    std::optional<PlanFileType> plan;  // --plan svg|pdf: a site plan beside each export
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
