#pragma once
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// A civil date and time with no zone attached: a local wall time or a UTC one, whichever the
// caller took. Seconds count from 1970-01-01 00:00 on the same civil calendar.
struct DateTime {
    int32_t year = 1970;
    int32_t month = 1;  // 1..12
    int32_t day = 1;    // 1..31
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;

    static DateTime fromSeconds(int64_t secondsSinceEpoch);
    int64_t toSeconds() const;
    // Days since 1970-01-01 of the date part.
    int64_t dayNumber() const;

    DateTime date() const { return {year, month, day, 0, 0, 0}; }
    DateTime addDays(int64_t days) const { return fromSeconds(toSeconds() + days * 86400); }
    DateTime addSeconds(int64_t seconds) const { return fromSeconds(toSeconds() + seconds); }
    bool isValid() const;

    auto operator<=>(const DateTime&) const = default;
};

// The one culture the game writes and reads everything in, whatever the process locale says,
// so a stored date or number never changes meaning with the device's settings.
class Culture {
public:
    // "MM/dd/yyyy"
    static std::string shortDate(const DateTime& d);
    // "MM/dd/yyyy HH:mm:ss"
    static std::string dateTime(const DateTime& d);
    // Strict: exactly the form above and a real calendar date; anything else is nothing.
    static std::optional<DateTime> parseShortDate(std::string_view text);
    static std::optional<DateTime> parseDateTime(std::string_view text);

    // "yyyy-MM-ddTHH:mm:ssZ" of a UTC second.
    static std::string iso8601Utc(int64_t utcSeconds);
    // ISO 8601 as JSON writers put dates: "yyyy-MM-ddTHH:mm:ss", an optional fraction (dropped),
    // then "Z" or "+hh:mm"/"-hh:mm" (converted to UTC) or nothing (taken as it stands).
    // Nothing for any other text or a date that does not exist.
    static std::optional<DateTime> parseIso8601(std::string_view text);

    // "N0": whole number with "," between groups of three ("28,000", "-1,250").
    static std::string groupedInt(int64_t value);
    // "{0:00}"-style: at least `width` digits, zeros in front; the sign stays ahead of them.
    static std::string zeroPadded(int64_t value, int width);
    static std::string twoDigits(int64_t value) { return zeroPadded(value, 2); }

    // Fixed point with "." and exactly `decimals` places, rounded on the exact binary value.
    static std::string fixed(double value, int decimals);
    // General form with at most `significantDigits` significant digits and no trailing zeros:
    // 3.5, 12, 2.123457 for 7.
    static std::string general(double value, int significantDigits);
    // Shortest text that reads back as the same float, "." as the decimal point.
    static std::string number(float value);
    static std::string number(double value);
    // Whole text as a number in this culture; nothing on any stray character.
    static std::optional<double> parseNumber(std::string_view text);
};

// Nearest whole number, an exact half going to the even neighbour (2.5 -> 2, 3.5 -> 4),
// independent of the floating-point environment's rounding mode.
template <typename F>
F roundHalfEven(F x) {
    if (!std::isfinite(x)) return x;
    F lower = std::floor(x);
    F diff = x - lower;
    if (diff < F(0.5)) return lower;
    if (diff > F(0.5)) return lower + F(1);
    return std::fmod(lower, F(2)) == F(0) ? lower : lower + F(1);
}

}  // namespace engine
