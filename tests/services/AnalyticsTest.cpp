/*
 * Runs the analytics client against a local HTTP server and follows its records from logging to
 * delivery: built from defaults and parameters, kept in memory and in a file, posted in batches,
 * and removed from the file once the server accepts them. Builder starts the client, loading what
 * an earlier session left before logging the start records; a restart is played by resetting the
 * engine and building again. Pushes follow game time while answers arrive in real time, so
 * stepUntilPush() and settle() advance the two separately. The last tests check the text of values
 * and the properties encoding without a server.
 */
#include "services/Analytics.h"

#include <gtest/gtest.h>

#include "support/RefusingPort.h"
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>

#include <nlohmann/json.hpp>

#include "platform/Http.h"
#include "platform/Scene.h"
#include "platform/ServerConfig.h"
#include "support/EngineFixture.h"
#include "support/LoopbackServer.h"

using namespace Kestrona::Analytics;
using engine::Debug;
using nlohmann::ordered_json;
using test::Answer;
using test::LoopbackServer;

namespace {

// Stored as the device id before each test, so that records can be compared with fixed text.
constexpr const char* kUdid = "0123456789abcdef0123456789abcdef";
constexpr const char* kPath = "/eventv5";


// Gives one entry per record, since the log holds one JSON object per line. A missing or empty
// file gives an empty list, and a last line without a line break still counts.
std::vector<std::string> fileLines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Throws on text that is not a JSON object, which fails the calling test; an object without a type
// gives an empty string.
std::string typeOf(const std::string& record) { return ordered_json::parse(record).value("type", ""); }

// For the records in memory; the overload below serves lines read from the file, so both can be
// compared with the same expected list.
std::vector<std::string> types(const std::deque<std::string>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(typeOf(r));
    return out;
}

std::vector<std::string> types(const std::vector<std::string>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(typeOf(r));
    return out;
}

// Reads the types from a posted batch, which travels as one JSON array in the form field "datas".
// A request with no such field, or more than one, gives an empty list and so fails the comparison.
std::vector<std::string> batchTypes(const test::RecordedRequest& request) {
    std::vector<std::string> out;
    auto values = request.formValues("datas");
    if (values.size() != 1) return out;
    for (const auto& r : ordered_json::parse(values[0])) out.push_back(r.value("type", ""));
    return out;
}

// Gives each test its own server, a known device id and an engine that polls HTTP in its frames.
// Nothing is initialised here, so a test can first prepare files, preferences or server answers.
class AnalyticsTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::ServerConfig::reset();
        engine::ServerConfig::set(engine::ServerConfig::kAnalyticsServer, server.baseUrl());
        // Answers are only taken in when a frame polls for them; without this hook a batch would
        // stay in flight for good.
        engine::Engine::setHook(engine::Engine::Hook::Poll, "http", [] { engine::Http::poll(); });
        // With an id already stored the client doesn't make up its own. The first-launch test
        // deletes this key to see one being made.
        engine::PlayerPrefs::store().setString(Analytics::UDID_KEY, kUdid);
    }
    void TearDown() override {
        // Taken down from the client side to the server side: no frame polls any more, then open
        // requests are dropped, and only then does the server stop. Some tests leave a request
        // unanswered on purpose.
        engine::Engine::removeHook(engine::Engine::Hook::Poll, "http");
        engine::Http::shutdown();
        server.stop();
        engine::ServerConfig::reset();
        EngineFixture::TearDown();
    }

    // The ordinary start. On a fresh data directory it leaves two records, "install" and
    // "session_start", which the counts in the tests include.
    void init(LogLevel level = LogLevel::WARNING) {
        Analytics::Builder()
            .SetBundleIdentifier("com.vantoria.ride")
            .SetBundleVersion("v1.56.0")
            .SetLogLevel(level)
            .Build();
    }

    // Runs frames without moving game time until no batch is waiting for its answer.
    bool settle() {
        // Measured on the real clock, because game time stands still here. A batch that never ends
        // makes the helper answer false instead of hanging the run.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Analytics::inFlightRecords() > 0 && std::chrono::steady_clock::now() < deadline) {
            engine::Http::waitForActivity(20);
            // A frame of zero length polls HTTP without bringing the next push closer, so waiting
            // can't start another batch.
            step(1, 0.0f);
        }
        return Analytics::inFlightRecords() == 0;
    }

    // Steps game time until a push starts; answers the game time it started at.
    double stepUntilPush(float frameSeconds = engine::Engine::kFixedStep, int maxFrames = 20000) {
        // A push is recognised by the change in its start time. If none starts within maxFrames
        // the old value comes back, so a caller comparing times sees no progress instead of
        // looping for ever.
        const double before = Analytics::lastPush();
        for (int i = 0; i < maxFrames && Analytics::lastPush() == before; ++i) step(1, frameSeconds);
        return Analytics::lastPush();
    }

    // Plays a new launch: state in memory goes with the reset, while the files and preferences
    // stay for init() to find.
    void restart() {
        engine::Engine::reset();
        init();
    }

    // Built with the fixture, before SetUp runs, so its address is available there.
    LoopbackServer server;
};

