/*
 * Loads the real boot scene, steps frames until the main menu is active, and checks what that trip
 * left behind: the scenes visited, the game time spent, the surviving objects and the stored
 * launch data. The fixture records each scene load and counts settings syncs through hooks placed
 * before a test loads anything. Tests that need a returning player write preferences before
 * booting, so the order of setup, load and stepping matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/ApplicationController.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "platform/Http.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/ServerConfig.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "core/SyncedData.h"
#include "support/EngineFixture.h"

namespace {

// The shipped scenes from the boot scene on, as the game starts.
class BootFlowTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::ServerConfig::reset();
        DataController::resetInstance();
        savedLanguage_ = SyncedData::currentLanguageCode;
        // A probe that counts the settings syncs: the first starts in the boot scene's wake-up, so
        // it must be in place before the load; no object of the boot scene fills this hook.
        SyncedData::currentLanguageCode = [this] {
            ++syncs;
            return std::string("en");
        };
        // Listening starts before a test loads the boot scene, so that "boot" itself is the first
        // entry in loads.
        listening_ = engine::SceneManager::sceneLoaded().add([this](const std::string& name) { loads.push_back(name); });
    }
    void TearDown() override {
        // The listener and the language hook both capture this fixture and are held in static
        // state, so both go before the fixture is destroyed; a later scene load or sync would
        // otherwise call into a dead object.
        engine::SceneManager::sceneLoaded().remove(listening_);
        SyncedData::currentLanguageCode = savedLanguage_;
        engine::Engine::reset();
        engine::Http::shutdown();
        engine::ServerConfig::reset();
        EngineFixture::TearDown();
    }
    static engine::PreferenceStore& prefs() { return engine::PlayerPrefs::store(); }
    static const std::string& scene() { return engine::SceneManager::activeSceneName(); }
    // The limit is in frames, 60 to the second: the default 20 gives 1200 frames, enough for the
    // 12.6 seconds of a first run. The result is false when the menu is not reached in time.
    bool reachMenu(int maxSeconds = 20) { return stepUntil([] { return scene() == "mainmenu"; }, maxSeconds * 60); }

    std::vector<std::string> loads;
    int syncs = 0;

private:
    std::function<std::string()> savedLanguage_;
    engine::Event<const std::string&>::Id listening_ = 0;
};

TEST_F(BootFlowTest, AFirstRunPassesThroughTheIntroCinematic) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("boot"));
    // Read without stepping a frame: the instance must already exist when loadSceneNow returns.
    ApplicationController* app = ApplicationController::instance();
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(reachMenu());
    // Comparing the whole list checks the order and also rules out a scene loaded twice.
    EXPECT_EQ(loads, (std::vector<std::string>{"boot", "scenario", "mainmenu"}));
    // This is absolute game time, so it counts on the clock starting at zero: 12.6 seconds, give
    // or take 0.2.
    EXPECT_NEAR(engine::Time::timeDouble(), 1.0 + 11.6, 0.2) << "one second of loader, then the first clip";
    EXPECT_FALSE(DataController::shouldDisplayScenarioVideo());
    EXPECT_NE(engine::GameObject::Find("Menu"), nullptr);

    // The application object and the race catalogue came along; the loader and the cinematic did not.
    EXPECT_EQ(ApplicationController::instance(), app);
    EXPECT_EQ(engine::FindObjectsOfType<ApplicationController>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<RacingController>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<DataController>().size(), 1u) << "the store on the application object";
    EXPECT_EQ(engine::GameObject::Find("Loader"), nullptr);
    EXPECT_EQ(engine::GameObject::Find("Scenario"), nullptr);
    EXPECT_EQ(DataController::launchCount(), 1);
    EXPECT_EQ(engine::Debug::count("FIRST_LAUNCH"), 1u);
}

TEST_F(BootFlowTest, OnceTheIntroWasSeenTheMenuFollowsTheLoader) {
    // Both values must be stored before the boot scene loads. The false flag takes the route past
    // "scenario", and the stored count of 4 becomes 5 with this launch.
    prefs().setBool("scenarioVideo", false);
    prefs().setInt("launchCount", 4);
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("boot"));
    ASSERT_TRUE(reachMenu());
    EXPECT_EQ(loads, (std::vector<std::string>{"boot", "mainmenu"}));
    EXPECT_NEAR(engine::Time::timeDouble(), 1.0, 0.05);
    EXPECT_EQ(DataController::launchCount(), 5);
    EXPECT_EQ(engine::Debug::count("FIRST_LAUNCH"), 0u);
}

TEST_F(BootFlowTest, TheBackKeyAndTheSkipButtonShortenTheIntro) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("boot"));
    ASSERT_TRUE(stepUntil([] { return scene() == "scenario"; }));
    const double atIntro = engine::Time::timeDouble();
    step(60);
    engine::Input::tapKey(engine::KeyCode::Escape);
    ASSERT_TRUE(reachMenu());
    // The 1.0 is the 60 frames stepped before the key; the other 3.8 seconds follow it. The total
    // of 4.8 stays well short of the full clip's 11.6.
    EXPECT_NEAR(engine::Time::timeDouble() - atIntro, 1.0 + 0.2 + 3.6, 0.1) << "the ending clip instead";

    // A reset brings the intro back; its skip button then goes straight to the menu.
    prefs().setBool("scenarioVideo", true);
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("scenario"));
    step(30);
    const double skipped = engine::Time::timeDouble();
    engine::GameObject* skip = engine::GameObject::Find("Canvas")->transform().Find("Skip")->gameObject();
    ASSERT_TRUE(skip->GetComponent<engine::Button>()->click());
    ASSERT_TRUE(reachMenu());
    // At 60 frames a second this allows fewer than six frames, so no ending clip can have played.
    EXPECT_LT(engine::Time::timeDouble() - skipped, 0.1);
    // The flag was set to true again above, so false here shows that skipping also marks the intro
    // as seen.
    EXPECT_FALSE(DataController::shouldDisplayScenarioVideo());
}

TEST_F(BootFlowTest, BootingAgainInTheSameProcessKeepsTheFirstApplicationObject) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("boot"));
    ApplicationController* app = ApplicationController::instance();
    RacingController* races = RacingController::instance();
    ASSERT_TRUE(reachMenu());
    // Fixes the baseline: with one sync after the first boot, a count still at one after the
    // second means that boot added none.
    ASSERT_EQ(syncs, 1);

    ASSERT_TRUE(engine::SceneManager::loadSceneNow("boot"));
    ASSERT_TRUE(reachMenu());
    // The same pointer shows the first object survived, and the counts below show no second one
    // stayed beside it; neither check proves both.
    EXPECT_EQ(ApplicationController::instance(), app);
    EXPECT_EQ(RacingController::instance(), races);
    EXPECT_EQ(engine::FindObjectsOfType<ApplicationController>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<RacingController>().size(), 1u);
    EXPECT_EQ(DataController::launchCount(), 1) << "the first start ran once";
    EXPECT_EQ(syncs, 1) << "the copy registered nothing and started no sync";
    EXPECT_EQ(engine::Debug::count("FIRST_LAUNCH"), 1u);
}

}  // namespace
