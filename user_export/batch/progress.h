#pragma once
// What a batch run tells on standard error: progress lines (not with --quiet), failures
// and the summary (always). Names from outside are shown as plain, bounded text.

#include <QString>
#include <chrono>
#include <cstdint>

#include "core/outside_text.h"

namespace user_export::batch {

// A path in a line: the platform's separators, plain and bounded.
QString shown_path(const QString& path);

// What one project's photos came to, and all projects' together.
struct PhotoCounts {
    std::size_t fetched_new = 0;      // not there before (or gone from disk)
    std::size_t fetched_changed = 0;  // changed in storage, or beside a file the user changed
    std::size_t unchanged = 0;
    std::size_t deleted_kept = 0;  // deleted in storage, kept on disk
    std::size_t failed = 0;
    std::uint64_t bytes = 0;  // of the fetched ones
    std::size_t written() const { return fetched_new + fetched_changed; }
    PhotoCounts& operator+=(const PhotoCounts& other);
};

class Progress {
public:
    explicit Progress(bool quiet);

    void line(const QString& text);     // a progress line
    void failure(const QString& text);  // a failure, named even with --quiet
    void always(const QString& text);   // the summary and fatal errors

    // The running count of one project's photos: on a terminal one line rewritten in
    // place, at most a few times a second; elsewhere only the final count, from
    // photos_finished().
    void photos_started(std::size_t total);
    void photo_done(std::size_t done, std::uint64_t bytes);
    void photos_finished(const PhotoCounts& counts, bool dry_run);

private:
    void emit(const QString& text);
    void clear_count();
    QString count_text(std::size_t done, std::uint64_t bytes) const;

    bool quiet_;
    bool terminal_;
    qsizetype count_shown_ = 0;  // characters of the count line now on the terminal
    std::size_t total_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point last_shown_;
};

}  // namespace user_export::batch