TEST_F(AnalyticsTest, EventRecordHasTheFixedLayoutAndKeyOrder) {
    auto& prefs = engine::PlayerPrefs::store();
    // With four groups and everyone in, 0.3 gives group 2. With a share of 0.5, 0.25 is inside and
    // gives the only group, 1, while 0.9 is outside, so the third test leaves no ab_ key in the
    // record.
    prefs.setFloat("abr_interstitialInterval", 0.3f);
    prefs.setFloat("abr_mainMenuButtonColors", 0.25f);
    prefs.setFloat("abr_notForMe", 0.9f);
    Analytics::Builder()
        .SetBundleIdentifier("com.vantoria.ride")
        .SetBundleVersion("v1.56.0")
        .SetAbTests({ABTest(1.0f, "interstitialInterval", 4), ABTest(0.5f, "mainMenuButtonColors", 1),
                     ABTest(0.5f, "notForMe", 2)})
        .SetInitProperties({{"level", 7}, {"os", "ios"}})
        .Build();
    // Covers one value of each kind. The parameter "level" overrides the 7 given at start but
    // keeps that key's earlier place, ahead of "mode". The bool and the null are left out, and the
    // stray byte at the end of the text becomes the replacement character.
    Analytics::LogEvent("levelStarted", {{"mode", "Career"},
                                         {"ratio", 0.1f},
                                         {"count", 7},
                                         {"big", int64_t{1234567890123}},
                                         {"third", 1.0 / 3.0},
                                         {"flag", true},
                                         {"nothing", nullptr},
                                         {"level", 8},
                                         {"text", "a\"b\\c\n\x01\xff"}});

    // Compared as raw text and not as parsed JSON, because key order and number formatting are
    // part of the layout. The "os" given at start replaces the platform's own value without
    // moving.
    const std::string expected =
        std::string("{\"type\":\"levelStarted\",\"time\":1767225600000,\"sid\":\"") + Analytics::SESSION_ID() +
        "\",\"app_id\":\"com.vantoria.ride\",\"version\":\"v1.56.0\",\"os\":\"ios\",\"os_version\":29,"
        "\"udid\":\"0123456789abcdef0123456789abcdef\",\"ab_interstitialInterval\":2,\"ab_mainMenuButtonColors\":1,"
        "\"level\":8,\"mode\":\"Career\",\"ratio\":0.1,\"count\":7,\"big\":1234567890123,\"third\":0.333333333333333,"
        "\"text\":\"a\\\"b\\\\c\\n\\u0001\xEF\xBF\xBD\"}";
    // The two start records and the event.
    ASSERT_EQ(Analytics::eventLog().size(), 3u);
    EXPECT_EQ(Analytics::eventLog().back(), expected);
    EXPECT_TRUE(Debug::contains("Analytics property : flag has invalid type of: bool"));
    EXPECT_TRUE(std::regex_match(Analytics::SESSION_ID(), std::regex("[0-9a-f]{32}")));
}

TEST_F(AnalyticsTest, FirstLaunchLogsInstallThenSessionStartAndLaterLaunchesOnlySessionStart) {
    EXPECT_TRUE(std::filesystem::exists(dataDir()));
    // Removes the id the fixture stored, so that this really is a first launch.
    engine::PlayerPrefs::store().deleteKey(Analytics::UDID_KEY);
    init();
    EXPECT_EQ(types(Analytics::eventLog()), (std::vector<std::string>{"install", "session_start"}));
    // This stored flag, not the log, is what keeps "install" from being written again on the next
    // start.
    EXPECT_EQ(engine::PlayerPrefs::store().getInt(Analytics::INSTALL_LOGGED_KEY), 1);
    const std::string udid = Analytics::deviceIdentifier();
    EXPECT_TRUE(std::regex_match(udid, std::regex("[0-9a-f]{32}")));
    EXPECT_EQ(engine::PlayerPrefs::store().getString(Analytics::UDID_KEY), udid);
    const std::string firstSession = Analytics::SESSION_ID();

    restart();
    // Nothing was sent, so the first run's records come back from the file.
    EXPECT_EQ(types(Analytics::eventLog()), (std::vector<std::string>{"install", "session_start", "session_start"}));
    EXPECT_EQ(Analytics::deviceIdentifier(), udid);
    EXPECT_NE(Analytics::SESSION_ID(), firstSession);
}

