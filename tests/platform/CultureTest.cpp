/*
 * Pins down the text and date arithmetic of Culture, DateTime and roundHalfEven, mostly through
 * tables of inputs and exact results. Seconds since 1970 become civil fields, the fields become
 * text in one fixed culture, and the strict parsers must bring the same fields back or give
 * nullopt. Nothing may depend on the process locale, so one test swaps it and puts it back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <locale>
#include <optional>
#include <string>
#include <utility>

#include "platform/Culture.h"

using engine::Culture;
using engine::DateTime;

namespace {

struct CivilCase {
    int64_t seconds;
    DateTime civil;
};

// The row for -1 needs the day to be found by rounding down: dividing by 86400 with truncation
// would give day 0, while the right answer is the last second of 1969-12-31. Each row is checked
// in both directions, so a pair of mistakes that cancel out in a round trip still shows.
TEST(CultureTest, SecondsAndCivilDateTimeConvertBothWays) {
    const CivilCase cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {-1, {1969, 12, 31, 23, 59, 59}},
        {951782400, {2000, 2, 29, 0, 0, 0}},  // leap day of a century year
        {1514764800, {2018, 1, 1, 0, 0, 0}},  // the online season's anchor
        {1767225600 + 3 * 3600 + 7, {2026, 1, 1, 3, 0, 7}},
        {2147483647, {2038, 1, 19, 3, 14, 7}},  // the last second a 32-bit stamp holds
        {4102444799, {2099, 12, 31, 23, 59, 59}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(DateTime::fromSeconds(c.seconds), c.civil);
        EXPECT_EQ(c.civil.toSeconds(), c.seconds);
    }
}

TEST(CultureTest, DayArithmeticCrossesMonthAndYearEnds) {
    EXPECT_EQ((DateTime{2024, 2, 28}.addDays(1)), (DateTime{2024, 2, 29}));
    EXPECT_EQ((DateTime{2023, 2, 28}.addDays(1)), (DateTime{2023, 3, 1}));
    EXPECT_EQ((DateTime{2025, 12, 31, 22, 0, 0}.addDays(1)), (DateTime{2026, 1, 1, 22, 0, 0}));
    // The eight years 2018 to 2025 hold 8 * 365 = 2920 days plus the leap days of 2020 and 2024,
    // which makes 2922.
    EXPECT_EQ((DateTime{2026, 1, 1}.dayNumber() - DateTime{2018, 1, 1}.dayNumber()), 2922);
}

// Seven digits are counted from the first significant one, not from the decimal point, so
// 1234.56789 keeps three decimals and 2.1234567 keeps six. Trailing zeros and a bare point are
// dropped, as 12.0 gives "12". The limit also hides float noise: 2.1f widened to double is about
// 2.0999999, which rounds back to "2.1".
TEST(CultureTest, GeneralFormKeepsAtMostTheSignificantDigitsAskedFor) {
    const std::pair<double, const char*> cases[] = {
        {3.5, "3.5"}, {12.0, "12"}, {2.1234567, "2.123457"}, {2.5f, "2.5"}, {2.1f, "2.1"}, {1.0, "1"},
        {-0.25, "-0.25"}, {4634.999, "4634.999"}, {1234.56789, "1234.568"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(Culture::general(value, 7), text) << value;
}

TEST(CultureTest, FormatsTheTwoDateFormsWithZeroPadding) {
    DateTime d{2026, 1, 5, 7, 3, 9};
    EXPECT_EQ(Culture::shortDate(d), "01/05/2026");
    EXPECT_EQ(Culture::dateTime(d), "01/05/2026 07:03:09");
    EXPECT_EQ(Culture::dateTime({2025, 12, 31, 23, 59, 59}), "12/31/2025 23:59:59");
}

struct ParseCase {
    const char* text;
    std::optional<DateTime> expected;
};

// Strict means exactly ten characters in month/day/year order, with a real calendar day. Missing
// leading zeros, other separators and surrounding spaces all give nullopt, and so does a year of
// 0000.
TEST(CultureTest, ParsesTheShortDateStrictly) {
    const ParseCase cases[] = {
        {"01/05/2026", DateTime{2026, 1, 5}},
        {"02/29/2024", DateTime{2024, 2, 29}},
        {"12/31/9999", DateTime{9999, 12, 31}},
        {"02/29/2023", std::nullopt},  // no such day
        {"13/01/2024", std::nullopt},
        {"00/10/2024", std::nullopt},
        {"01/00/2024", std::nullopt},
        {"01/05/0000", std::nullopt},
        {"14/03/2026", std::nullopt},  // day first, as another culture writes it
        {"1/5/2026", std::nullopt},
        {"01-05-2026", std::nullopt},
        {"2026-01-05", std::nullopt},
        {"01/05/26", std::nullopt},
        {" 01/05/2026", std::nullopt},
        {"01/05/2026 ", std::nullopt},
        {"01/05/2026 00:00:00", std::nullopt},
        {"0a/05/2026", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Culture::parseShortDate(c.text), c.expected);
    }
}

// Both halves have to be present and in range. Hour 24 and second 60 are refused, not carried into
// the next day or minute.
TEST(CultureTest, ParsesTheFullDateTimeStrictly) {
    const ParseCase cases[] = {
        {"01/05/2026 07:03:09", DateTime{2026, 1, 5, 7, 3, 9}},
        {"12/31/2025 23:59:59", DateTime{2025, 12, 31, 23, 59, 59}},
        {"01/05/2026 24:00:00", std::nullopt},
        {"01/05/2026 23:60:00", std::nullopt},
        {"01/05/2026 23:59:60", std::nullopt},
        {"01/05/2026 7:03:09", std::nullopt},
        {"01/05/2026T07:03:09", std::nullopt},
        {"01/05/2026 07:03", std::nullopt},
        {"01/05/2026 07:03:09 PM", std::nullopt},
        {"02/30/2026 07:03:09", std::nullopt},
        {"01/05/2026", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Culture::parseDateTime(c.text), c.expected);
    }
}

TEST(CultureTest, FormattedDatesReadBackUnchanged) {
    for (int64_t s : {int64_t{0}, int64_t{951782400}, int64_t{1767225600 + 86399}, int64_t{2147483647}}) {
        DateTime d = DateTime::fromSeconds(s);
        EXPECT_EQ(Culture::parseDateTime(Culture::dateTime(d)), d);
        // The short form carries no time, so it can only be compared with the date part of d.
        EXPECT_EQ(Culture::parseShortDate(Culture::shortDate(d)), d.date());
    }
}

// 3723 seconds are 1 h, 2 min and 3 s, so every time field gets a different digit and a swap of
// two fields would show.
TEST(CultureTest, WritesIso8601UtcWithTheZoneDesignator) {
    EXPECT_EQ(Culture::iso8601Utc(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(Culture::iso8601Utc(1767225600 + 3723), "2026-01-01T01:02:03Z");
    EXPECT_EQ(Culture::iso8601Utc(-1), "1969-12-31T23:59:59Z");
}

// The sign takes no part in the grouping: -999 stays free of a comma. The smallest int64_t has no
// positive counterpart in its own type, so the digits cannot be obtained by simply negating the
// value.
TEST(CultureTest, GroupsWholeNumbersByThousands) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {28000, "28,000"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {-999, "-999"},
        {-1250, "-1,250"},
        {-1000000, "-1,000,000"},
        {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(Culture::groupedInt(value), text) << value;
}

// The width is a minimum number of digits. A longer number is kept whole, as 123 is for two
// digits, and the minus sign is not counted, so -5 becomes "-05".
TEST(CultureTest, PadsWithZerosAheadOfTheDigitsNotTheSign) {
    EXPECT_EQ(Culture::twoDigits(0), "00");
    EXPECT_EQ(Culture::twoDigits(5), "05");
    EXPECT_EQ(Culture::twoDigits(59), "59");
    EXPECT_EQ(Culture::twoDigits(123), "123");
    EXPECT_EQ(Culture::twoDigits(-5), "-05");
    EXPECT_EQ(Culture::zeroPadded(7, 3), "007");
    EXPECT_EQ(Culture::zeroPadded(7, 0), "7");
}

// A process locale with "," as the decimal point and "." between groups.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds one character whose value is 3, not the digit '3'. The last group size
    // repeats, so this groups by threes all the way up.
    std::string do_grouping() const override { return "\3"; }
};

TEST(CultureTest, NumbersIgnoreTheProcessLocale) {
    // The new locale takes ownership of the facet and deletes it with its last user, so there is
    // no delete here. global returns the locale it replaces, which has to be set again at the end
    // or later tests would run with a decimal comma.
    std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    EXPECT_EQ(Culture::fixed(1.5, 2), "1.50");
    EXPECT_EQ(Culture::number(0.5f), "0.5");
    EXPECT_EQ(Culture::groupedInt(28000), "28,000");
    EXPECT_EQ(Culture::parseNumber("2.25"), 2.25);
    EXPECT_EQ(Culture::parseNumber("2,25"), std::nullopt);
    std::locale::global(saved);
}

// number writes the fewest digits that still identify the float: 0.1f gives "0.1", not the longer
// digits it has as a double. In fixed, 0.375 is an exact half like 0.125, but its even neighbour
// lies above, hence "0.38".
TEST(CultureTest, FormatsFloatsShortestAndFixed) {
    EXPECT_EQ(Culture::number(6.0f), "6");
    EXPECT_EQ(Culture::number(0.1f), "0.1");
    EXPECT_EQ(Culture::number(-2.75f), "-2.75");
    EXPECT_EQ(Culture::fixed(3.0, 0), "3");
    EXPECT_EQ(Culture::fixed(0.125, 2), "0.12");  // an exact binary half goes to even
    EXPECT_EQ(Culture::fixed(0.375, 2), "0.38");
    EXPECT_EQ(Culture::fixed(2.675, 2), "2.67");  // 2.675 is stored a little below itself
}

// The number has to use up the whole text. "1.5x" is refused instead of being read as 1.5, and so
// are the words for infinity and not-a-number.
TEST(CultureTest, ParsesOnlyAWholePlainNumber) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1.5", 1.5},           {"-2", -2.0},           {"0", 0.0},
        {"1e3", 1000.0},        {"", std::nullopt},     {"abc", std::nullopt},
        {"1.5x", std::nullopt}, {" 1.5", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Culture::parseNumber(text), expected) << text;
}

TEST(CultureTest, RoundsHalvesToEven) {
    const std::pair<double, double> cases[] = {
        {0.5, 0.0},   {1.5, 2.0},    {2.5, 2.0},    {3.5, 4.0},      {-0.5, -0.0}, {-1.5, -2.0},
        {-2.5, -2.0}, {2.4999, 2.0}, {2.5001, 3.0}, {-2.5001, -3.0}, {7.0, 7.0},   {1e300, 1e300},
    };
    // This compares with ==, which treats 0.0 and -0.0 as equal, so the row for -0.5 does not
    // check the sign of the zero. The row for 1e300 lies far beyond any integer type and has to
    // come back unchanged.
    for (const auto& [x, expected] : cases) EXPECT_EQ(engine::roundHalfEven(x), expected) << x;
    EXPECT_EQ(engine::roundHalfEven(2.5f), 2.0f);
    EXPECT_EQ(engine::roundHalfEven(1.99999f), 2.0f);
}

DateTime isoAt(int32_t y, int32_t mo, int32_t d, int32_t h = 0, int32_t mi = 0, int32_t s = 0) {
    return {y, mo, d, h, mi, s};
}

// An offset is subtracted to reach UTC: 01:20:30+03:00 is 22:20:30 on the day before, and
// 23:30-01:00 runs into the next year. Fractions of a second are cut off, and a text without a
// zone keeps its fields as written.
TEST(Iso8601, ReadsWhatJsonWritersWrite) {
    struct Case {
        const char* text;
        DateTime expected;
    };
    const Case cases[] = {{"2024-05-17T10:20:30Z", isoAt(2024, 5, 17, 10, 20, 30)},
                          {"2024-05-17T10:20:30.1234567Z", isoAt(2024, 5, 17, 10, 20, 30)},
                          {"2024-05-17T10:20:30", isoAt(2024, 5, 17, 10, 20, 30)},
                          {"2024-05-17T01:20:30+03:00", isoAt(2024, 5, 16, 22, 20, 30)},
                          {"2024-12-31T23:30:00-01:00", isoAt(2025, 1, 1, 0, 30, 0)},
                          {"2024-02-29T00:00:00Z", isoAt(2024, 2, 29)}};
    for (const auto& c : cases) {
        auto t = Culture::parseIso8601(c.text);
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(*t, c.expected) << c.text;
    }
}

// A point needs at least one digit after it, and an offset needs two-digit hours and minutes.
TEST(Iso8601, RejectsOtherText) {
    for (const char* bad : {"", "2024-05-17", "2024-05-17 10:20:30Z", "2024-13-01T00:00:00Z", "2023-02-29T00:00:00Z",
                            "2024-05-17T24:00:00Z", "2024-05-17T10:60:00Z", "0000-01-01T00:00:00Z",
                            "2024-05-17T10:20:30Zx", "2024-05-17T10:20:30.Z", "2024-05-17T10:20:30+3:00",
                            "2024-05-17T10:20:30+03", "24-05-17T10:20:30Z", "05/17/2024 10:20:30", "garbage"})
        EXPECT_FALSE(Culture::parseIso8601(bad)) << bad;
}

TEST(Iso8601, ReadsBackTheCultureForm) {
    // 2038-01-19 03:14:08 is one second past what a signed 32-bit count can hold, so this row
    // fails if the seconds pass through such a type.
    for (DateTime t : {isoAt(2024, 5, 17, 10, 20, 30), isoAt(1970, 1, 1), isoAt(2038, 1, 19, 3, 14, 8), isoAt(9999, 12, 31, 23, 59, 59)}) {
        std::string text = Culture::iso8601Utc(t.toSeconds());
        auto back = Culture::parseIso8601(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, t) << text;
    }
}

}  // namespace
