/*
 * Checks the helpers for dates, JSON and shuffling. Next is tested with a table of start dates and
 * target weekdays, and its results are passed back through dayOfWeek, which has its own table of
 * known dates. The JSON tests separate an empty dictionary from a failed parse. The shuffle tests
 * look at repeatability per seed, at loss or duplication of elements, and at how evenly orders
 * come up.
 */
#include "core/Extensions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>

namespace {

engine::DateTime at(int32_t y, int32_t mo, int32_t d, int32_t h = 0, int32_t mi = 0, int32_t s = 0) {
    return {y, mo, d, h, mi, s};
}

struct NextCase {
    const char* name;
    engine::DateTime from;
    DayOfWeek weekday;
    engine::DateTime expected;
};
// GoogleTest finds this by argument lookup and prints the case name instead of raw bytes.
void PrintTo(const NextCase& c, std::ostream* os) { *os << c.name; }

class NextTest : public ::testing::TestWithParam<NextCase> {};

TEST_P(NextTest, LandsOnTheWeekdayKeepingTheTime) {
    const NextCase& c = GetParam();
    engine::DateTime next = Extensions::Next(c.from, c.weekday);
    EXPECT_EQ(next, c.expected) << engine::Culture::dateTime(next);
    EXPECT_EQ(Extensions::dayOfWeek(next), c.weekday);
}

// The step is one to seven days, never zero: Saturday 1 June gives 8 June, while Wednesday 5 June
// moves three days to the same date. The lambda at the end turns each name into part of the test
// name, so names must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Weekdays, NextTest,
    ::testing::Values(
        NextCase{"SaturdayToSaturdayIsAWeek", at(2024, 6, 1, 10, 30, 15), DayOfWeek::Saturday, at(2024, 6, 8, 10, 30, 15)},
        NextCase{"FridayToSaturdayIsNextDay", at(2024, 5, 31, 23, 59, 59), DayOfWeek::Saturday, at(2024, 6, 1, 23, 59, 59)},
        NextCase{"SundayToSaturday", at(2024, 6, 2, 8), DayOfWeek::Saturday, at(2024, 6, 8, 8)},
        NextCase{"WednesdayToSaturday", at(2024, 6, 5), DayOfWeek::Saturday, at(2024, 6, 8)},
        NextCase{"SaturdayToSunday", at(2024, 6, 1, 12), DayOfWeek::Sunday, at(2024, 6, 2, 12)},
        NextCase{"MondayToSunday", at(2024, 6, 3), DayOfWeek::Sunday, at(2024, 6, 9)},
        NextCase{"AcrossYearEnd", at(2024, 12, 31, 18, 5), DayOfWeek::Saturday, at(2025, 1, 4, 18, 5)},
        NextCase{"IntoLeapDay", at(2024, 2, 28, 7), DayOfWeek::Thursday, at(2024, 2, 29, 7)},
        NextCase{"OverMissingLeapDay", at(2023, 2, 28, 7), DayOfWeek::Wednesday, at(2023, 3, 1, 7)},
        NextCase{"Before1970", at(1969, 12, 31, 23), DayOfWeek::Thursday, at(1970, 1, 1, 23)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DayOfWeek, FollowsTheCivilCalendar) {
    struct Case {
        engine::DateTime date;
        DayOfWeek expected;
    };
    // The dates sit on edges of calendar arithmetic. One second before 1970 must round down to
    // Wednesday, not towards zero into Thursday. 2000 is a leap year and 2100 is not, and 03:14:08
    // on 19 January 2038 is one second beyond a signed 32-bit count.
    const Case cases[] = {{at(1970, 1, 1), DayOfWeek::Thursday},       {at(1969, 12, 31, 23, 59, 59), DayOfWeek::Wednesday},
                          {at(2000, 2, 29), DayOfWeek::Tuesday},       {at(2024, 6, 1, 12), DayOfWeek::Saturday},
                          {at(2024, 6, 2), DayOfWeek::Sunday},         {at(2038, 1, 19, 3, 14, 8), DayOfWeek::Tuesday},
                          {at(2100, 3, 1), DayOfWeek::Monday}};
    for (const auto& c : cases) EXPECT_EQ(Extensions::dayOfWeek(c.date), c.expected) << engine::Culture::dateTime(c.date);
}

TEST(DictionaryFromJson, ValuesKeepTheirKind) {
    auto dict = Extensions::dictionaryFromJson(
        R"({"coins": 500, "ratio": 1.5, "freeCar": "Hornet", "nested": {"a": 1}, "list": [1, 2], "flag": true, "none": null})");
    // Stops here on a failed parse, since the lines below dereference the result.
    ASSERT_TRUE(dict);
    ASSERT_EQ(dict->size(), 7u);
    EXPECT_TRUE(dict->at("coins").is_number_integer());
    EXPECT_EQ(dict->at("coins").get<int>(), 500);
    EXPECT_TRUE(dict->at("ratio").is_number_float());
    EXPECT_TRUE(dict->at("freeCar").is_string());
    EXPECT_EQ(dict->at("freeCar").get<std::string>(), "Hornet");
    EXPECT_TRUE(dict->at("nested").is_object());
    EXPECT_EQ(dict->at("nested").at("a").get<int>(), 1);
    EXPECT_TRUE(dict->at("list").is_array());
    EXPECT_TRUE(dict->at("flag").is_boolean());
    EXPECT_TRUE(dict->at("none").is_null());
}

TEST(DictionaryFromJson, EmptyObjectIsAnEmptyDictionary) {
    auto dict = Extensions::dictionaryFromJson(" {} ");
    ASSERT_TRUE(dict);
    EXPECT_TRUE(dict->empty());
}

TEST(DictionaryFromJson, AnythingButAnObjectFails) {
    // Some of these are valid JSON, such as 42 or [1, 2], but the top level must be an object. The
    // rest are malformed: a trailing comma, single quotes, a comment, or bytes that are not UTF-8.
    for (const char* text : {"", "   ", "[1, 2]", "[{\"a\": 1}]", "\"text\"", "42", "null", "true", "{", "{\"a\": 1,}",
                             "{\"a\": 1} trailing", "{'a': 1}", "{\"a\": 1 /* note */}", "\xff\xfe"}) {
        // Failure has to show as an empty result, not as an exception.
        EXPECT_NO_THROW(EXPECT_FALSE(Extensions::dictionaryFromJson(text)) << text);
    }
}

TEST(Shuffle, FixedSeedGivesTheSamePermutation) {
    std::vector<int> original(50);
    std::iota(original.begin(), original.end(), 0);
    for (uint32_t seed : {0u, 1u, 42u, 0xFFFFFFFFu}) {
        std::vector<int> a = original, b = original;
        Extensions::Shuffle(a, seed);
        Extensions::Shuffle(b, seed);
        EXPECT_EQ(a, b) << seed;
        // With 50 elements an unchanged order is practically impossible, so equality would mean
        // nothing was shuffled.
        EXPECT_NE(a, original) << seed;
        // Sorting back to the original proves that no element was lost or doubled.
        std::vector<int> sorted = a;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, original) << seed;
    }
    std::vector<int> a = original, b = original;
    Extensions::Shuffle(a, 7);
    Extensions::Shuffle(b, 8);
    EXPECT_NE(a, b);
}

TEST(Shuffle, EveryOrderOfThreeIsReachedEvenly) {
    // Picking k below n - 1 instead of below n would never leave an element in place.
    std::map<std::vector<char>, int> seen;
    const int runs = 6000;
    for (int seed = 0; seed < runs; ++seed) {
        std::vector<char> v{'a', 'b', 'c'};
        Extensions::Shuffle(v, static_cast<uint32_t>(seed));
        ++seen[v];
    }
    // Checked before the loop because an order that never came up has no entry to fail on. Three
    // elements have 3! = 6 orders.
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen) {
        // 6000 / 6 = 1000 expected per order, so counts must lie strictly between 800 and 1200.
        // The seeds are fixed, so the outcome does not vary between runs of the same build.
        EXPECT_GT(count, runs / 6 * 8 / 10) << std::string(order.begin(), order.end());
        EXPECT_LT(count, runs / 6 * 12 / 10) << std::string(order.begin(), order.end());
    }
}

TEST(Shuffle, ShortListsAndMoveOnlyElements) {
    std::vector<int> empty;
    // Zero elements is the edge where an unsigned size minus one would wrap around.
    Extensions::Shuffle(empty, 3);
    EXPECT_TRUE(empty.empty());
    std::vector<int> one{5};
    Extensions::Shuffle(one, 3);
    EXPECT_EQ(one, std::vector<int>{5});

    // unique_ptr cannot be copied, so this compiles only if Shuffle moves or swaps. No seed is
    // given, so only the sorted contents can be compared.
    std::vector<std::unique_ptr<int>> owned;
    for (int i = 0; i < 10; ++i) owned.push_back(std::make_unique<int>(i));
    Extensions::Shuffle(owned);
    std::vector<int> values;
    for (const auto& p : owned) values.push_back(*p);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