TEST_F(AnalyticsTest, ReservedKeysAreDroppedFromParametersWithTheProhibitedKeyError) {
    init();
    std::vector<std::string> keys = AnalyticsReservedFields::all();
    ASSERT_EQ(keys.size(), 15u);
    // Names under "ab_" are refused by prefix and not from the list; the bare prefix is the
    // shortest one that must be caught.
    keys.push_back("ab_interstitialInterval");
    keys.push_back("ab_");
    for (const auto& key : keys) {
        // Clears the messages of the previous key, which could otherwise satisfy the check.
        Debug::clear();
        Analytics::LogEvent("custom", {{key, "x"}, {"kept", 1}});
        auto record = ordered_json::parse(Analytics::eventLog().back());
        EXPECT_EQ(record["kept"], 1) << key;
        // These eight fields stand in the record anyway with the client's own values, so for them
        // the test asks whether "x" got through and not whether the key is there.
        const bool isDefault = key == "type" || key == "time" || key == "sid" || key == "app_id" ||
                               key == "version" || key == "os" || key == "os_version" || key == "udid";
        if (!isDefault) EXPECT_FALSE(record.contains(key)) << key;
        else EXPECT_NE(record[key], "x") << key;
        const std::string why = key.starts_with("ab_") ? ", RESERVED FOR AB TESTS" : ", RESERVED FOR SYSTEM USAGE";
        EXPECT_TRUE(Debug::contains("PROHIBITED ANALYTICS KEY: " + key + why)) << key;
    }
}

TEST_F(AnalyticsTest, ClientOperationsSetTheirOwnReservedFields) {
    init();
    Analytics::LogScreen("garage");
    Analytics::LogButton("garage", "buy");
    Analytics::LogPurchase("sc002", 0.99, "USD");
    // The extra "price" of 5 must not replace the real 1.99, while "store" is free to use and
    // passes through.
    Analytics::LogPurchase("sc003", 1.99, "EUR", {{"price", 5}, {"store", "google"}});
    // The same key that LogScreen may set is refused when it comes in as an ordinary parameter.
    Analytics::LogEvent("custom", {{"screen_name", "garage"}});
    const auto& log = Analytics::eventLog();
    // Two start records and the five calls above.
    ASSERT_EQ(log.size(), 7u);
    auto tail = [&](size_t i) { return ordered_json::parse(log[i]); };
    EXPECT_EQ(tail(2)["type"], "screen");
    EXPECT_EQ(tail(2)["screen_name"], "garage");
    EXPECT_EQ(tail(3)["type"], "button");
    EXPECT_EQ(tail(3)["button"], "buy");
    EXPECT_EQ(tail(4)["type"], "purchase");
    EXPECT_EQ(tail(4)["sku"], "sc002");
    EXPECT_EQ(tail(4)["price"], 0.99);
    EXPECT_EQ(tail(4)["currency"], "USD");
    EXPECT_EQ(tail(5)["price"], 1.99);
    EXPECT_EQ(tail(5)["store"], "google");
    EXPECT_FALSE(tail(6).contains("screen_name"));
}

TEST_F(AnalyticsTest, UserPropertiesFollowTheReservedRuleAndPersistWithTheirTypes) {
    init();
    Analytics::SetUserProperty("os", "linux");
    EXPECT_TRUE(Debug::contains("PROHIBITED ANALYTICS KEY: os, RESERVED FOR SYSTEM USAGE"));
    Analytics::SetUserProperty("tier", 0.1f);
    Analytics::SetUserProperty("spent", int64_t{9000000000});
    Analytics::SetUserProperty("name", "Rider");
    // Sets the same key again: the value changes and the property keeps its place ahead of
    // "spent", as the text check after the restart shows.
    Analytics::SetUserProperty("tier", 0.5f);
    Analytics::SetUserID("player-1");
    Analytics::LogEvent("custom");
    auto record = ordered_json::parse(Analytics::eventLog().back());
    EXPECT_EQ(record["os"], "android");
    EXPECT_EQ(record.dump(), ordered_json::parse(Analytics::eventLog().back()).dump());

    restart();
    // Values compare with their types, so the file must bring back a float as a float and the
    // 64-bit number unshortened.
    PropertyMap expected{{"tier", 0.5f}, {"spent", int64_t{9000000000}}, {"name", "Rider"}, {"user_id", "player-1"}};
    EXPECT_EQ(Analytics::userProperties(), expected);
    Analytics::LogEvent("custom");
    const std::string& text = Analytics::eventLog().back();
    // Looks at the raw text because the order counts: user properties follow the defaults, in the
    // order they were first set.
    EXPECT_NE(text.find("\"udid\":\"0123456789abcdef0123456789abcdef\",\"tier\":0.5,\"spent\":9000000000,"
                        "\"name\":\"Rider\",\"user_id\":\"player-1\"}"),
              std::string::npos)
        << text;
}

