/*
 * Covers fetching, unpacking and storing the race configuration. Some tests hand an answer text
 * straight to RaceConfig::apply; others let StartDownload post to a loopback server and pump the
 * engine until the routine ends. The answer is JSON holding a version and a config file packed as
 * gzip in Base64. The version and text are stored together in the preferences, or both stay as
 * they were. The log tells a refused answer from an unreadable payload, and quiet cases from loud
 * ones.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/ApplicationController.h"
#include "core/DataControllerFixture.h"
#include "core/RaceConfig.h"
#include "core/RacingController.h"
#include "core/Utilities.h"
#include "platform/Base64.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/ServerConfig.h"
#include "support/LoopbackServer.h"
#include "support/RefusingPort.h"

namespace {

using nlohmann::json;
using test::Answer;
using test::LoopbackServer;

constexpr const char* kPath = "/vtconfig/vtride/config.php";

std::string gzip(const std::string& text) {
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own
    // wrapper.
    EXPECT_EQ(deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete
    // the stream. The string is cut to the bytes really written afterwards.
    std::string out(deflateBound(&zs, static_cast<uLong>(text.size())), '\0');
    // next_in may be declared without const, hence the cast; deflate only reads from it.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

std::string packed(const std::string& text) { return engine::Base64::encode(gzip(text)); }

// Both values are taken as JSON and not as fixed types, so tests can also send text, fractions,
// true or null in their place.
std::string answerText(const json& ver, const json& configFile) {
    return json{{"result", 0}, {"params", {{"ver", ver}, {"config_file", configFile}}}}.dump();
}

const std::string kConfig = R"({"maps":[{"name":"Village","races":[{"id":0,"distance":1200}]}]})";

class RaceConfigTest : public DataControllerFixture {
protected:
    void SetUp() override {
        DataControllerFixture::SetUp();
        engine::ServerConfig::reset();
        // The game server gets an empty address, leaving the race configuration server as the one
        // this fixture points at the loopback server.
        engine::ServerConfig::set(engine::ServerConfig::kGameServer, "");
        engine::ServerConfig::set(engine::ServerConfig::kRaceConfigServer, server.baseUrl());
    }
    void TearDown() override {
        // Taken down from user to used: first the engine with its routines, then Http, then the
        // server that Http talks to. The base fixture goes last because it was set up first.
        engine::Engine::reset();
        engine::Http::shutdown();
        server.stop();
        engine::ServerConfig::reset();
        DataControllerFixture::TearDown();
    }

    // A download needs this object; without it StartDownload logs a line and starts nothing.
    static void makeApp() { engine::GameObject::create("ApplicationController")->AddComponent<ApplicationController>(); }

    // A catalogue with a three-race Village whose progress is loaded from the store.
    static RacingController* makeCatalogue() {
        auto* races = engine::GameObject::create("RacingController")->AddComponent<RacingController>();
        Maps village;
        village.name = "Village";
        village.levelType = LevelType::Village;
        village.races.resize(3);
        races->maps.push_back(village);
        // Reads progress from the store once. A later change to the stored value shows in the
        // catalogue only after another InitRaceData, which is how tests detect a reload.
        races->InitRaceData();
        return races;
    }

    void storePrevious() {
        prefs().setInt("RaceConfigsVer", 3);
        prefs().setString("RaceConfigs", "previous");
    }
    void expectPrevious() {
        EXPECT_EQ(prefs().getInt("RaceConfigsVer", -1), 3);
        EXPECT_EQ(prefs().getString("RaceConfigs", ""), "previous");
    }
    // Counts just the two kinds of line the configuration code writes, so unrelated log output
    // does not matter.
    static size_t ourLines() {
        return engine::Debug::count("Decompression exception") + engine::Debug::count("Race configuration");
    }

    // Pumps the engine until no routine is running. Steps take zero game time while the network is
    // waited for. The deadline is ten seconds of real time, so a download that hangs fails the
    // test instead of blocking it.
    bool downloaded() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        step(1, 0.0f);
        while (engine::Routines::running() > 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::Http::waitForActivity(20);
            step(1, 0.0f);
        }
        return true;
    }
    // Gives the JSON sent in the "action" field of request i. A missing request, or a field that
    // is absent or repeated, gives null, and bad JSON gives a discarded value because exceptions
    // are off. A comparison then fails in the normal way.
    json sentAction(size_t i = 0) {
        auto requests = server.requests();
        if (requests.size() <= i) return nullptr;
        auto values = requests[i].formValues("action");
        return values.size() == 1 ? json::parse(values[0], nullptr, false) : json();
    }

    LoopbackServer server;
};

TEST_F(RaceConfigTest, AValidAnswerIsUnpackedStoredAndTheCatalogueReloads) {
    RacingController* races = makeCatalogue();
    ASSERT_EQ(races->maps[0].lastRaceId, 0);
    prefs().setInt("Village_currentRace", 2);  // progress the catalogue has not read yet

    EXPECT_TRUE(RaceConfig::apply(answerText(7, packed(kConfig))));
    EXPECT_EQ(prefs().getInt("RaceConfigsVer", -1), 7);
    EXPECT_EQ(prefs().getString("RaceConfigs", ""), kConfig);
    EXPECT_EQ(races->maps[0].lastRaceId, 2) << "InitRaceData ran";
    EXPECT_EQ(races->maps[0].currentRaceId, 2);
    EXPECT_EQ(ourLines(), 0u);
    EXPECT_EQ(RaceConfig::storedVersion(), 7);
}

// A version as the server may send it, with the number expected in the preferences.
struct VersionCase {
    json ver;
    int32_t stored;
};

TEST_F(RaceConfigTest, TheVersionIsAWholeNumberGivenAsNumberOrText) {
    // Accepted are surrounding spaces, a plus sign and a floating value without a fraction. The
    // last case is the largest 32-bit signed integer; one more is refused in the next test.
    const VersionCase cases[] = {{7, 7}, {"8", 8}, {" 9 ", 9}, {"+10", 10}, {11.0, 11}, {2147483647, 2147483647}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ver.dump());
        EXPECT_TRUE(RaceConfig::apply(answerText(c.ver, packed("x"))));
        EXPECT_EQ(prefs().getInt("RaceConfigsVer", -1), c.stored);
    }
}

struct BadAnswer {
    const char* name;
    std::string text;
    const char* line;  // the start of the one log line
};

TEST_F(RaceConfigTest, ABadAnswerLeavesThePreviousConfigurationWithOneLogLine) {
    // A single byte over the limit once unpacked, though one repeated letter packs into a small
    // answer. The size check must therefore look at the output and not the input.
    std::string overCap = packed(std::string(Utilities::kMaxGZipOutput + 1, 'r'));
    // Twenty bytes hold the ten-byte gzip header and the start of the data, but no trailer, so the
    // stream can never end properly.
    std::string truncated = engine::Base64::encode(gzip(kConfig).substr(0, 20));
    // Cases fall into two groups. A fault in the JSON, the version or the field types is an answer
    // rejected; a fault in the packed text, including text that unpacks but is not clean UTF-8, is
    // a decompression exception.
    const BadAnswer cases[] = {
        {"not JSON", "<html>busy</html>", "Race configuration answer rejected: "},
        {"an array", "[1]", "Race configuration answer rejected: "},
        {"no params", R"({"ver": 7, "config_file": ""})", "Race configuration answer rejected: "},
        {"params as text", R"({"params": "7"})", "Race configuration answer rejected: "},
        {"no version", json{{"params", {{"config_file", packed(kConfig)}}}}.dump(),
         "Race configuration answer rejected: "},
        {"a wordy version", answerText("seven", packed(kConfig)), "Race configuration answer rejected: "},
        {"a fractional version", answerText(7.5, packed(kConfig)), "Race configuration answer rejected: "},
        {"version 0", answerText(0, packed(kConfig)), "Race configuration answer rejected: "},
        {"a negative version", answerText("-2", packed(kConfig)), "Race configuration answer rejected: "},
        {"a version past the int range", answerText(2147483648LL, packed(kConfig)),
         "Race configuration answer rejected: "},
        {"a version that is true", answerText(true, packed(kConfig)), "Race configuration answer rejected: "},
        {"config_file as a number", answerText(7, 12), "Race configuration answer rejected: "},
        {"not Base64", answerText(7, "not*base64!"), "Decompression exception "},
        {"Base64 of plain text", answerText(7, engine::Base64::encode(kConfig)), "Decompression exception "},
        {"cut-short gzip", answerText(7, truncated), "Decompression exception "},
        {"gzip past 16 MiB", answerText(7, overCap), "Decompression exception "},
        {"not UTF-8", answerText(7, packed("caf\xE9")), "Decompression exception "},
        {"an overlong UTF-8 form", answerText(7, packed("\xC0\xAF")), "Decompression exception "},
        {"a NUL byte", answerText(7, packed(std::string("a\0b", 3))), "Decompression exception "},
    };
    RacingController* races = makeCatalogue();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Debug::clear();
        // Written again for each case, so one that changed the store cannot affect the next.
        storePrevious();
        // The catalogue read 0 when it was made. A reload would now turn lastRaceId into 1, so the
        // 0 expected below proves that none happened.
        prefs().setInt("Village_currentRace", 1);
        EXPECT_FALSE(RaceConfig::apply(c.text));
        expectPrevious();
        EXPECT_EQ(races->maps[0].lastRaceId, 0) << "the catalogue was not reloaded";
        ASSERT_EQ(engine::Debug::lines().size(), 1u);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(engine::Debug::lines()[0].text.rfind(c.line, 0), 0u) << engine::Debug::lines()[0].text;
        EXPECT_LT(engine::Debug::lines()[0].text.size(), 200u) << "the answer is not echoed";
    }
}

TEST_F(RaceConfigTest, AnEmptyOrMissingConfigurationStoresNothingQuietly) {
    storePrevious();
    // Empty text, null and an absent key all mean no new configuration. Version 9 is valid in
    // each, yet it is not stored either, because a version without its configuration would be
    // wrong.
    for (const std::string& text : {answerText(9, ""), answerText(9, nullptr),
                                    json{{"params", {{"ver", 9}}}}.dump()}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(RaceConfig::apply(text));
        expectPrevious();
    }
    EXPECT_EQ(ourLines(), 0u);
}

TEST_F(RaceConfigTest, TheFirstLaunchAsksForVersion1AndTheNextForTheStoredOne) {
    server.answer(kPath, Answer::ok(answerText(7, "")));
    makeApp();
    RaceConfig::StartDownload();
    // The first download is still running, so this call must not send a second request; the count
    // of one below checks it.
    RaceConfig::StartDownload();  // one download at a time
    ASSERT_TRUE(downloaded());
    ASSERT_EQ(server.requestCount(), 1u);
    const auto request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, kPath);
    ASSERT_EQ(request.form.size(), 1u);
    EXPECT_EQ(request.form[0].first, "action");
    // Nothing is stored yet, so version 1 is sent as the default. Both the method and the version
    // travel as text.
    EXPECT_EQ(sentAction(), json({{"method", "1"}, {"params", {{"ver", "1"}, {"bundle_ver", "1.4.11"}}}}));
    EXPECT_FALSE(prefs().hasKey("RaceConfigsVer")) << "an empty config_file stores nothing";
    EXPECT_FALSE(prefs().hasKey("RaceConfigs"));

    server.answer(kPath, Answer::ok(answerText(7, packed(kConfig))));
    RaceConfig::StartDownload();
    ASSERT_TRUE(downloaded());
    EXPECT_EQ(prefs().getInt("RaceConfigsVer", -1), 7);
    EXPECT_EQ(prefs().getString("RaceConfigs", ""), kConfig);

    // The next launch sends the stored version.
    engine::Engine::reset();
    makeApp();
    RaceConfig::StartDownload();
    ASSERT_TRUE(downloaded());
    ASSERT_EQ(server.requestCount(), 3u);
    // Index 2 is the third request, after the two made before the restart.
    EXPECT_EQ(sentAction(2)["params"]["ver"], "7");
    EXPECT_EQ(ourLines(), 0u);
}

TEST_F(RaceConfigTest, AFailedOrOfflineRequestStoresNothingAndLogsNothing) {
    testsupport::RefusingPort refusing;
    struct Failure {
        const char* name;
        std::string baseUrl;
        int status;
    };
    // An empty base address stands for being offline. The 200 in the first and last rows is never
    // received, as no request reaches the server.
    const Failure failures[] = {
        {"refused", refusing.baseUrl(), 200},
        {"server error", server.baseUrl(), 500},
        {"offline", "", 200},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        // Removes the application object and routines of the previous case before a new one is
        // made.
        engine::Engine::reset();
        storePrevious();
        engine::ServerConfig::set(engine::ServerConfig::kRaceConfigServer, f.baseUrl);
        // Even the error answer carries a valid version 8 and configuration, so only the status
        // can keep it from being stored.
        server.answer(kPath, Answer::withStatus(f.status, answerText(8, packed(kConfig))));
        makeApp();
        RaceConfig::StartDownload();
        ASSERT_TRUE(downloaded());
        expectPrevious();
        EXPECT_EQ(ourLines(), 0u);
    }
}

TEST_F(RaceConfigTest, WithoutAnApplicationObjectNothingStarts) {
    EXPECT_FALSE(RaceConfig::StartDownload().isRunning());
    EXPECT_EQ(engine::Debug::count("Race configuration download skipped"), 1u);
    EXPECT_EQ(engine::Http::pending(), 0u);
}

}  // namespace
