/*
 * Drives the settings sync end to end: an application object posts its form to a loopback HTTP
 * server, and the tests check what the answer does to the settings, the player data, the
 * preference store, the change events and the log. The fixture points the game server address at
 * the loopback server, builds the application object with known scene values and records events by
 * name in one list. Nothing runs by itself: the helpers step frames until a condition holds, and a
 * test chooses how much game time each frame takes. A test sets the answer first, then calls
 * makeApp and init, then waits with syncDone before it checks anything. The gate holds answers
 * back inside the server's handler, so a test can look at a sync that is still under way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/ApplicationController.h"
#include "core/DataControllerFixture.h"
#include "platform/Localization.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/ServerConfig.h"
#include "core/SyncedData.h"
#include "support/LoopbackServer.h"
#include "support/RefusingPort.h"

namespace {

using nlohmann::json;
using test::Answer;
using test::LoopbackServer;
using test::RecordedRequest;

// Serves both as the path the loopback server answers on and as the path expected in the recorded
// requests and the failure log.
constexpr const char* kPath = "/cmd/sync";

// Holds every request until released, and counts how many were held at once.
struct Gate {
    // Guards the three fields below, which the server's handlers change in pass() and the test
    // changes in release().
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int inside = 0;
    int maxInside = 0;

    // Counts the caller before it waits, so two requests held together leave maxInside at 2 even
    // if they later leave one by one.
    void pass() {
        std::unique_lock lock(m);
        maxInside = std::max(maxInside, ++inside);
        // The predicate makes a caller return at once if the gate is already open, and keeps it
        // waiting through spurious wakeups.
        cv.wait(lock, [this] { return open; });
        --inside;
    }
    // Opens the gate for good: nothing closes it again, so later requests pass straight through
    // and a second call, such as the one in TearDown, does no harm.
    void release() {
        {
            std::lock_guard lock(m);
            open = true;
        }
        // Wakes every held request, not just one, and does so after the lock is dropped so that
        // they can take the mutex right away.
        cv.notify_all();
    }
};

// The values the scene gives the application object's settings.
SyncedData sceneSettings() {
    // The values differ from the record's own start values where tests need to tell them apart: 3
    // against 0 for interstitialsMinPlay, 800 against 500 for watchAndEarnReward. The versionCode
    // of 4 is the mark that stored copies are compared with.
    SyncedData s;
    s.skus = {"sc001", "sc002"};
    s.interstitialsMinPlay = 3;
    s.watchAndEarnReward = 800;
    s.countryCode = "TR";
    s.versionCode = 4;
    return s;
}

class SettingsSyncTest : public DataControllerFixture {
protected:
    // The server address has to be set before an application object wakes, since waking may
    // already send the first sync. The fixed seed makes the drawn player names the same on each
    // run.
    void SetUp() override {
        DataControllerFixture::SetUp();
        engine::ServerConfig::reset();
        engine::ServerConfig::set(engine::ServerConfig::kGameServer, server.baseUrl());
        SyncedData::nameGenerator().initState(7);
        counters();
    }
    void TearDown() override {
        // Comes first because a test that stops early at a failed ASSERT may leave a handler
        // blocked in pass(), and the server is stopped further down.
        gate.release();
        // The hook is static and would otherwise carry one test's language into the next.
        SyncedData::currentLanguageCode = nullptr;
        engine::Engine::reset();
        engine::Http::shutdown();
        server.stop();
        engine::ServerConfig::reset();
        DataControllerFixture::TearDown();
    }

    // A new process on the same preference store; the reset also drops every subscriber.
    void restart() {
        // Leaves the preferences alone, which is what lets a test see stored settings come back.
        // The subscriptions have to be made again after the reset. The app pointer is not renewed
        // here, so makeApp must run before settings() is used again.
        engine::Engine::reset();
        raised.clear();
        counters();
    }

    // Records the change events in the order they are raised.
    void counters() {
        // Builds one closure per event. The name is captured by value because the outer lambda's
        // parameter is gone by the time the event fires. Every raise appends an entry, so the list
        // shows repeats as well as order, and subscribing twice without a reset would double each
        // entry.
        auto note = [this](const char* name) { return [this, name] { raised.emplace_back(name); }; };
        SyncedData::skusChanged.add(note("skus"));
        SyncedData::offersChanged.add(note("offers"));
        SyncedData::exitAppsChanged.add(note("exitApps"));
        SyncedData::campaignsChanged.add(note("campaigns"));
        SyncedData::videoSettingsChanged.add(note("videoSettings"));
        SyncedData::userIDChanged.add(note("userID"));
    }

    // The application object as the scene makes it; its settings wake with the scene's values.
    ApplicationController* makeApp(const SyncedData& scene = sceneSettings()) {
        auto* go = engine::GameObject::create("ApplicationController");
        // The object stays inactive while its settings and cars are filled in. Activating it only
        // at the end lets the component wake with these values in place rather than with an empty
        // record.
        go->SetActive(false);
        app = go->AddComponent<ApplicationController>();
        app->data().syncedData = scene;
        // Two cars cost nothing and two have a price, so ownership by price and ownership by
        // purchase can both be seen in the posted list.
        for (auto [model, price] : std::vector<std::pair<const char*, int32_t>>{
                 {"alpha", 0}, {"beta", 25000}, {"gamma", 40000}, {"delta", 0}}) {
            CarData car;
            car.model = model;
            car.price = price;
            app->data().cars.push_back(car);
        }
        go->SetActive(true);
        return app;
    }
    // Reads through app, so it is valid only after makeApp.
    SyncedData& settings() { return app->data().syncedData; }
    // Wakes the settings unless the application object already did.
    void init() {
        if (!settings().isReady()) settings().Init();
    }

    // Runs frames until the condition holds; game time moves by dt a frame. Waits on the
    // network between frames only while a request is in flight.
    template <typename F>
    bool settle(F done, float dt = 0.0f) {
        // The limit is ten seconds of real time, whatever dt is, so a condition that can't come
        // true fails the test instead of hanging it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested before the first frame, so one that already holds returns
        // without stepping. With the default dt of 0 game time stands still, and a routine waiting
        // on game time makes no progress.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::Http::waitForActivity(20);
            step(1, dt);
        }
        return true;
    }
    // Means the server has received the requests, not that they were answered. Tests use it to
    // catch a sync while the gate holds it.
    bool arrived(size_t requests) {
        return settle([&] { return server.requestCount() >= requests; });
    }
    // Both parts are needed. A sync queued behind another is a running routine while isSyncing()
    // can already be false, so checking the flag alone would miss it.
    bool idle() { return !settings().isSyncing() && engine::Routines::running() == 0; }
    // The number is the total since the server started, not since the last call. Tests that loop
    // therefore take the count first and wait for before + 1.
    bool syncDone(size_t requests) {
        return settle([&] { return idle() && server.requestCount() >= requests; });
    }

    // The answer stays in force for later requests until another one is set, so two syncs in a row
    // can get the same body.
    void answerWith(const json& body) { server.answer(kPath, Answer::ok(body.dump())); }
    // Sends the text as it is, which is how tests deliver bodies that are not valid JSON.
    void answerWith(const std::string& body) { server.answer(kPath, Answer::ok(body)); }
    // Without this overload a string literal would be ambiguous, as it converts to both json and
    // std::string.
    void answerWith(const char* body) { answerWith(std::string(body)); }

    // Returns a marker such as "<0 values>" when the field is missing or repeated, so a comparison
    // fails with a readable text instead of reading past the end.
    std::string lastField(const std::string& name) {
        auto requests = server.requests();
        if (requests.empty()) return "<no request>";
        auto values = requests.back().formValues(name);
        return values.size() == 1 ? values[0] : "<" + std::to_string(values.size()) + " values>";
    }

    // Handlers given to the server may use gate through this. Members are destroyed in reverse
    // order, gate before server, so the server has to be stopped in TearDown while gate still
    // exists.
    LoopbackServer server;
    Gate gate;
    ApplicationController* app = nullptr;
    std::vector<std::string> raised;
};

// Gives each source of the form its own recognisable value, then compares the whole form as an
// ordered list of pairs. A field that is added, dropped, moved or repeated fails the test, not
// just a wrong value.
TEST_F(SettingsSyncTest, TheSyncPostsEveryFieldInOrderWithOneCarsEntryPerOwnedBike) {
    prefs().setInt("coins", 1234);
    prefs().setString("cointransactions", R"([{"transactionType":7,"date":"01/01/2026 03:00:00","coins":5}])");
    dc().setUser_id(77);
    dc().setPass("Pw-7!x");
    dc().setPlayerName("Kaya");
    // The form is expected to carry "3": the fraction is cut off, where rounding would give "4".
    dc().setLevel(3.6f);
    vipLevelIs(2);
    dc().setWins(5);
    dc().setPushToken("tok-1");
    DataController::setLaunchCount(4);
    dc().setTickets(6);
    // Two entries are needed to show the separator: they are sent as one field, "sc002|sc005".
    dc().addPurchasedSKU("sc002");
    dc().addPurchasedSKU("sc005");
    dc().setOfferAppCompletedText(":com.orbit.app");
    dc().setMiniGameSpinCount(2);
    dc().setAdImpressions(9);
    dc().setAdClicks(1);
    // The value contains '=', '&' and a space, so it only comes back whole if the form body is
    // escaped properly.
    dc().setReferrer("utm_source=store&utm_medium=a b");
    dc().setQualityLevel(2);
    SyncedData::currentLanguageCode = [] { return "tr"; };
    // The expected cars[] entries are alpha, gamma, delta, which is the order of the car list and
    // not the order of buying.
    dc().setCarPurchased("gamma", true);  // alpha and delta are free, beta is not owned
    answerWith("{}");
    makeApp();

    init();
    ASSERT_TRUE(syncDone(1));

    const RecordedRequest request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, kPath);
    EXPECT_EQ(request.query, "");
    const std::vector<RecordedRequest::Pair> expected = {
        {"user_id", "77"},
        {"pass", "Pw-7!x"},
        {"uuid", DataController::deviceUniqueIdentifier()},
        {"os", "android"},
        {"sync_type", "ALL"},
        {"name", "Kaya"},
        {"level", "3"},
        {"viplevel", "2"},
        {"wins", "5"},
        {"token", "tok-1"},
        {"launchcount", "4"},
        {"coins", "1234"},
        {"purchased_skus", "sc002|sc005"},
        {"offer_app_completed", ":com.orbit.app"},
        {"tickets", "6"},
        {"cars[]", "alpha"},
        {"cars[]", "gamma"},
        {"cars[]", "delta"},
        {"minigame_spin_count", "2"},
        {"advertising_id", "advertising_id"},
        {"ad_impressions", "9"},
        {"ad_clicks", "1"},
        {"referrer", "utm_source=store&utm_medium=a b"},
        {"language", "tr"},
        {"version", "46"},
        {"quality", "2"},
        {"coin_transactions", R"([{"transactionType":7,"date":"01/01/2026 03:00:00","coins":5}])"},
    };
    EXPECT_EQ(request.form, expected);
}

// The "language" field is the language the player chose, read when the sync is sent.
TEST_F(SettingsSyncTest, TheLanguageSentIsTheOneChosenAtTheTimeOfTheSync) {
    makeApp();
    // Going back to "de" after "en" makes a value remembered from an earlier call show up as a
    // mismatch.
    for (const char* code : {"de", "en", "de"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(engine::Localization::setCurrent(code));
        // Builds the form directly, without a request, so this test needs no server answer.
        const engine::WebForm form = SyncedData::FormData(SyncType::USER);
        auto it = std::find_if(form.fields().begin(), form.fields().end(), [](auto& f) { return f.first == "language"; });
        ASSERT_NE(it, form.fields().end());
        EXPECT_EQ(it->second, code);
    }
    // Leaves the language at "en" for whatever runs next.
    engine::Localization::setCurrent("en");
}

// Draws 200 forms and checks the shape, the range 1000 to 99999 and the spread of the numbers. It
// also checks that drawing neither stores a name nor touches the shared random generator.
TEST_F(SettingsSyncTest, ANamelessPlayerIsSentAsRiderAndAFreshNumberEachSync) {
    makeApp();
    std::vector<int> drawn;
    for (int i = 0; i < 200; ++i) {
        engine::WebForm form = SyncedData::FormData(SyncType::USER);
        auto it = std::find_if(form.fields().begin(), form.fields().end(), [](auto& f) { return f.first == "name"; });
        ASSERT_NE(it, form.fields().end());
        // rfind with position 0 tests for a prefix. "Rider " has six characters, so substr(6)
        // below starts at the first digit.
        ASSERT_EQ(it->second.rfind("Rider ", 0), 0u) << it->second;
        const std::string digits = it->second.substr(6);
        ASSERT_FALSE(digits.empty());
        // Checked before std::stoi, which would accept a leading sign or trailing text and throw
        // on text without a number.
        ASSERT_TRUE(std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }));
        drawn.push_back(std::stoi(digits));
        EXPECT_EQ(std::count_if(form.fields().begin(), form.fields().end(), [](auto& f) { return f.first == "name"; }),
                  1);
    }
    EXPECT_GE(*std::min_element(drawn.begin(), drawn.end()), 1000);
    EXPECT_LE(*std::max_element(drawn.begin(), drawn.end()), 99999);
    // std::unique only drops neighbouring repeats, so the numbers must be sorted before distinct
    // ones are counted. With 200 draws from 99000 values repeats are rare, and 150 leaves a wide
    // margin.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_GT(std::unique(drawn.begin(), drawn.end()) - drawn.begin(), 150) << "drawn anew for each sync";
    EXPECT_EQ(dc().playerName(), "") << "the stand-in is not stored";
    // Holds only if the shared generator is still in the state that seed 12345 gives, so the names
    // have to come from the separate name generator.
    EXPECT_EQ(engine::Random::state(), engine::RandomGenerator(12345).state()) << "the race generator is untouched";
}

TEST_F(SettingsSyncTest, AGoodAnswerIsAppliedStoredAndReadBackAtTheNextStart) {
    // Leaves out interstitialsMinPlay, watchAndEarnReward and the promotions on purpose: the
    // checks below show that missing numbers and missing lists are treated differently.
    json answer = {{"settings",
                    {{"skus", {"sc001", "sc009"}},
                     {"exitApps", {{{"name", "Orbit"}, {"url", "https://example.invalid/orbit"}, {"cpi", 0.5}}}},
                     {"interstitialsMinInterval", 120},
                     {"videosEnabled", true},
                     {"countryCode", "NO"},
                     {"versionCode", 5}}},
                   {"userID", 901},
                   {"level", 3.5},
                   {"pass", "n3w-Pass"}};
    answerWith(answer);
    makeApp();
    init();
    ASSERT_TRUE(syncDone(1));

    EXPECT_EQ(settings().skus, (std::vector<std::string>{"sc001", "sc009"}));
    ASSERT_EQ(settings().exitApps.size(), 1u);
    EXPECT_EQ(settings().exitApps[0].name, "Orbit");
    EXPECT_EQ(settings().interstitialsMinInterval, 120);
    EXPECT_TRUE(settings().videosEnabled);
    EXPECT_EQ(settings().countryCode, "NO");
    EXPECT_EQ(settings().versionCode, 5);
    // Value fields are copied from the record as read: missing ones take its start values.
    EXPECT_EQ(settings().interstitialsMinPlay, 0);
    // The scene had 800, so 500 shows the record's start value replacing it, not the old value
    // staying.
    EXPECT_EQ(settings().watchAndEarnReward, 500);
    EXPECT_EQ(dc().user_id(), 901);
    // Accepting a user id from the answer also marks the contacts as synced.
    EXPECT_TRUE(dc().contactsSynced());
    EXPECT_EQ(dc().pass(), "n3w-Pass");
    // The new country code, version, level and password add no entry to this list.
    EXPECT_EQ(raised, (std::vector<std::string>{"skus", "exitApps", "videoSettings", "userID"}));

    const std::string stored = prefs().getString("settings", "");
    ASSERT_FALSE(stored.empty());
    json cached = json::parse(stored);
    EXPECT_EQ(cached["versionCode"], 5);
    EXPECT_EQ(cached["skus"], json({"sc001", "sc009"}));
    // On a json that is not const, operator[] gives null for an absent key too, so this holds
    // whether the list was written as null or not written.
    EXPECT_TRUE(cached["promotions"].is_null()) << "a list the answer left out is stored as missing";
    // Readiness is state of the running object and must not come back from the store.
    EXPECT_FALSE(cached.contains("isReady"));

    // The next start applies the stored copy over the scene's values without events.
    restart();
    raised.clear();
    answerWith("{}");
    SyncedData scene = sceneSettings();
    // Gives the scene a list that the stored copy lacks. It has to survive, while
    // interstitialsMinPlay goes from the scene's 3 to the stored 0.
    scene.promotions.push_back(Promotion{});
    scene.promotions[0].id = "from-scene";
    makeApp(scene);
    init();
    EXPECT_EQ(settings().skus, (std::vector<std::string>{"sc001", "sc009"}));
    EXPECT_EQ(settings().versionCode, 5);
    EXPECT_EQ(settings().interstitialsMinPlay, 0);
    ASSERT_EQ(settings().promotions.size(), 1u) << "the answer carried no promotions";
    EXPECT_EQ(settings().promotions[0].id, "from-scene");
    // Checked before any further frame is stepped, so it covers applying the stored copy. The same
    // check after the second sync covers the answer "{}".
    EXPECT_TRUE(raised.empty());
    ASSERT_TRUE(syncDone(2));
    EXPECT_TRUE(raised.empty()) << "an answer without settings changes nothing";
}

// One row holds the sync type and answer, then the player data stored beforehand, then the
// expected state. The field cached tells whether a "settings" entry exists in the preferences
// afterwards, and events lists the expected raises in order.
struct AnswerCase {
    const char* name;
    SyncType type;
    json answer;
    int32_t storedUser;
    const char* storedPass;
    bool contactsBefore;
    std::vector<std::string> skus;
    int32_t minPlay;
    int32_t user;
    const char* pass;
    bool contactsAfter;
    bool cached;
    std::vector<std::string> events;
};

// Each row starts from an empty store, lets the start-up sync pass with "{}", and then runs the
// sync under test. Settings are applied for ALL and SETTINGS, player data for ALL and USER.
TEST_F(SettingsSyncTest, EachSyncTypeAppliesOnlyItsPartOfTheAnswer) {
    const std::vector<std::string> scene = sceneSettings().skus;
    const json newSettings = {{"skus", {"sc003"}}, {"interstitialsMinPlay", 9}, {"versionCode", 4}};
    // In the first row the settings object holds just a versionCode, so interstitialsMinPlay drops
    // from the scene's 3 to 0 while the sku list stays. The user id 0 in the same answer leaves
    // 12, the password and the contacts flag as they were.
    const AnswerCase cases[] = {
        {"user id 0 changes nobody", SyncType::ALL, {{"settings", {{"versionCode", 4}}}, {"userID", 0}}, 12, "old",
         false, scene, 0, 12, "old", false, true, {}},
        {"a list left out is kept", SyncType::ALL, {{"settings", {{"interstitialsMinPlay", 6}}}}, 0, "", false, scene,
         6, 0, "", false, true, {}},
        {"a new list raises once", SyncType::ALL, {{"settings", newSettings}}, 0, "", false, {"sc003"}, 9, 0, "",
         false, true, {"skus"}},
        {"user sync ignores settings", SyncType::USER, {{"settings", newSettings}, {"userID", 55}, {"pass", "pw-55"}},
         0, "", false, scene, 3, 55, "pw-55", true, false, {"userID"}},
        {"settings sync ignores the user", SyncType::SETTINGS,
         {{"settings", newSettings}, {"userID", 55}, {"pass", "pw-55"}}, 0, "old", false, {"sc003"}, 9, 0, "old",
         false, true, {"skus"}},
        {"the same user id raises nothing", SyncType::ALL, {{"userID", 55}}, 55, "old", false, scene, 3, 55, "old",
         true, false, {}},
        {"contacts stay synced", SyncType::USER, {{"userID", 56}}, 55, "old", true, scene, 3, 56, "old", true, false,
         {"userID"}},
        {"an empty password keeps the stored one", SyncType::ALL, {{"pass", ""}}, 55, "old", false, scene, 3, 55,
         "old", false, false, {}},
        {"a negative user id changes nobody", SyncType::ALL, {{"userID", -4}}, 55, "old", false, scene, 3, 55, "old",
         false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Both the store and the controller instance are cleared, so that no value of the previous
        // row survives in either.
        prefs().deleteAll();
        DataController::resetInstance();
        raised.clear();
        dc().setUser_id(c.storedUser);
        dc().setPass(c.storedPass);
        dc().setContactsSynced(c.contactsBefore);
        answerWith("{}");
        // Two requests follow in each row: the start-up sync brings the total to before + 1, the
        // sync under test to before + 2.
        const size_t before = server.requestCount();
        makeApp();
        init();
        ASSERT_TRUE(syncDone(before + 1));

        answerWith(c.answer);
        settings().SyncWithWeb(c.type);
        ASSERT_TRUE(syncDone(before + 2));
        EXPECT_EQ(lastField("sync_type"), enumName(c.type));
        EXPECT_EQ(settings().skus, c.skus);
        EXPECT_EQ(settings().interstitialsMinPlay, c.minPlay);
        EXPECT_EQ(dc().user_id(), c.user);
        EXPECT_EQ(dc().pass(), c.pass);
        EXPECT_EQ(dc().contactsSynced(), c.contactsAfter);
        // A row without a settings object, or with a USER sync, is expected to leave no stored
        // copy.
        EXPECT_EQ(prefs().hasKey("settings"), c.cached);
        EXPECT_EQ(raised, c.events);
    }
}

TEST_F(SettingsSyncTest, ChangeEventsAreRaisedOnceEachInTheirFixedOrder) {
    answerWith("{}");
    makeApp();
    init();
    ASSERT_TRUE(syncDone(1));
    // nlohmann::json sorts object keys, so the body carries exitApps, freeOffers, skus,
    // videosEnabled. The expected order, skus, offers, exitApps, videoSettings, differs from that
    // and so can't simply follow the body.
    answerWith(json{{"settings",
                     {{"videosEnabled", true},
                      {"exitApps", {{{"name", "Orbit"}}}},
                      {"freeOffers", {{{"offerType", 2}, {"coins", 3000}}}},
                      {"skus", {"sc004"}},
                      {"campaignBanner", "ignored"}}}});
    settings().SyncWithWeb(SyncType::SETTINGS);
    ASSERT_TRUE(syncDone(2));
    EXPECT_EQ(raised, (std::vector<std::string>{"skus", "offers", "exitApps", "videoSettings"}));

    // The same answer again differs in nothing.
    raised.clear();
    settings().SyncWithWeb(SyncType::SETTINGS);
    ASSERT_TRUE(syncDone(3));
    EXPECT_TRUE(raised.empty());
}

// applied and keptStored are separate because an unreadable copy is not applied yet stays in the
// store, while an outdated one is neither applied nor kept.
struct CacheCase {
    const char* name;
    std::string stored;
    bool applied;
    bool keptStored;
    bool logsError;
};

TEST_F(SettingsSyncTest, TheStoredCopyIsAppliedOnlyWhenItIsNotOlderThanTheScene) {
    auto copyWith = [](int32_t version) {
        return json{{"skus", {"sc007"}}, {"watchAndEarnReward", 650}, {"versionCode", version}}.dump();
    };
    // The scene's version is 4, so a copy with 3 is dropped and copies with 4 and 5 are applied.
    // The last row claims version 9 but has a text where the list belongs: one bad value rejects
    // the whole copy.
    const CacheCase cases[] = {
        {"older", copyWith(3), false, false, false},
        {"same", copyWith(4), true, true, false},
        {"newer", copyWith(5), true, true, false},
        {"not JSON", "{\"skus\": [", false, true, true},
        {"JSON null", "null", false, true, true},
        {"not an object", "[4]", false, true, true},
        {"a wrong kind", R"({"skus": "sc007", "versionCode": 9})", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        engine::Debug::clear();
        raised.clear();
        // restart() keeps the preferences, so this overwrites whatever the previous row left under
        // the key.
        prefs().setString("settings", c.stored);
        answerWith("{}");
        const size_t before = server.requestCount();
        makeApp();
        init();
        const SyncedData scene = sceneSettings();
        EXPECT_EQ(settings().skus, c.applied ? std::vector<std::string>{"sc007"} : scene.skus);
        // The copies carry 650 so that the result differs from both the scene's 800 and the
        // record's 500.
        EXPECT_EQ(settings().watchAndEarnReward, c.applied ? 650 : scene.watchAndEarnReward);
        EXPECT_EQ(settings().countryCode, "TR") << "a text the copy left out is kept";
        EXPECT_EQ(prefs().hasKey("settings"), c.keptStored);
        // The text must match the logged one letter for letter, spelling included.
        EXPECT_EQ(engine::Debug::count("Settings deserilization error"), c.logsError ? 1u : 0u);
        EXPECT_TRUE(raised.empty()) << "applying the stored copy raises nothing";
        EXPECT_TRUE(settings().isReady());
        ASSERT_TRUE(syncDone(before + 1)) << "the sync runs in every case";
        if (c.keptStored) EXPECT_EQ(prefs().getString("settings", ""), c.stored) << "an empty answer stores nothing";
    }
}

TEST_F(SettingsSyncTest, TheFirstSyncComparesWithTheCurrentValuesNotTheScenes) {
    // The stored list differs from the scene's and equals the one in the first answer. Comparing
    // that answer with the scene's sc001 and sc002 would raise "skus" wrongly.
    prefs().setString("settings", json{{"skus", {"sc007"}}, {"versionCode", 4}}.dump());
    answerWith(json{{"settings", {{"skus", {"sc007"}}, {"versionCode", 4}}}});
    makeApp();
    init();
    ASSERT_TRUE(syncDone(1));
    EXPECT_TRUE(raised.empty()) << "the stored copy already held this list";

    answerWith(json{{"settings", {{"skus", {"sc008"}}, {"versionCode", 4}}}});
    settings().SyncWithWeb(SyncType::ALL);
    ASSERT_TRUE(syncDone(2));
    EXPECT_EQ(raised, std::vector<std::string>{"skus"});
}

// Checks that an answer is taken as a whole or not at all. Several bodies pair a good part with a
// bad one, such as a valid sku list with a textual user id, and even the good part must leave no
// trace.
TEST_F(SettingsSyncTest, AnUnreadableAnswerIsLoggedAndChangesNothing) {
    // One character over the limit, the shortest password that is too long.
    const std::string longPass(SyncData::kMaxPassLength + 1, 'p');
    // 4294967296 is 2^32: cut down to 32 bits it would become 0, which counts as no user, and the
    // bad value would pass unnoticed. It has to be rejected before it is narrowed.
    const std::vector<std::pair<std::string, std::string>> rejected = {
        {"not JSON", "<html>busy</html>"},
        {"cut short", R"({"settings": {"skus": ["sc009"])"},
        {"an array", "[1, 2]"},
        {"a bad settings value", R"({"settings": {"skus": "sc009"}, "userID": 5})"},
        {"settings of the wrong kind", R"({"settings": [1], "userID": 5})"},
        {"a textual user id", R"({"settings": {"skus": ["sc009"]}, "userID": "5"})"},
        {"a user id past the int range", R"({"userID": 4294967296})"},
        {"a fractional user id", R"({"userID": 5.5})"},
        {"a textual level", R"({"userID": 5, "level": "high"})"},
        {"a numeric password", R"({"userID": 5, "pass": 12345})"},
        {"an overlong password", json{{"userID", 5}, {"pass", longPass}}.dump()},
        {"a password with control characters", json{{"userID", 5}, {"pass", "ab\ncd"}}.dump()},
    };
    // Values other than the defaults, so that a reset to 0 or to an empty text would show up as
    // well as a wrongly applied answer.
    dc().setUser_id(3);
    dc().setPass("old");
    answerWith("{}");
    makeApp();
    init();
    ASSERT_TRUE(syncDone(1));
    for (const auto& [name, body] : rejected) {
        SCOPED_TRACE(name);
        engine::Debug::clear();
        answerWith(body);
        const size_t before = server.requestCount();
        settings().SyncWithWeb(SyncType::ALL);
        ASSERT_TRUE(syncDone(before + 1));
        EXPECT_EQ(engine::Debug::count("Settings sync answer rejected: "), 1u);
        // Together with the count above this means exactly one line was logged, with no second
        // message for the same answer.
        EXPECT_EQ(engine::Debug::lines().size(), 1u);
        EXPECT_EQ(settings().skus, sceneSettings().skus);
        EXPECT_EQ(settings().interstitialsMinPlay, 3);
        EXPECT_FALSE(prefs().hasKey("settings"));
        EXPECT_EQ(dc().user_id(), 3);
        EXPECT_EQ(dc().pass(), "old");
        EXPECT_FALSE(dc().contactsSynced());
        EXPECT_TRUE(raised.empty());
    }
    // An empty, a blank and a "null" body take another path than the malformed ones: they get a
    // message of their own and also change nothing.
    for (const char* nothing : {"", "  \n", "null"}) {
        SCOPED_TRACE(std::string("nothing: '") + nothing + "'");
        engine::Debug::clear();
        answerWith(std::string(nothing));
        const size_t before = server.requestCount();
        settings().SyncWithWeb(SyncType::ALL);
        ASSERT_TRUE(syncDone(before + 1));
        EXPECT_EQ(engine::Debug::count("gecersiz settings datasi"), 1u);
        EXPECT_EQ(engine::Debug::lines().size(), 1u);
        EXPECT_EQ(settings().skus, sceneSettings().skus);
        EXPECT_EQ(dc().user_id(), 3);
    }
}

TEST_F(SettingsSyncTest, AFailedRequestIsToldWithItsCauseAndTheNextSyncStillPosts) {
    // Sent along with the 500 and 404 statuses too. The body is perfectly usable, so the status
    // alone has to keep it from being applied.
    const std::string good = json{{"settings", {{"skus", {"sc009"}}}}, {"userID", 44}, {"pass", "pw"}}.dump();
    testsupport::RefusingPort refusing;
    struct Failure {
        const char* name;
        std::string baseUrl;
        // Matters only where the request reaches the loopback server, which the refused and
        // offline rows do not.
        int status;
        const char* told;  // the cause after "failed: "; nothing for offline, which the client tells once
    };
    const Failure failures[] = {
        {"refused", refusing.baseUrl(), 200, "Couldn't connect to server"},
        {"server error", server.baseUrl(), 500, "HTTP 500"},
        {"not found", server.baseUrl(), 404, "HTTP 404"},
        {"offline", "", 200, nullptr},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        restart();
        engine::Debug::clear();
        engine::ServerConfig::set(engine::ServerConfig::kGameServer, f.baseUrl);
        server.answer(kPath, Answer::withStatus(f.status, good));
        makeApp();
        init();
        // Waits for idle alone, as a refused or offline sync adds nothing to the server's request
        // count and syncDone would run into its time limit.
        ASSERT_TRUE(settle([&] { return idle(); }));
        if (f.told) {
            EXPECT_EQ(engine::Debug::count("Settings sync"), 1u);
            // The line names the sync type and the full address. Since "Settings sync" also occurs
            // just once, a failure is told in a single line.
            EXPECT_EQ(engine::Debug::count("Settings sync (ALL) with " + f.baseUrl + std::string(kPath) + " failed: "), 1u);
            EXPECT_TRUE(engine::Debug::contains(f.told));
        } else {
            EXPECT_EQ(engine::Debug::count("Settings sync"), 0u);
        }
        // A failed request must not be reported a second time as an empty answer.
        EXPECT_EQ(engine::Debug::count("gecersiz"), 0u);
        EXPECT_EQ(settings().skus, sceneSettings().skus);
        EXPECT_FALSE(prefs().hasKey("settings"));
        EXPECT_EQ(dc().user_id(), 0);
        EXPECT_EQ(dc().pass(), "");
    }

    // The last row left the address empty. The same application object is used again, which shows
    // that an earlier failure doesn't block a later sync.
    engine::ServerConfig::set(engine::ServerConfig::kGameServer, server.baseUrl());
    server.answer(kPath, Answer::ok(good));
    const size_t before = server.requestCount();
    settings().SyncWithWeb(SyncType::ALL);
    ASSERT_TRUE(syncDone(before + 1));
    EXPECT_EQ(settings().skus, std::vector<std::string>{"sc009"});
    EXPECT_EQ(dc().user_id(), 44);
}

TEST_F(SettingsSyncTest, SyncsWaitForTheRunningOneAndPostOneAfterTheOther) {
    server.answer(kPath, [this](const RecordedRequest&) {
        gate.pass();
        return Answer::ok("{}");
    });
    makeApp();
    init();
    ASSERT_TRUE(arrived(1));
    settings().SyncWithWeb(SyncType::USER);
    settings().SyncWithWeb(SyncType::SETTINGS);
    // Eight frames of 0.5 s make 4 s of game time, so the two waiting syncs get several chances to
    // look again while the first is still held.
    for (int i = 0; i < 8; ++i) {
        step(1, 0.5f);
        EXPECT_TRUE(settings().isSyncing());
        EXPECT_EQ(engine::Http::pending(), 1u) << "the waiting syncs have not posted";
    }
    EXPECT_EQ(server.requestCount(), 1u);

    gate.release();
    size_t mostInFlight = 0;
    // Game time has to move here, because a waiting sync looks again after half a second. At 0.25
    // s a frame that takes two frames, while the default of 0 would never get there.
    ASSERT_TRUE(settle(
        [&] {
            // Sampled inside the condition, so the number of open requests is seen on each pass
            // and not just at the end.
            mostInFlight = std::max(mostInFlight, engine::Http::pending());
            return idle() && server.requestCount() == 3;
        },
        0.25f));
    EXPECT_EQ(mostInFlight, 1u);
    // The same rule seen from the server: no two requests were ever inside the handler together.
    EXPECT_EQ(gate.maxInside, 1);
    std::vector<std::string> order;
    for (const auto& r : server.requests()) order.push_back(r.formValues("sync_type").at(0));
    EXPECT_EQ(order, (std::vector<std::string>{"ALL", "USER", "SETTINGS"}));
}

TEST_F(SettingsSyncTest, AWaitingSyncLooksAgainEveryHalfSecond) {
    makeApp();
    answerWith("{}");
    init();
    ASSERT_TRUE(syncDone(1));
    // From now on answers wait for the gate, so the next sync stays in progress.
    server.answer(kPath, [this](const RecordedRequest&) {
        gate.pass();
        return Answer::ok("{}");
    });
    // This sync is held by the gate, so the SETTINGS sync asked for next finds one in progress and
    // has to wait.
    settings().SyncWithWeb(SyncType::USER);
    ASSERT_TRUE(arrived(2));
    settings().SyncWithWeb(SyncType::SETTINGS);  // waits from game time t
    const double asked = engine::Time::timeDouble();
    gate.release();
    // Runs with dt 0, so the held sync can finish without using up any of the waiting one's half
    // second.
    ASSERT_TRUE(settle([&] { return !settings().isSyncing(); }));
    EXPECT_EQ(engine::Time::timeDouble(), asked) << "no game time passed";
    EXPECT_EQ(engine::Http::pending(), 0u);
    // 0.49 s is just short of the half second, and the 0.02 s below brings the total to 0.51 s.
    // The waiting sync must start between the two, although the way has been free since before the
    // first step.
    step(1, 0.49f);
    EXPECT_EQ(engine::Http::pending(), 0u) << "still inside its half second";
    EXPECT_FALSE(settings().isSyncing());
    step(1, 0.02f);
    EXPECT_TRUE(settings().isSyncing()) << "looked again after 0.5 s";
    ASSERT_TRUE(syncDone(3));
}

// Stops the routine while its request is held at the server. Code after the wait in that routine
// doesn't get to run, so the syncing state has to clear without it, or later syncs would wait
// forever.
TEST_F(SettingsSyncTest, AStoppedSyncNeverBlocksTheNextOne) {
    server.answer(kPath, [this](const RecordedRequest&) {
        gate.pass();
        return Answer::ok("{}");
    });
    makeApp();
    init();
    ASSERT_TRUE(arrived(1));
    ASSERT_TRUE(settings().isSyncing());
    app->gameObject()->SetActive(false);  // stops its routines mid-request
    EXPECT_FALSE(settings().isSyncing());
    EXPECT_EQ(engine::Http::pending(), 0u) << "the unread request was stopped";
    // Lets the abandoned handler return, and lets the next request through.
    gate.release();
    app->gameObject()->SetActive(true);
    settings().SyncWithWeb(SyncType::USER);
    // The stopped request had already reached the server and counts as the first of the two.
    ASSERT_TRUE(syncDone(2));
    EXPECT_EQ(lastField("sync_type"), "USER");
}

// The passwords all contain "S3cret", so one search finds any of them in a query, a header or a
// log line.
TEST_F(SettingsSyncTest, ThePasswordTravelsOnlyInTheFormBodyAndIsNeverLogged) {
    engine::Debug::setEcho(false);
    dc().setPass("Old-S3cret");
    answerWith(json{{"userID", 8}, {"pass", "N3w-S3cret"}});
    makeApp();
    init();
    ASSERT_TRUE(syncDone(1));
    EXPECT_EQ(dc().pass(), "N3w-S3cret");
    // An empty plain entry together with a filled protected one shows that the password isn't
    // stored under the ordinary string access.
    EXPECT_EQ(prefs().getString("pass", ""), "") << "kept only as a protected value";
    EXPECT_EQ(prefs().getProtectedString("pass", ""), "N3w-S3cret");

    // Rejected and unreadable answers with secrets in them.
    for (const std::string& body : {json{{"pass", "Bad-S3cret\x01"}}.dump(), std::string(R"({"pass": "S3cret)"),
                                    json{{"pass", std::string(200, 'S') + "3cret"}}.dump()}) {
        // The three bodies carry a control character, a cut-off text and a 205-character password.
        // The later requests still send "N3w-S3cret", so none of them replaced the stored one.
        answerWith(body);
        const size_t before = server.requestCount();
        settings().SyncWithWeb(SyncType::USER);
        ASSERT_TRUE(syncDone(before + 1));
    }
    // Adds the offline case to what may be logged. It posts nothing, so the server sees four
    // requests: the first sync and the three bad answers.
    engine::ServerConfig::set(engine::ServerConfig::kGameServer, "");
    settings().SyncWithWeb(SyncType::USER);
    ASSERT_TRUE(settle([&] { return idle(); }));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].formValues("pass"), std::vector<std::string>{"Old-S3cret"});
    for (size_t i = 1; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].formValues("pass"), std::vector<std::string>{"N3w-S3cret"});
    for (const auto& r : requests) {
        EXPECT_EQ(r.path, kPath);
        EXPECT_EQ(r.query.find("S3cret"), std::string::npos);
        for (const auto& [name, value] : r.headers) EXPECT_EQ(value.find("S3cret"), std::string::npos) << name;
    }
    EXPECT_EQ(dc().pass(), "N3w-S3cret");
    // The log isn't cleared during this test, so the search covers the good, the rejected and the
    // offline syncs alike.
    for (const auto& line : engine::Debug::lines()) EXPECT_EQ(line.text.find("S3cret"), std::string::npos) << line.text;
}

TEST_F(SettingsSyncTest, OnlyTheApplicationObjectsSettingsSync) {
    answerWith("{}");
    makeApp();
    init();
    ASSERT_TRUE(syncDone(1));
    SyncedData loose = sceneSettings();
    // This record belongs to no application object, so the call is refused with a log line. No
    // routine is left running, which means it isn't queued for later either.
    loose.SyncWithWeb(SyncType::ALL);
    EXPECT_FALSE(loose.isSyncing());
    EXPECT_EQ(engine::Routines::running(), 0u);
    EXPECT_EQ(engine::Debug::count("only the application object's settings sync"), 1u);

    // A copy of the application object's record is a new record: idle and not ready.
    settings().SyncWithWeb(SyncType::USER);
    // Taken while the original is in the middle of a sync, the moment when copying the running
    // state along would leave the copy syncing without a routine to end it.
    SyncedData copy = settings();
    EXPECT_TRUE(settings().isSyncing());
    EXPECT_FALSE(copy.isSyncing());
    EXPECT_FALSE(copy.isReady());
    ASSERT_TRUE(syncDone(2));
    // One start-up sync and one USER sync: neither the loose record nor the copy posted anything.
    EXPECT_EQ(server.requestCount(), 2u);
}

}  // namespace