TEST_F(AnalyticsTest, BatchIsPostedOnlyAfterThePushIntervalAndLeavesTheFileOnSuccess) {
    init();
    Analytics::LogEvent("custom");
    // Game time must pass 3 s with records waiting.
    while (engine::Time::timeDouble() + engine::Engine::kFixedStep <= 3.0) step();
    // The loop stops one frame short of three seconds, so nothing may have gone out yet.
    EXPECT_EQ(Analytics::inFlightRecords(), 0u);
    EXPECT_EQ(server.requestCount(), 0u);
    step(1);
    EXPECT_GT(engine::Time::timeDouble(), 3.0);
    EXPECT_EQ(Analytics::inFlightRecords(), 3u);
    // A push moves its records out of the waiting log, but they stay in the file until the server
    // has answered, so a crash in between loses nothing.
    EXPECT_TRUE(Analytics::eventLog().empty());
    // The batch in flight is still on disk.
    EXPECT_EQ(fileLines(Analytics::eventLogPath()).size(), 3u);
    ASSERT_TRUE(settle());
    ASSERT_EQ(server.requestCount(), 1u);
    auto request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, kPath);
    EXPECT_EQ(batchTypes(request), (std::vector<std::string>{"install", "session_start", "custom"}));
    EXPECT_TRUE(fileLines(Analytics::eventLogPath()).empty());
    EXPECT_FLOAT_EQ(Analytics::pushInterval(), 3.0f);
    // With nothing waiting no request goes out.
    step(600);
    // Many frames with an empty log: the timer alone must not produce an empty post.
    EXPECT_EQ(server.requestCount(), 1u);
}

