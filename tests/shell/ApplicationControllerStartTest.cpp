/*
 * Checks what the controller does when it wakes up and when it first starts, above all the order
 * of the steps. makeApp adds the component, which wakes at once, and then puts recorders in the
 * kit hooks; the start follows with the next step(), so they are in place by then. The recorders
 * note the state at the moment they are called, and the tests read from it what ran before what.
 * The start runs once per process, so a test that needs another one calls engine::Engine::reset()
 * to stand for a new process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/ApplicationController.h"
#include "core/DataControllerFixture.h"
#include "platform/Ads.h"
#include "platform/Clock.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/Files.h"
#include "platform/Screen.h"
#include "platform/ServerConfig.h"
#include "services/Analytics.h"
#include "services/KestronaTools.h"
#include "support/LoopbackServer.h"

namespace {

using Kestrona::Analytics::Analytics;

struct Scheduled {
    int64_t seconds;
    std::string extraData;
    std::string subtitle;
};

// What the first start asked of the maker's kit, with what had happened by then.
struct KitRecord {
    // Hook calls in the order they came, so the front entry shows which step reached the kit
    // first.
    std::vector<std::string> calls;
    std::vector<Scheduled> scheduled;
    std::vector<int32_t> cancelled;
    // At push registration: the quality, sleep, launch count, frame rate and numbering steps.
    int qualityAtPush = -9, sleepAtPush = 0, frameRateAtPush = 0, launchCountAtPush = -1, lastIndexAtPush = -1;
    // Starts at a value the test never expects. With 0 here, a start that scheduled no
    // notification at all would look like one that scheduled before the query.
    size_t inventoryQueriesAtFirstNotification = 99;
};

class ApplicationControllerStartTest : public DataControllerFixture {
protected:
    void SetUp() override {
        DataControllerFixture::SetUp();
        engine::ServerConfig::reset();
        // Some tests replace this static function with a lambda that refers to their local
        // variables. TearDown puts the saved one back before anything else, so the lambda is not
        // called once those variables are gone.
        savedLanguage_ = SyncedData::currentLanguageCode;
    }
    void TearDown() override {
        SyncedData::currentLanguageCode = savedLanguage_;
        KestronaTools::Platform::setAndroid(false);
        engine::Engine::reset();
        engine::Http::shutdown();
        engine::ServerConfig::reset();
        DataControllerFixture::TearDown();
    }

    // An application object with bikes whose numbering is scrambled, and the kit recorded.
    ApplicationController* makeApp(const std::string& name = "ApplicationController") {
        auto* app = engine::GameObject::create(name)->AddComponent<ApplicationController>();
        for (const char* model : {"alpha", "beta", "gamma"}) {
            CarData car;
            car.model = model;
            // Every bike gets 7 and its second colour 9, so right numbers can only come from the
            // start: gamma must end with 2 and beta's second colour with 1.
            car.index = 7;
            car.availableColors.resize(2);
            car.availableColors[1].index = 9;
            app->data().cars.push_back(car);
        }
        // Waking up is already over here, so these recorders see the start but nothing that
        // happens during AddComponent.
        recordKit(app);
        return app;
    }
    void recordKit(ApplicationController* app) {
        ApplicationController::KitHooks& hooks = ApplicationController::kitHooks;
        hooks.pushInit = [this, app] {
            kit.calls.push_back("push init");
            kit.qualityAtPush = engine::QualitySettings::GetQualityLevel();
            kit.sleepAtPush = engine::Screen::sleepTimeout();
            kit.frameRateAtPush = engine::Screen::targetFrameRate();
            kit.launchCountAtPush = DataController::launchCount();
            kit.lastIndexAtPush = app->data().cars.back().index;
        };
        hooks.scheduleNotification = [this](int64_t seconds, const std::string& title, const std::string& subtitle,
                                            const std::string& ticker, const std::string& extra,
                                            const std::string& small, const std::string& large, int32_t code) {
            if (kit.scheduled.empty())
                kit.inventoryQueriesAtFirstNotification = inventoryQueries();
            kit.calls.push_back("schedule " + extra);
            EXPECT_EQ(title, "Vantoria");
            EXPECT_EQ(ticker, subtitle);
            EXPECT_EQ(small, "small_notification");
            EXPECT_EQ(large, "");
            EXPECT_EQ(code, -1);
            kit.scheduled.push_back({seconds, extra, subtitle});
            // Each notification gets the same id, 0. The test about stored ids wraps this recorder
            // to hand out different ones.
            return 0;
        };
        hooks.cancelNotification = [this](int32_t id) {
            kit.calls.push_back("cancel " + std::to_string(id));
            kit.cancelled.push_back(id);
        };
    }
    static size_t inventoryQueries() {
        size_t n = 0;
        for (const auto& call : KestronaTools::KitCallLog::calls()) n += call.method == "queryInventory";
        return n;
    }

    KitRecord kit;

private:
    std::function<std::string()> savedLanguage_;
};

// The language function serves as a probe: the sync calls it while AddComponent is still running,
// so whatever it finds was set up before the sync. It has to be in place before makeApp, or the
// one sync would pass unseen.
TEST_F(ApplicationControllerStartTest, WakeUpRegistersTheABTestsBeforeTheSettingsSyncStarts) {
    int syncs = 0;
    std::vector<std::string> testsAtSync;
    bool keptAtSync = false;
    ApplicationController* app = nullptr;
    // The sync builds its form at once; the language is the first thing it asks for.
    SyncedData::currentLanguageCode = [&] {
        ++syncs;
        for (const auto& t : Analytics::abTests()) testsAtSync.push_back(t.Name);
        keptAtSync = ApplicationController::instance() != nullptr &&
                     ApplicationController::instance()->gameObject()->name == "ApplicationController";
        return std::string("en");
    };
    app = makeApp();

    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(testsAtSync, (std::vector<std::string>{"interstitialInterval", "mainMenuButtonColors"}));
    EXPECT_TRUE(keptAtSync);
    EXPECT_TRUE(app->data().syncedData.isReady());
    const auto& tests = Analytics::abTests();
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(tests[0].Percent, 1.0f);
    EXPECT_EQ(tests[0].GroupCount, 4);
    EXPECT_EQ(tests[1].Percent, 0.5f);
    EXPECT_EQ(tests[1].GroupCount, 1);
    EXPECT_EQ(Analytics::bundleVersion(), std::optional<std::string>("v1.56.0"));
    EXPECT_EQ(Analytics::bundleIdentifier(), std::optional<std::string>(engine::Application::bundleIdentifier()));
    EXPECT_GE(Analytics::GetGroupForABTest("interstitialInterval"), 1) << "every player takes part";
}

TEST_F(ApplicationControllerStartTest, ASecondCopyRemovesItselfBeforeRegisteringAnything) {
    int syncs = 0;
    SyncedData::currentLanguageCode = [&] {
        ++syncs;
        return std::string("en");
    };
    ApplicationController* first = makeApp();
    // Emptied so that a registration by the second copy would show; the first one's two tests
    // would otherwise hide it.
    Analytics::abTests().clear();
    ApplicationController* second = makeApp("ApplicationController copy");

    EXPECT_EQ(syncs, 1);
    EXPECT_TRUE(Analytics::abTests().empty()) << "the copy built no analytics client";
    EXPECT_TRUE(second->gameObject()->isDestroyed());
    EXPECT_EQ(ApplicationController::instance(), first);
    step(2);
    EXPECT_EQ(DataController::launchCount(), 1);
    EXPECT_EQ(engine::Debug::count("FIRST_LAUNCH"), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<ApplicationController>().size(), 1u);
}

// When push registration is recorded, the quality, sleep setting, launch count, frame rate and
// bike numbers already have their final values, so those steps ran earlier. The notifications come
// next, and the inventory query is made after the first of them.
TEST_F(ApplicationControllerStartTest, TheFirstStartRunsItsStepsInOrderOncePerProcess) {
    KestronaTools::Platform::setAndroid(true);  // so the inventory query reaches the kit's call log
    prefs().setInt("qualityLevel", 2);
    ApplicationController* app = makeApp();
    app->data().syncedData.skus = {"sc002", "sc007"};
    EXPECT_EQ(DataController::launchCount(), 0) << "nothing before the object starts";
    step();

    EXPECT_EQ(kit.qualityAtPush, 2);
    EXPECT_EQ(kit.sleepAtPush, engine::Screen::NeverSleep);
    EXPECT_EQ(kit.launchCountAtPush, 1);
    EXPECT_EQ(kit.frameRateAtPush, 60);
    EXPECT_EQ(kit.lastIndexAtPush, 2) << "the bikes were numbered before push registration";
    EXPECT_EQ(app->data().cars[1].availableColors[1].index, 1);
    ASSERT_GE(kit.calls.size(), 2u);
    EXPECT_EQ(kit.calls.front(), "push init");
    EXPECT_EQ(kit.inventoryQueriesAtFirstNotification, 0u) << "notifications come before the inventory query";
    EXPECT_EQ(inventoryQueries(), 1u);
    EXPECT_EQ(engine::AdsPlugin::mediationConsent(), std::optional<bool>(true));

    // Another start in the same process, from this object or a new scene's, changes nothing.
    const size_t callsAfterFirst = kit.calls.size();
    app->start();
    engine::Destroy(app->gameObject());
    // The old object has to be gone before makeApp runs again, or the new one would remove itself
    // as a second copy and prove nothing about the start.
    step();
    makeApp()->data().syncedData.skus = {"sc002"};
    step(2);
    EXPECT_EQ(kit.calls.size(), callsAfterFirst);
    EXPECT_EQ(DataController::launchCount(), 1);
    EXPECT_EQ(inventoryQueries(), 1u);
}

TEST_F(ApplicationControllerStartTest, TheFirstLaunchIsSetUpOnlyWhenTheCountReachesOne) {
    makeApp();
    step();
    EXPECT_EQ(DataController::launchCount(), 1);
    EXPECT_TRUE(ApplicationData::isFirstLaunch);
    EXPECT_EQ(prefs().getString("firstlaunch_check_version", ""), "1.4.11");
    EXPECT_EQ(prefs().getString("maplock_check_version", ""), "1.4.11");
    EXPECT_EQ(ApplicationData::GetFirstLaunchBuildVersionIntValue(), 1411);
    EXPECT_EQ(engine::Debug::count("FIRST_LAUNCH"), 1u);

    // The next process: a later launch keeps the first version and logs nothing.
    prefs().setString("firstlaunch_check_version", "1.4.4");
    engine::Engine::reset();
    DataController::resetInstance();
    engine::Debug::clear();
    makeApp();
    step();
    EXPECT_EQ(DataController::launchCount(), 2);
    EXPECT_FALSE(ApplicationData::isFirstLaunch);
    EXPECT_EQ(ApplicationData::GetFirstLaunchBuildVersionIntValue(), 144);
    EXPECT_EQ(engine::Debug::count("FIRST_LAUNCH"), 0u);
}

// Level 0 runs at 30 frames and the higher levels at 60. A stored level below the range is raised
// to 0, so -3 gives quality 0 and 30 frames.
TEST_F(ApplicationControllerStartTest, TheFrameRateFollowsTheQualityLevel) {
    struct Case {
        int stored;
        int quality;
        int frameRate;
    };
    const Case cases[] = {{0, 0, 30}, {1, 1, 60}, {2, 2, 60}, {3, 3, 60}, {-3, 0, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Without the reset the start would not run for the second case. The stored level has to
        // be written after the new memory store is in place, or it would be lost.
        engine::Engine::reset();
        engine::PlayerPrefs::useMemoryStore();
        DataController::resetInstance();
        prefs().setInt("qualityLevel", c.stored);
        makeApp();
        step();
        EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), c.quality);
        EXPECT_EQ(engine::Screen::targetFrameRate(), c.frameRate);
        EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::NeverSleep);
    }
}

struct WeekdayCase {
    const char* day;
    int64_t localMidday;     // a local time on that day
    int64_t saturdayInDays;  // 0: no Saturday notification
};

// The Saturday notification counts whole days to the next Saturday: 6 from Sunday down to 3 from
// Wednesday. On a Saturday it is set for the following one, 7 days or 604800 s ahead, and never
// for the same day. Thursday and Friday, with 2 days and 1 day left, get none, and then push4 is
// left out while push5 keeps its name.
TEST_F(ApplicationControllerStartTest, LocalNotificationsAreScheduledFromTodaysWeekday) {
    // 2026-01-03 is a Saturday.
    constexpr int64_t kSaturday = 1767441600;  // 2026-01-03 12:00
    const WeekdayCase cases[] = {
        {"Saturday", kSaturday, 7},          {"Sunday", kSaturday + 1 * 86400, 6},
        {"Monday", kSaturday + 2 * 86400, 5}, {"Tuesday", kSaturday + 3 * 86400, 4},
        {"Wednesday", kSaturday + 4 * 86400, 3}, {"Thursday", kSaturday + 5 * 86400, 0},
        {"Friday", kSaturday + 6 * 86400, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        // Late in the local evening, UTC is already the next day: the local date decides.
        engine::Clock::fix(c.localMidday + 11 * 3600 - 5 * 3600, 5 * 3600);
        engine::Engine::reset();
        engine::PlayerPrefs::useMemoryStore();
        DataController::resetInstance();
        kit = {};
        makeApp();
        step();
        std::vector<int64_t> seconds;
        std::vector<std::string> extras;
        for (const auto& s : kit.scheduled) {
            seconds.push_back(s.seconds);
            extras.push_back(s.extraData);
        }
        if (c.saturdayInDays) {
            // The delays are 1, 7 and 30 days, then the Saturday one, then 2 days. They stand in
            // the order of the calls, not of the times.
            EXPECT_EQ(seconds, (std::vector<int64_t>{86400, 604800, 2592000, c.saturdayInDays * 86400, 172800}));
            EXPECT_EQ(extras, (std::vector<std::string>{"push1", "push2", "push3", "push4", "push5"}));
        } else {
            EXPECT_EQ(seconds, (std::vector<int64_t>{86400, 604800, 2592000, 172800}));
            EXPECT_EQ(extras, (std::vector<std::string>{"push1", "push2", "push3", "push5"}));
        }
        ASSERT_FALSE(kit.scheduled.empty());
        EXPECT_EQ(kit.scheduled[0].subtitle, "Your bike is ready for a new race.");
        EXPECT_EQ(kit.scheduled[1].subtitle, "The road is waiting. Come back for a ride!");
    }
}

TEST_F(ApplicationControllerStartTest, StoredNotificationsAreCancelledAndTheNewIdsStored) {
    // Stores 11, 12, 0, 14 and 15. An id of 0 means there is nothing to cancel, so the third slot
    // is skipped.
    for (int i = 1; i <= 5; ++i) prefs().setInt("pushID" + std::to_string(i), i == 3 ? 0 : 10 + i);
    DataController::resetInstance();
    int next = 100;
    ApplicationController* app = makeApp();
    // A copy of the recorder, captured by value, because the next statement overwrites the hook it
    // came from.
    auto record = ApplicationController::kitHooks.scheduleNotification;
    ApplicationController::kitHooks.scheduleNotification = [&, record](int64_t s, const std::string& t,
                                                                       const std::string& st, const std::string& tk,
                                                                       const std::string& e, const std::string& sm,
                                                                       const std::string& l, int32_t code) {
        record(s, t, st, tk, e, sm, l, code);
        return next++;
    };
    // Called directly and without a step, so the start does not schedule as well. The four
    // notifications of a Thursday take the ids 100 to 103 in the order push1, push2, push3 and
    // push5, and the slot of push4 is set to 0.
    app->scheduleLocalNotifications();  // the fixture's day is a Thursday
    EXPECT_EQ(kit.cancelled, (std::vector<int32_t>{11, 12, 14, 15}));
    EXPECT_EQ(dc().pushID1(), 100);
    EXPECT_EQ(dc().pushID3(), 102);
    EXPECT_EQ(dc().pushID4(), 0) << "no Saturday notification on a Thursday, and the old id is dropped";
    EXPECT_EQ(dc().pushID5(), 103);
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(prefs().getInt("pushID4", -1), 0);
}

// The server address and the stored version must be set before the start, which sends the request.
// The version is a number in the preferences but arrives as the text "5" inside the JSON of the
// action field.
TEST_F(ApplicationControllerStartTest, TheFirstStartAsksForTheRaceConfigurationOfTheStoredVersion) {
    test::LoopbackServer server;
    engine::ServerConfig::set(engine::ServerConfig::kRaceConfigServer, server.baseUrl());
    prefs().setInt("RaceConfigsVer", 5);
    makeApp();
    step();
    // The download runs in the frame loop: step until the configuration endpoint has answered.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends when no routine is left, so a second request made by the same download would also be
    // counted below. The deadline keeps a missing answer from hanging the test.
    while (engine::Routines::running() > 0 && std::chrono::steady_clock::now() < deadline) {
        engine::Http::waitForActivity(20);
        step(1, 0.0f);
    }
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/vtconfig/vtride/config.php");
    auto action = nlohmann::json::parse(requests[0].formValues("action").at(0));
    EXPECT_EQ(action["params"]["ver"], "5");
    server.stop();
}

}  // namespace
