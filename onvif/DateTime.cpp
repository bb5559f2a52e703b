/*
 * Reads and writes xs:dateTime texts. Two small helpers advance a shared cursor over fixed-width
 * digits and single separators. parseDateTime chains them, stops at the first mismatch, and
 * requires the whole text to be consumed; only then does it check field ranges through
 * std::chrono. formatDateTime does the reverse and always prints UTC with a Z.
 */
#include "onvif/DateTime.h"

#include <charconv>
#include <cstdio>

namespace onvif {

namespace {

// Reads exactly `digits` decimal digits at pos.
bool readNumber(std::string_view text, std::size_t& pos, std::size_t digits, int& out) {
    // The bounds check comes first, so a short text fails instead of being read past its end; pos
    // moves only on success.
    if (pos + digits > text.size()) return false;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += digits;
    out = value;
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

std::optional<SystemTime> parseDateTime(std::string_view text) {
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readNumber(text, pos, 4, year) || !expect(text, pos, '-') ||
        !readNumber(text, pos, 2, month) || !expect(text, pos, '-') ||
        !readNumber(text, pos, 2, day) || !expect(text, pos, 'T') ||
        !readNumber(text, pos, 2, hour) || !expect(text, pos, ':') ||
        !readNumber(text, pos, 2, minute) || !expect(text, pos, ':') ||
        !readNumber(text, pos, 2, second))
        return std::nullopt;
    // Fraction digits are weighted 100, 10 and 1, so ".117" gives 117 ms and ".5" gives 500. From
    // the fourth digit on the scale is 0, so later digits are consumed but add nothing.
    int millis = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int scale = 100;
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            millis += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start) return std::nullopt;
    }
    int offsetMinutes = 0;
    if (pos < text.size()) {
        if (text[pos] == 'Z') {
            ++pos;
        } else if (text[pos] == '+' || text[pos] == '-') {
            const int sign = text[pos] == '+' ? 1 : -1;
            ++pos;
            int oh = 0, om = 0;
            // An offset must be exactly ±hh:mm with hours up to 14; "+01:00" gives 60 and "-05:30"
            // gives -330, and subtracting it below turns local time into UTC.
            if (!readNumber(text, pos, 2, oh) || !expect(text, pos, ':') ||
                !readNumber(text, pos, 2, om) || oh > 14 || om > 59)
                return std::nullopt;
            offsetMinutes = sign * (oh * 60 + om);
        } else {
            return std::nullopt;
        }
    }
    // Anything left after the zone, or after the seconds when there is no zone, rejects the whole
    // text.
    if (pos != text.size()) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // year_month_day::ok rejects month 13 or February 30 using leap-year rules; second 60 passes
    // and lands on the next minute.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second) + std::chrono::milliseconds(millis) -
           std::chrono::minutes(offsetMinutes);
}

std::string formatDateTime(SystemTime time, bool milliseconds) {
    // Flooring to milliseconds and then to days keeps instants before 1970 on the right day, so ms
    // - days stays within one day as hh_mm_ss expects.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(time);
    const auto days = std::chrono::floor<std::chrono::days>(ms);
    const std::chrono::year_month_day date(days);
    const std::chrono::hh_mm_ss clock(ms - days);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    std::string out = buffer;
    if (milliseconds) {
        std::snprintf(buffer, sizeof buffer, ".%03d", static_cast<int>(clock.subseconds().count()));
        out += buffer;
    }
    return out + 'Z';
}

}  // namespace onvif
