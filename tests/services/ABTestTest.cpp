/*
 * Checks how a stored random number puts a player into a group, and how that group reaches the
 * analytics records. An ABTest looks up its number in the preferences under "abr_" and its name,
 * and draws and stores one if it is missing or negative. The tests therefore write the number
 * first, then ask the ABTest itself, or start Analytics with a list of tests and ask it or read
 * its last record. Loops that start Analytics again reset the engine before each case.
 */
#include "services/ABTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/ServerConfig.h"
#include "services/Analytics.h"
#include "support/EngineFixture.h"

using namespace Kestrona::Analytics;
using engine::Debug;

namespace {

class ABTestTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::ServerConfig::reset();  // offline: nothing here is sent
    }
    void TearDown() override {
        engine::ServerConfig::reset();
        EngineFixture::TearDown();
    }

    // The first test takes in numbers below 1.0 and splits them into four groups; the second takes
    // in those below 0.5 as a single group.
    static std::vector<ABTest> gameTests() {
        return {ABTest(1.0f, "interstitialInterval", 4), ABTest(0.5f, "mainMenuButtonColors", 1)};
    }
    static void start(std::vector<ABTest> tests, LogLevel level = LogLevel::WARNING) {
        Analytics::Builder()
            .SetBundleIdentifier("com.vantoria.ride")
            .SetBundleVersion("v1.56.0")
            .SetAbTests(std::move(tests))
            .SetLogLevel(level)
            .Build();
    }
    // The ordered type keeps the fields as they were written. The log must hold at least one
    // record, as back() on an empty one is undefined.
    static nlohmann::ordered_json lastRecord() { return nlohmann::ordered_json::parse(Analytics::eventLog().back()); }
};

struct GroupCase {
    float percent;
    int groups;
    float stored;
    int group;
};

TEST_F(ABTestTest, GroupFollowsTheStoredNumberAtTheBounds) {
    // The groups are equal slices of the range below percent, each with its upper bound included.
    // With 1.0 and 4 a slice is 0.25 wide, so 0.25 is group 1 and 0.2500001 group 2; with 0.5 and
    // 3, 0.2 is 1.2 slices and so group 2. A number of 0, one at or above percent, or a group
    // count of 0 or less gives group 0.
    const std::vector<GroupCase> cases = {
        {1.0f, 4, 0.1f, 1},  {1.0f, 4, 0.25f, 1}, {1.0f, 4, 0.2500001f, 2}, {1.0f, 4, 0.3f, 2},
        {1.0f, 4, 0.5f, 2},  {1.0f, 4, 0.75f, 3}, {1.0f, 4, 0.9f, 4},       {1.0f, 4, 0.9999999f, 4},
        {1.0f, 4, 0.0f, 0},  {1.0f, 4, 1.0f, 0},  {0.5f, 1, 0.49f, 1},      {0.5f, 1, 0.5f, 0},
        {0.5f, 1, 0.0f, 0},  {0.5f, 1, 1.0f, 0},  {0.5f, 3, 0.2f, 2},       {0.0f, 2, 0.0f, 0},
        {1.0f, 0, 0.5f, 0},  {1.0f, -2, 0.5f, 0}, {1.0f, 4, 7.0f, 0},
    };
    for (const auto& c : cases) {
        ABTest t(c.percent, "case", c.groups);
        engine::PlayerPrefs::store().setFloat(t.preferenceKey(), c.stored);
        EXPECT_EQ(t.GroupID(), c.group) << "p=" << c.percent << " G=" << c.groups << " r=" << c.stored;
        // Being in the test does not need a group: 0.0 with percent 1.0 is in, yet its group is 0.
        EXPECT_EQ(t.IsInTest(), c.stored < c.percent) << "r=" << c.stored;
    }
}

TEST_F(ABTestTest, StoredNumberIsUsedAndAMissingOrNegativeOneIsDrawnOnceAndStored) {
    auto& prefs = engine::PlayerPrefs::store();
    ABTest::seedGenerator(7);
    const auto generatorBefore = ABTest::generator().state();
    prefs.setFloat("abr_kept", 0.3f);
    ABTest kept(1.0f, "kept", 4);
    EXPECT_FLOAT_EQ(kept.RandomNumber(), 0.3f);
    // An unchanged state proves that no number was drawn for a test that had one stored.
    EXPECT_EQ(ABTest::generator().state(), generatorBefore);

    const auto sharedBefore = engine::Random::state();
    // The first pass has no stored number, the second a stored -1; both must lead to a draw.
    for (bool storedMinusOne : {false, true}) {
        const std::string name = storedMinusOne ? "minusOne" : "absent";
        if (storedMinusOne) prefs.setFloat("abr_" + name, -1.0f);
        ABTest fresh(1.0f, name, 4);
        const float r = fresh.RandomNumber();
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
        // The fallback of -1 could not equal r, so this shows that the drawn number was really
        // stored.
        EXPECT_FLOAT_EQ(prefs.getFloat("abr_" + name, -1.0f), r);
        prefs.setFloat("abr_" + name, 0.99f);  // the drawn number is cached for the object
        EXPECT_FLOAT_EQ(fresh.RandomNumber(), r);
        ABTest later(1.0f, name, 4);  // a new start reads it back
        EXPECT_FLOAT_EQ(later.RandomNumber(), 0.99f);
    }
    // The race's shared generator is left alone.
    EXPECT_EQ(engine::Random::state(), sharedBefore);
}