// Two ways for a push to fail, an error status and a refused connection, which the client must
// treat alike.
struct FailureCase {
    const char* name;
    bool refuseConnection;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class AnalyticsFailureTest : public AnalyticsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AnalyticsFailureTest, FailedBatchIsKeptBehindNewerRecordsAndSentAgain) {
    // Declared before the client starts, so the address that refuses connections stays reserved
    // throughout the test.
    testsupport::RefusingPort refusing;
    if (GetParam().refuseConnection)
        engine::ServerConfig::set(engine::ServerConfig::kAnalyticsServer, refusing.baseUrl());
    else
        server.answer(kPath, Answer::withStatus(500, "busy"));
    init();
    const double first = stepUntilPush();
    // Logged while the first batch is under way, to see where that batch goes when it comes back.
    Analytics::LogEvent("during");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(Debug::contains("API ERROR: "));
    // The failed batch returns behind the newer record, so the log is no longer in the order of
    // logging.
    EXPECT_EQ(types(Analytics::eventLog()), (std::vector<std::string>{"during", "install", "session_start"}));
    EXPECT_FLOAT_EQ(Analytics::pushInterval(), 4.0f);
    auto onDisk = fileLines(Analytics::eventLogPath());
    // The file and the log may hold the records in different orders; both sides are sorted so that
    // only their contents have to agree.
    std::sort(onDisk.begin(), onDisk.end());
    std::vector<std::string> inMemory(Analytics::eventLog().begin(), Analytics::eventLog().end());
    std::sort(inMemory.begin(), inMemory.end());
    EXPECT_EQ(onDisk, inMemory);

    // Restores a working address for the refused case and a good answer for the error case, so the
    // rest of the test is the same for both.
    engine::ServerConfig::set(engine::ServerConfig::kAnalyticsServer, server.baseUrl());
    server.answer(kPath, Answer::ok(""));
    const double second = stepUntilPush();
    // The interval runs from the start of one push to the start of the next. After one failure it
    // is 3 + 1 = 4 seconds, and the push follows within two frames of that.
    EXPECT_GT(second - first, 4.0);
    EXPECT_LT(second - first, 4.0 + 2 * engine::Engine::kFixedStep);
    ASSERT_TRUE(settle());
    auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(batchTypes(requests.back()), (std::vector<std::string>{"during", "install", "session_start"}));
    EXPECT_TRUE(Analytics::eventLog().empty());
    EXPECT_TRUE(fileLines(Analytics::eventLogPath()).empty());
    // One success returns the interval straight to its base and not one second at a time.
    EXPECT_FLOAT_EQ(Analytics::pushInterval(), 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Failures, AnalyticsFailureTest,
                         ::testing::Values(FailureCase{"Refused500", false}, FailureCase{"ConnectionFailure", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsTest, IntervalGrowsOneSecondPerFailureUpToItsCapAndResetsOnSuccess) {
    engine::ServerConfig::set(engine::ServerConfig::kAnalyticsServer, "");  // offline: every push fails
    init();
    // Coarse frames of a quarter second keep the number of steps down over intervals that grow to
    // a minute.
    double previous = stepUntilPush(0.25f);
    // The cap of 63 is reached at failure 60 (3 + 60); five more failures show that it holds.
    for (int failures = 1; failures <= 65; ++failures) {
        ASSERT_TRUE(settle());
        const float expected = std::min(3.0f + static_cast<float>(failures), 63.0f);
        ASSERT_FLOAT_EQ(Analytics::pushInterval(), expected) << failures;
        const double next = stepUntilPush(0.25f);
        ASSERT_GT(next - previous, expected) << failures;
        // A push can only start on a frame, so it may be late by up to one frame of 0.25; the last
        // term allows for rounding.
        ASSERT_LE(next - previous, expected + 0.25 + 1e-3) << failures;
        previous = next;
    }
    engine::ServerConfig::set(engine::ServerConfig::kAnalyticsServer, server.baseUrl());
    // The loop ends with one more offline push already started, so this waits for the push after
    // it, the first to use the new address.
    stepUntilPush(0.25f);
    ASSERT_TRUE(settle());
    EXPECT_FLOAT_EQ(Analytics::pushInterval(), 3.0f);
    EXPECT_TRUE(Analytics::eventLog().empty());
}

TEST_F(AnalyticsTest, BatchInFlightSurvivesPauseAndARestart) {
    // Holds the batch in flight for as long as the test needs it.
    server.answer(kPath, Answer::neverAnswer());
    init();
    Analytics::LogEvent("custom");
    stepUntilPush();
    ASSERT_EQ(Analytics::inFlightRecords(), 3u);
    // Pausing saves the log. Records in flight are no longer in the waiting list, so the save has
    // to write them too or they would vanish from the file.
    Analytics::instance()->onApplicationPause(true);
    EXPECT_EQ(types(fileLines(Analytics::eventLogPath())),
              (std::vector<std::string>{"install", "session_start", "custom"}));

    // The game dies with the post unanswered; the next start sends the records again.
    restart();
    server.answer(kPath, Answer::ok(""));
    // The old records come first and the new session's start follows. There is no second
    // "install", because its flag was already stored.
    EXPECT_EQ(types(Analytics::eventLog()),
              (std::vector<std::string>{"install", "session_start", "custom", "session_start"}));
    stepUntilPush();
    ASSERT_TRUE(settle());
    auto requests = server.requests();
    // The server may have recorded the unanswered post as well, so only a minimum is required and
    // the last request is the one examined.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(batchTypes(requests.back()),
              (std::vector<std::string>{"install", "session_start", "custom", "session_start"}));
    EXPECT_TRUE(fileLines(Analytics::eventLogPath()).empty());
}

TEST_F(AnalyticsTest, RecordsLoggedWhileABatchIsInFlightStayOnDiskWhenItSucceeds) {
    init();
    stepUntilPush();
    // Reaches the file while the batch is out. Success must remove just the batch's own records
    // and not empty the file.
    Analytics::LogEvent("during");
    ASSERT_TRUE(settle());
    EXPECT_EQ(types(fileLines(Analytics::eventLogPath())), std::vector<std::string>{"during"});
    EXPECT_EQ(types(Analytics::eventLog()), std::vector<std::string>{"during"});
}

// File contents that must be rejected as a whole. They are held in a std::string because one case
// contains NUL bytes.
struct DamagedLog {
    const char* name;
    std::string contents;
};
void PrintTo(const DamagedLog& c, std::ostream* os) { *os << c.name; }

class AnalyticsDamagedLogTest : public AnalyticsTest, public ::testing::WithParamInterface<DamagedLog> {};

TEST_P(AnalyticsDamagedLogTest, DamagedEventLogIsSetAsideAndNotTrusted) {
    { std::ofstream(Analytics::eventLogPath(), std::ios::binary) << GetParam().contents; }
    init();
    EXPECT_TRUE(Debug::contains("LoadEventLog: ")) << GetParam().name;
    EXPECT_TRUE(Debug::contains("set aside as " + Analytics::eventLogPath() + ".bad"));
    // The rejected file is kept byte for byte under the new name.
    EXPECT_EQ(engine::readFile(Analytics::eventLogPath() + ".bad"), GetParam().contents);
    // Good lines in a damaged file are not rescued either: neither "a" nor "b" from the bad-middle
    // case appears.
    EXPECT_EQ(types(Analytics::eventLog()), (std::vector<std::string>{"install", "session_start"}));
    EXPECT_EQ(types(fileLines(Analytics::eventLogPath())), (std::vector<std::string>{"install", "session_start"}));
}

// Each case spoils the file in a way that a record cut short at the end doesn't: bad text between
// good lines, valid JSON that isn't an object, an empty line, or invalid bytes. The explicit
// length of 18 keeps the NUL bytes, where building from a plain C string would stop at the first;
// it counts the 17 characters written and the literal's closing NUL.
INSTANTIATE_TEST_SUITE_P(
    Files, AnalyticsDamagedLogTest,
    ::testing::Values(DamagedLog{"Garbage", "not a log at all\n"},
                      DamagedLog{"BadMiddleLine", "{\"type\":\"a\"}\nnot json\n{\"type\":\"b\"}\n"},
                      DamagedLog{"ArrayLine", "[1,2]\n"}, DamagedLog{"EmptyLine", "{\"type\":\"a\"}\n\n"},
                      DamagedLog{"NulBytes", std::string("{\"type\":\"a\"}\n\0\0\0\n", 18)},
                      DamagedLog{"TrailingGarbage", "{\"type\":\"a\"} x\n"},
                      DamagedLog{"BadUtf8", "{\"type\":\"\xff\"}\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsTest, RecordCutShortAtTheEndIsDroppedAndTheRestKept) {
    { std::ofstream(Analytics::eventLogPath(), std::ios::binary) << "{\"type\":\"a\"}\n{\"type\":\"b"; }
    init();
    // The last line has no line break and breaks off mid-record, as an interrupted write leaves
    // it. That costs this one record, and unlike other damage the file isn't set aside.
    EXPECT_TRUE(Debug::contains("LoadEventLog: dropped a record cut short"));
    EXPECT_FALSE(std::filesystem::exists(Analytics::eventLogPath() + ".bad"));
    const std::vector<std::string> expected{"a", "install", "session_start"};
    EXPECT_EQ(types(Analytics::eventLog()), expected);
    EXPECT_EQ(types(fileLines(Analytics::eventLogPath())), expected);
}

TEST_F(AnalyticsTest, DamagedUserPropertiesAreSetAsideAndStartEmpty) {
    // Besides plain garbage: text where an int32 is declared, a number one past the 32-bit range
    // (4294967296 is 2 to the 32nd), an entry without a key, a foreign format name, and an array
    // in place of the object.
    const std::vector<std::string> damaged = {
        "garbage",
        "{\"format\":\"ks_an_us\",\"version\":1,\"properties\":[{\"k\":\"x\",\"t\":\"int32\",\"v\":\"seven\"}]}",
        "{\"format\":\"ks_an_us\",\"version\":1,\"properties\":[{\"k\":\"x\",\"t\":\"int32\",\"v\":4294967296}]}",
        "{\"format\":\"ks_an_us\",\"version\":1,\"properties\":[{\"t\":\"string\",\"v\":\"no key\"}]}",
        "{\"format\":\"other\",\"version\":1,\"properties\":[]}",
        "[]",
    };
    for (const auto& contents : damaged) {
        // Ends the previous round's client, so that init() loads the new file instead of just
        // replacing settings.
        engine::Engine::reset();
        Debug::clear();
        { std::ofstream(Analytics::userPropertiesPath(), std::ios::binary) << contents; }
        init();
        EXPECT_TRUE(Debug::contains("LoadUserProperties: ")) << contents;
        EXPECT_TRUE(Analytics::userProperties().empty()) << contents;
        EXPECT_EQ(engine::readFile(Analytics::userPropertiesPath() + ".bad"), contents);
        // The bad file is moved and not copied, and no new one is written while there are no
        // properties to store.
        EXPECT_FALSE(std::filesystem::exists(Analytics::userPropertiesPath()));
    }
}

TEST_F(AnalyticsTest, KeptLogIsCappedByDroppingTheOldestRecords) {
    init();
    // The two start records fill the remaining places, so the log is exactly full with e0 to
    // e4997.
    for (size_t i = 0; i < Analytics::kMaxKeptRecords - 2; ++i) Analytics::LogEvent("e" + std::to_string(i));
    EXPECT_EQ(Analytics::eventLog().size(), Analytics::kMaxKeptRecords);
    Analytics::LogEvent("late1");
    Analytics::LogEvent("late2");
    Analytics::LogEvent("last");
    ASSERT_EQ(Analytics::eventLog().size(), Analytics::kMaxKeptRecords);
    // Three more records push out the three oldest: "install", "session_start" and "e0".
    EXPECT_EQ(typeOf(Analytics::eventLog().front()), "e1");
    EXPECT_EQ(typeOf(Analytics::eventLog().back()), "last");
    // The file sheds the dropped records at its next save.
    EXPECT_FALSE(Debug::contains("Analytics event log over"));
    // Forces the save in which the file catches up with the log and the number of dropped records
    // is reported.
    Analytics::instance()->onApplicationPause(true);
    EXPECT_TRUE(Debug::contains("Analytics event log over 5000 records: dropped the 3 oldest"));
    auto lines = fileLines(Analytics::eventLogPath());
    ASSERT_EQ(lines.size(), Analytics::kMaxKeptRecords);
    EXPECT_EQ(typeOf(lines.front()), "e1");
    EXPECT_EQ(typeOf(lines.back()), "last");
}

TEST_F(AnalyticsTest, OverfullFileIsCutToTheNewestRecordsOnLoad) {
    {
        std::ofstream out(Analytics::eventLogPath());
        // Writes 5010 records, r0 to r5009, ten more than may be kept.
        for (size_t i = 0; i < Analytics::kMaxKeptRecords + 10; ++i) out << "{\"type\":\"r" << i << "\"}\n";
    }
    init();
    ASSERT_EQ(Analytics::eventLog().size(), Analytics::kMaxKeptRecords);
    // Loading drops r0 to r9. The two start records then push out r10 and r11, which leaves r12 in
    // front.
    EXPECT_EQ(typeOf(Analytics::eventLog().front()), "r12");
    EXPECT_EQ(typeOf(Analytics::eventLog().back()), "session_start");
    EXPECT_TRUE(Debug::contains("dropped the 10 oldest"));
    // The file was cut to the limit on load and the two start records were appended after that, so
    // it may exceed the limit until the next save.
    EXPECT_EQ(fileLines(Analytics::eventLogPath()).size(), Analytics::kMaxKeptRecords + 2);
}

TEST_F(AnalyticsTest, RecordsLoggedBeforeInitAreKeptAfterTheLoadedOnes) {
    { std::ofstream(Analytics::eventLogPath()) << "{\"type\":\"old\"}\n"; }
    // Logged before the file has been read, so it must wait in memory and end up behind the stored
    // "old" record.
    Analytics::LogEvent("early");
    Analytics::SetUserProperty("early_prop", 1);
    init();
    const std::vector<std::string> expected{"old", "early", "install", "session_start"};
    EXPECT_EQ(types(Analytics::eventLog()), expected);
    EXPECT_EQ(types(fileLines(Analytics::eventLogPath())), expected);
    // Made before Init, the first defaults are made again once the device id is known.
    EXPECT_EQ(ordered_json::parse(Analytics::eventLog().back())["udid"], kUdid);
    EXPECT_NE(engine::readFile(Analytics::userPropertiesPath())->find("early_prop"), std::string::npos);
}

// A property set before the client starts joins the stored ones; it never replaces the file an
// earlier session left.
TEST_F(AnalyticsTest, APropertySetBeforeTheStartKeepsTheEarlierSessionsProperties) {
    init();
    Analytics::SetUserProperty("tier", 3);
    Analytics::SetUserProperty("name", "Rider");
    engine::Engine::reset();

    // Nothing has been loaded yet. Writing the file now would leave only this one property in it,
    // so the checks below expect the earlier contents untouched.
    Analytics::SetUserProperty("name", "Racer");
    const std::string onDisk = engine::readFile(Analytics::userPropertiesPath()).value_or("");
    EXPECT_NE(onDisk.find("tier"), std::string::npos) << onDisk;
    EXPECT_NE(onDisk.find("Rider"), std::string::npos) << onDisk;
    init();
    // At start the two sets are joined: "tier" comes from the file, and for "name" the newer value
    // wins over the stored one.
    const PropertyMap expected{{"tier", 3}, {"name", "Racer"}};
    EXPECT_EQ(Analytics::userProperties(), expected);
    EXPECT_NE(engine::readFile(Analytics::userPropertiesPath()).value_or("").find("Racer"), std::string::npos);
}

TEST_F(AnalyticsTest, SecondInitOnlyReplacesSettings) {
    init();
    Analytics::Builder().SetBundleVersion("v2").SetPushInterval(10).Build();
    // Still the first start's two records: a second Build() begins no new session.
    EXPECT_EQ(Analytics::eventLog().size(), 2u);
    EXPECT_EQ(Analytics::bundleVersion(), "v2");
    EXPECT_FLOAT_EQ(Analytics::pushInterval(), 10.0f);
    EXPECT_EQ(engine::FindObjectsOfType<Analytics>().size(), 1u);
    // The defaults keep the first record's values.
    Analytics::LogEvent("custom");
    EXPECT_EQ(ordered_json::parse(Analytics::eventLog().back())["version"], "v1.56.0");
}

TEST_F(AnalyticsTest, ClientObjectSurvivesSceneLoads) {
    useScratchAssets();
    writeAsset("scenes/other.json", "{\"objects\": []}");
    init();
    Analytics* client = Analytics::instance();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->gameObject()->name, "Analytics");
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("other"));
    step();
    // The same object and not a new one, so records waiting in memory aren't cut off by a change
    // of scene.
    EXPECT_EQ(Analytics::instance(), client);
}

TEST_F(AnalyticsTest, BuilderWarnsWhenIdentifierOrVersionIsMissing) {
    Analytics::Builder().SetBundleVersion("v1.56.0").Build();
    EXPECT_TRUE(Debug::contains("must both be provided"));
    auto record = ordered_json::parse(Analytics::eventLog().back());
    // Building goes on after the warning, and the absent identifier leaves its key out instead of
    // writing an empty value.
    EXPECT_FALSE(record.contains("app_id"));
}

TEST_F(AnalyticsTest, DebugLevelWritesRecordsAndRequestsToTheLog) {
    init(LogLevel::DEBUG);
    EXPECT_TRUE(Debug::contains("LoadEventLog: "));
    EXPECT_TRUE(Debug::contains("{\"type\":\"session_start\""));
    stepUntilPush();
    EXPECT_TRUE(Debug::contains("APIRequest: [{\"type\":\"install\""));
    ASSERT_TRUE(settle());
}

// A value and its text in a record; no text means the value can't be written and its key is left
// out.
struct NumberCase {
    Value value;
    std::optional<std::string> text;
};

TEST(AnalyticsRecordValues, NumbersTextsAndOtherTypesAreWrittenAsTheRecordFormatSays) {
    // Floats keep 7 significant digits and doubles 15. 16777217 doesn't fit a float and is held as
    // 16777216, which rounds to 16777220. Whole numbers too long for 15 digits are shortened as
    // well, as 9007199254740993 shows. Bad UTF-8 gives one replacement character per byte, so the
    // three-byte surrogate becomes three.
    const std::vector<NumberCase> cases = {
        {7, "7"},
        {0.1f, "0.1"},
        {0.1, "0.1"},
        {1.0f / 3.0f, "0.3333333"},
        {1.0 / 3.0, "0.333333333333333"},
        {int64_t{1767225600000}, "1767225600000"},
        {int64_t{9007199254740993}, "9.00719925474099e+15"},
        {std::numeric_limits<int32_t>::min(), "-2147483648"},
        {uint32_t{4000000000u}, "4000000000"},
        {std::numeric_limits<uint64_t>::max(), std::nullopt},
        {1e21, "1e+21"},
        {-0.0, "-0"},
        {16777217.0f, "16777220"},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<float>::infinity(), std::nullopt},
        {true, std::nullopt},
        {Value(), std::nullopt},
        {Value::unsupported("Vector3"), std::nullopt},
        {"plain", "\"plain\""},
        {"Zürich 🏍", "\"Zürich 🏍\""},
        {"tab\there\r\n\b\f", "\"tab\\there\\r\\n\\b\\f\""},
        {"\x7f", "\"\\u007f\""},
        {"bad\xc0\xaf", "\"bad\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        auto text = recordValueText(c.value);
        EXPECT_EQ(text, c.text) << c.value.typeName() << " " << (c.text ? *c.text : "(none)");
        // Whatever is written must also be valid JSON. Wrapping it in an array checks it in the
        // place of a value, and the last argument makes the parser report bad text instead of
        // throwing.
        if (text) EXPECT_FALSE(ordered_json::parse("[" + *text + "]", nullptr, false).is_discarded()) << *text;
    }
}

TEST(AnalyticsRecordValues, PropertiesFileReadsBackEveryType) {
    // Includes the bool, the null, the NaN and the unsupported type. Records leave these out, but
    // the properties file has to keep them.
    PropertyMap map{{"i", 7},
                    {"l", int64_t{-9000000000}},
                    {"f", 0.1f},
                    {"d", 0.1},
                    {"s", "text \"q\""},
                    {"b", false},
                    {"n", nullptr},
                    {"nan", std::numeric_limits<float>::quiet_NaN()},
                    {"o", Value::unsupported("Vector3")}};
    PropertyMap back;
    std::string error;
    ASSERT_TRUE(decodeProperties(encodeProperties(map), back, error)) << error;
    ASSERT_EQ(back.size(), map.size());
    for (const auto& [k, v] : map) {
        const Value* got = back.find(k);
        ASSERT_NE(got, nullptr) << k;
        // The type is compared apart from the value, since a float that came back as a double
        // would later be written with more digits.
        EXPECT_EQ(got->typeName(), v.typeName()) << k;
        // NaN is unequal even to itself, so for that entry the type check has to do.
        if (k != "nan") EXPECT_EQ(*got, v) << k;
    }
}

}  // namespace
