// fmt_ts: a project's stored time of last save, shown in UTC.
#include <optional>
#include <string>

#include "shared/stored_time.h"

namespace shared {

namespace {

// Holds the wall time as written in the text; fmt_ts applies the offset later. Seconds are checked
// while parsing but not kept.
struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    int offset_minutes = 0;  // east of UTC
};

// A cursor over the text. take and number move it only when they succeed, so a caller may try one
// form after another. i_ stays within the size, which keeps the subtraction in number from
// wrapping.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}
    bool done() const { return i_ == s_.size(); }
    bool peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
    bool take(char c) {
        if (!peek(c)) return false;
        ++i_;
        return true;
    }
    bool digit_next() const { return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9'; }
    // Exactly n digits.
    bool number(int n, int& out) {
        if (s_.size() - i_ < static_cast<std::size_t>(n)) return false;
        int v = 0;
        for (int k = 0; k < n; ++k) {
            char c = s_[i_ + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        i_ += n;
        out = v;
        return true;
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, since it indexes the table; parse_iso checks the month first.
int days_in_month(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long days_from_civil(long long y, int m, int d) {
    // Years run from March here, so the leap day is the last day of its year; January and February
    // count to the year before.
    y -= m <= 2;
    // The shift by 399 makes the division round down for negative years: -1 gives era -1, not 0.
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    long long doy = (153LL * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days. For 1970-01-01 the sum is 4 * 146097 + 135080 = 719468, and the
    // subtraction makes it day 0.
    return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, again with years that begin in March.
void civil_from_days(long long z, int& y, int& m, int& d) {
    z += 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March: 0 is March, 9 is December, 10 and 11 are January and February
    // of the next calendar year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// "+HH:MM", "+HHMM" or "+HH" (or "-"), less than a day.
bool read_offset(Reader& r, int& minutes) {
    int sign = 1;
    if (r.take('-')) {
        sign = -1;
    } else if (!r.take('+')) {
        return false;
    }
    int h = 0, m = 0;
    if (!r.number(2, h)) return false;
    // A colon or a further digit commits to two minute digits, so "+01:" and "+013" are both
    // refused.
    if (r.take(':')) {
        if (!r.number(2, m)) return false;
    } else if (r.digit_next()) {
        if (!r.number(2, m)) return false;
    }
    if (h > 23 || m > 59) return false;
    // The sign covers hours and minutes together: "-05:30" gives -330.
    minutes = sign * (h * 60 + m);
    return true;
}

// YYYY-MM-DD, then optionally "T" or " " and HH[:MM[:SS[.fraction]]] with an optional
// offset. Nothing before or after; blanks around the text are not forgiven.
std::optional<DateTime> parse_iso(std::string_view text) {
    Reader r(text);
    DateTime t;
    if (!r.number(4, t.year) || !r.take('-') || !r.number(2, t.month) || !r.take('-') || !r.number(2, t.day))
        return std::nullopt;
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > days_in_month(t.year, t.month))
        return std::nullopt;
    if (r.done()) return t;

    if (!r.take('T') && !r.take(' ')) return std::nullopt;
    if (!r.number(2, t.hour) || t.hour > 23) return std::nullopt;
    if (r.take(':')) {
        if (!r.number(2, t.minute) || t.minute > 59) return std::nullopt;
        if (r.take(':')) {
            int second = 0;
            if (!r.number(2, second) || second > 59) return std::nullopt;
            if (r.take('.')) {
                // A point needs at least one digit after it.
                if (!r.digit_next()) return std::nullopt;
                while (r.digit_next()) {
                    int ignored = 0;
                    r.number(1, ignored);  // seconds are dropped, so are their fractions
                }
            }
        }
    }
    if (r.done()) return t;
    if (!read_offset(r, t.offset_minutes) || !r.done()) return std::nullopt;
    return t;
}

// Needs v from 0 to 99; fmt_ts therefore writes the year as two halves.
void append_two(std::string& out, int v) {
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
}

}  // namespace

// Text that parse_iso refuses comes back unchanged, and empty text gives a dash. As an example,
// "2025-03-01T00:30:00+01:00" is shown as "28.02.2025  23:30 UTC".
std::string fmt_ts(std::string_view ts) {
    if (ts.empty()) return "—";

    std::string copy;
    copy.reserve(ts.size() + 8);
    for (char c : ts) {
        // read_offset knows no 'Z', so it is spelled out as a zero offset first.
        if (c == 'Z') {
            copy += "+00:00";
        } else {
            copy += c;
        }
    }
    auto parsed = parse_iso(copy);
    if (!parsed) return std::string(ts);

    // Shift the stored wall time by its offset to UTC; a text without one is UTC already.
    long long minutes = days_from_civil(parsed->year, parsed->month, parsed->day) * 1440 + parsed->hour * 60 +
                        parsed->minute - parsed->offset_minutes;
    // Rounds down, so that times before 1970 fall on the right day: minute -1 gives day -1 and
    // minute 1439 of it.
    long long days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    int minute_of_day = static_cast<int>(minutes - days * 1440);
    int y = 0, m = 0, d = 0;
    civil_from_days(days, y, m, d);
    // The offset can push a valid date out of range: 0001-01-01T00:00+01:00 falls into year 0.
    if (y < 1 || y > 9999) return std::string(ts);  // no four-digit year to show

    std::string out;
    out.reserve(22);
    append_two(out, d);
    out += '.';
    append_two(out, m);
    out += '.';
    append_two(out, y / 100);
    append_two(out, y % 100);
    out += "  ";
    append_two(out, minute_of_day / 60);
    out += ':';
    append_two(out, minute_of_day % 60);
    out += " UTC";
    return out;
}

}  // namespace shared
