#pragma once
// What a batch run tells on standard error: progress lines (not with --quiet), failures
// and the summary (always). Names from outside are shown as plain, bounded text.

#include <QString>
#include <chrono>
#include <cstdint>

namespace user_export::batch {

// `text` with every control character (line breaks and terminal escapes included) as
// "?", cut to `max_chars` characters with "…".
QString plain_text(const QString& text, qsizetype max_chars = 200);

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
    void photos_finished(std::size_t written, std::size_t unchanged, std::size_t failed, std::uint64_t bytes);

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
