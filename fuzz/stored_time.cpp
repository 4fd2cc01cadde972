// A project's stored time of last save, as the document store hands it over: shown as
// "DD.MM.YYYY  HH:MM UTC" or, where it cannot be read, as stored.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "shared/stored_time.h"

namespace {

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Digits at s[at, at + n), or -1.
int number_at(std::string_view s, std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// "DD.MM.YYYY  HH:MM UTC" naming a real day and time.
bool is_shown_time(std::string_view s) {
    if (s.size() != 21 || s[2] != '.' || s[5] != '.' || s.substr(10, 2) != "  " || s[14] != ':' ||
        s.substr(17) != " UTC")
        return false;
    const int day = number_at(s, 0, 2), month = number_at(s, 3, 2), year = number_at(s, 6, 4);
    const int hour = number_at(s, 12, 2), minute = number_at(s, 15, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 || minute < 0) return false;
    return day <= days_in_month(year, month) && hour <= 23 && minute <= 59;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view stored(reinterpret_cast<const char*>(data), size);
    const std::string shown = shared::fmt_ts(stored);

    if (stored.empty()) {
        FUZZ_CHECK(shown == "—");
        return 0;
    }
    FUZZ_CHECK(shown == stored || is_shown_time(shown));
    if (shown != stored) {
        // Only a text that begins with a date is read; one of exactly a date is midnight.
        FUZZ_CHECK(stored.size() >= 10 && stored[4] == '-' && stored[7] == '-');
        if (stored.size() == 10) {
            FUZZ_CHECK(shown.substr(0, 10) == std::string(stored.substr(8, 2)) + "." +
                                                  std::string(stored.substr(5, 2)) + "." +
                                                  std::string(stored.substr(0, 4)));
            FUZZ_CHECK(shown.substr(10) == "  00:00 UTC");
        }
    }
    return 0;
}
