/*
 * Converts dates and numbers to and from text in one fixed form, without consulting the process
 * locale. Dates go through a plain calendar struct that std::chrono turns into days and back. The
 * parsers read digits at strict positions first and test the calendar afterwards, so text of the
 * right shape can still be refused. Numbers go through to_chars and from_chars, and integers are
 * built by hand from a magnitude and a sign.
 */
#include "platform/Culture.h"

#include <charconv>
#include <chrono>
#include <system_error>

namespace engine {
namespace {

std::string digits(int64_t value, int width) { return Culture::zeroPadded(value, width); }

// Exactly `count` ASCII digits at `pos`; no sign, no spaces.
bool readDigits(std::string_view text, size_t pos, size_t count, int32_t& out) {
    if (pos + count > text.size()) return false;
    int32_t v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // Written only on success, so a failed read leaves the caller's value as it was.
    out = v;
    return true;
}

// Exactly `count` digits at `pos`, moving `pos` past them.
bool takeDigits(std::string_view text, size_t& pos, size_t count, int32_t& out) {
    if (!readDigits(text, pos, count, out)) return false;
    pos += count;
    return true;
}

bool take(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// Checks the shape of the first ten characters only. "99/99/2024" passes here, so callers must
// still call isValid.
std::optional<DateTime> parseDatePart(std::string_view text) {
    DateTime d;
    if (text.size() < 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
    if (!readDigits(text, 0, 2, d.month) || !readDigits(text, 3, 2, d.day) || !readDigits(text, 6, 4, d.year))
        return std::nullopt;
    return d;
}

}  // namespace

DateTime DateTime::fromSeconds(int64_t secondsSinceEpoch) {
    namespace chr = std::chrono;
    chr::sys_seconds tp{chr::seconds{secondsSinceEpoch}};
    // Floor rather than truncation keeps times before 1970 right: -1 falls on day -1 with 86399
    // seconds left, giving 1969-12-31 23:59:59.
    chr::sys_days dayStart = chr::floor<chr::days>(tp);
    chr::year_month_day ymd{dayStart};
    chr::hh_mm_ss<chr::seconds> hms{tp - dayStart};
    return {static_cast<int32_t>(int(ymd.year())),       static_cast<int32_t>(unsigned(ymd.month())),
            static_cast<int32_t>(unsigned(ymd.day())),   static_cast<int32_t>(hms.hours().count()),
            static_cast<int32_t>(hms.minutes().count()), static_cast<int32_t>(hms.seconds().count())};
}

int64_t DateTime::dayNumber() const {
    namespace chr = std::chrono;
    // Expects a real date; isValid is the test for that.
    chr::year_month_day ymd{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                            chr::day{static_cast<unsigned>(day)}};
    return chr::sys_days{ymd}.time_since_epoch().count();
}

int64_t DateTime::toSeconds() const {
    return dayNumber() * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
}

bool DateTime::isValid() const {
    // Tested before the casts below, because chrono's month and day hold only small unsigned
    // values and an out-of-range number might not survive the conversion.
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    namespace chr = std::chrono;
    chr::year_month_day ymd{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                            chr::day{static_cast<unsigned>(day)}};
    // ok() knows month lengths and leap years: February 29 passes in 2024 and fails in 2023. A
    // second of 60 is refused, so leap seconds are not accepted.
    return ymd.ok() && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

std::string Culture::shortDate(const DateTime& d) {
    return digits(d.month, 2) + "/" + digits(d.day, 2) + "/" + digits(d.year, 4);
}

std::string Culture::dateTime(const DateTime& d) {
    return shortDate(d) + " " + digits(d.hour, 2) + ":" + digits(d.minute, 2) + ":" + digits(d.second, 2);
}

std::optional<DateTime> Culture::parseShortDate(std::string_view text) {
    if (text.size() != 10) return std::nullopt;
    auto d = parseDatePart(text);
    // Four digits can spell year 0000, which chrono accepts, hence the separate lower limit.
    if (!d || d->year < 1 || !d->isValid()) return std::nullopt;
    return d;
}

std::optional<DateTime> Culture::parseDateTime(std::string_view text) {
    // The length is tested first, so the fixed indices that follow stay inside the text.
    if (text.size() != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':') return std::nullopt;
    auto d = parseDatePart(text);
    if (!d) return std::nullopt;
    if (!readDigits(text, 11, 2, d->hour) || !readDigits(text, 14, 2, d->minute) || !readDigits(text, 17, 2, d->second))
        return std::nullopt;
    if (d->year < 1 || !d->isValid()) return std::nullopt;
    return d;
}

std::string Culture::iso8601Utc(int64_t utcSeconds) {
    DateTime d = DateTime::fromSeconds(utcSeconds);
    return digits(d.year, 4) + "-" + digits(d.month, 2) + "-" + digits(d.day, 2) + "T" + digits(d.hour, 2) + ":" +
           digits(d.minute, 2) + ":" + digits(d.second, 2) + "Z";
}

std::optional<DateTime> Culture::parseIso8601(std::string_view text) {
    DateTime d;
    size_t pos = 0;
    // Each step moves pos only when it succeeds, and the chain stops at the first mismatch.
    if (!takeDigits(text, pos, 4, d.year) || !take(text, pos, '-') || !takeDigits(text, pos, 2, d.month) ||
        !take(text, pos, '-') || !takeDigits(text, pos, 2, d.day) || !take(text, pos, 'T') ||
        !takeDigits(text, pos, 2, d.hour) || !take(text, pos, ':') || !takeDigits(text, pos, 2, d.minute) ||
        !take(text, pos, ':') || !takeDigits(text, pos, 2, d.second))
        return std::nullopt;
    if (pos < text.size() && text[pos] == '.') {
        size_t start = ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        // A point must be followed by at least one digit.
        if (pos == start) return std::nullopt;
    }
    int64_t offset = 0;
    if (pos < text.size()) {
        char c = text[pos++];
        if (c == '+' || c == '-') {
            int32_t oh = 0, om = 0;
            if (!takeDigits(text, pos, 2, oh) || !take(text, pos, ':') || !takeDigits(text, pos, 2, om) || oh > 23 ||
                om > 59)
                return std::nullopt;
            // The sign covers hours and minutes alike: "-03:30" gives -12600.
            offset = (c == '+' ? 1 : -1) * (int64_t{oh} * 3600 + om * 60);
        } else if (c != 'Z') {
            return std::nullopt;
        }
    }
    // Anything left after the zone is refused, and the date is checked before any arithmetic is
    // done on it.
    if (pos != text.size() || d.year < 1 || !d.isValid()) return std::nullopt;
    // Local time is UTC plus the offset, so the offset is taken away: 01:00 at "+02:00" becomes
    // 23:00 on the day before.
    return offset == 0 ? d : d.addSeconds(-offset);
}

std::string Culture::groupedInt(int64_t value) {
    // Through the unsigned magnitude so the most negative value has one too.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string plain = std::to_string(magnitude);
    std::string out;
    out.reserve(plain.size() + plain.size() / 3 + 1);
    if (value < 0) out.push_back('-');
    for (size_t i = 0; i < plain.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three. For 28000 that
        // is at i = 2, with three left: "28,000".
        if (i > 0 && (plain.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(plain[i]);
    }
    return out;
}

std::string Culture::zeroPadded(int64_t value, int width) {
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string plain = std::to_string(magnitude);
    std::string out = value < 0 ? "-" : "";
    // Width counts digits and not the sign, so -5 at width 2 becomes "-05". Longer numbers are
    // never cut.
    if (static_cast<int>(plain.size()) < width) out.append(static_cast<size_t>(width) - plain.size(), '0');
    return out + plain;
}

std::string Culture::fixed(double value, int decimals) {
    // The largest double has 309 digits before the point, which leaves room for about 200
    // decimals. If the text does not fit, the shortest form is returned instead.
    char buf[512];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    if (ec != std::errc{}) return number(value);
    return std::string(buf, end);
}

std::string Culture::general(double value, int significantDigits) {
    char buf[64];
    // The general format switches to an exponent when the number is too large for the precision:
    // 1234567 with 3 digits gives "1.23e+06".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general,
                                   significantDigits < 1 ? 1 : significantDigits);
    return ec == std::errc{} ? std::string(buf, end) : number(value);
}

std::string Culture::number(float value) {
    char buf[64];
    // With no format given, to_chars writes the shortest text that reads back exactly. The float
    // overload matters: 0.1f gives "0.1", while the same value widened to double would need many
    // more digits.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc{} ? std::string(buf, end) : std::string();
}

std::string Culture::number(double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc{} ? std::string(buf, end) : std::string();
}

std::optional<double> Culture::parseNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // from_chars stops quietly at the first character it cannot use, so the end pointer is
    // compared to refuse "12x". It also reads "inf" and "nan", which the finite test turns away,
    // and reports an error for numbers out of range such as "1e999".
    if (ec != std::errc{} || ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace engine