TEST_F(ABTestTest, GetGroupForABTestFindsTheFirstRegisteredTestByExactName) {
    // -1 means that no such test is known, unlike 0, which a known test gives to a player without
    // a group.
    EXPECT_EQ(Analytics::GetGroupForABTest("interstitialInterval"), -1);  // not started yet
    auto& prefs = engine::PlayerPrefs::store();
    // 0.75 is group 3 of 4 but would be group 2 of 2, so the answer 3 below can only come from the
    // first test of that name.
    prefs.setFloat("abr_interstitialInterval", 0.75f);
    std::vector<ABTest> tests = gameTests();
    tests.emplace_back(1.0f, "interstitialInterval", 2);  // a later one of the same name is never asked
    start(tests);
    EXPECT_EQ(Analytics::GetGroupForABTest("interstitialInterval"), 3);
    Debug::clear();
    EXPECT_EQ(Analytics::GetGroupForABTest("InterstitialInterval"), -1);
    EXPECT_EQ(Analytics::GetGroupForABTest("missing"), -1);
    // The tests were started at the default WARNING level, at which a missing name is not logged.
    EXPECT_FALSE(Debug::contains("AB Test not found"));
}

TEST_F(ABTestTest, NotFoundIsLoggedOnlyAtErrorAndFatalLevels) {
    const std::vector<std::pair<LogLevel, bool>> cases = {
        {LogLevel::DEBUG, false}, {LogLevel::WARNING, false}, {LogLevel::ERROR, true}, {LogLevel::FATAL, true}};
    for (const auto& [level, logs] : cases) {
        // Each level needs a fresh start, and the log is cleared so that a message from the case
        // before cannot count.
        engine::Engine::reset();
        Debug::clear();
        start(gameTests(), level);
        EXPECT_EQ(Analytics::GetGroupForABTest("missing"), -1);
        EXPECT_EQ(Debug::contains("AB Test not found: missing"), logs) << static_cast<int>(level);
    }
}

struct RecordCase {
    float interstitial;
    float colors;
    std::string abFields;  // the "ab_" part of the record, in registration order
};

TEST_F(ABTestTest, RecordsCarryTheGroupsOfTheTestsThePlayerIsIn) {
    // A test has a field only if the stored number is below its percent: 0.49 gives the colours
    // test group 1, while 0.5 leaves its field out. A 0.0 is still in the test and is written as
    // group 0.
    const std::vector<RecordCase> cases = {
        {0.1f, 0.49f, "\"ab_interstitialInterval\":1,\"ab_mainMenuButtonColors\":1"},
        {0.9f, 0.5f, "\"ab_interstitialInterval\":4"},
        {0.0f, 0.2f, "\"ab_interstitialInterval\":0,\"ab_mainMenuButtonColors\":1"},
        {1.0f, 0.7f, ""},
    };
    for (const auto& c : cases) {
        engine::Engine::reset();
        auto& prefs = engine::PlayerPrefs::store();
        prefs.setFloat("abr_interstitialInterval", c.interstitial);
        prefs.setFloat("abr_mainMenuButtonColors", c.colors);
        start(gameTests());
        Analytics::LogEvent("custom");
        const std::string& record = Analytics::eventLog().back();
        const std::string udid = "\"udid\":\"" + Analytics::deviceIdentifier() + "\"";
        // Comparing the end of the raw text also checks the order of the fields, and that nothing,
        // not even a stray comma, follows the device id when there are none.
        const std::string expectedTail = udid + (c.abFields.empty() ? "" : "," + c.abFields) + "}";
        EXPECT_TRUE(record.ends_with(expectedTail)) << record;
    }
}

TEST_F(ABTestTest, FirstRecordDrawsAndStoresTheNumbersOfRegisteredTests) {
    // A fixed seed makes the drawn numbers the same on every run.
    ABTest::seedGenerator(99);
    start(gameTests());
    auto& prefs = engine::PlayerPrefs::store();
    // No event is logged by hand: starting already writes a record, and that is what draws the
    // numbers. A result of -1 would mean that none was stored.
    const float r = prefs.getFloat("abr_interstitialInterval", -1.0f);
    EXPECT_GE(r, 0.0f);
    EXPECT_GE(prefs.getFloat("abr_mainMenuButtonColors", -1.0f), 0.0f);
    EXPECT_EQ(lastRecord()["ab_interstitialInterval"], Analytics::GetGroupForABTest("interstitialInterval"));
}

}  // namespace
