/*
 * Runs the loading scene with a stored preference and checks what comes of it: the shader detail
 * it sets, or the scene that follows. Each case stores its preference first, loads the scene, then
 * steps frames, because the controller acts on what is stored once it runs. Cases that share a
 * test reset the engine in between, so that one result cannot pass for the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/DataControllerFixture.h"
#include "shell/LoaderController.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Time.h"

namespace {

// The loader alone, in front of two empty scenes it may load.
class LoaderTest : public DataControllerFixture {
protected:
    void SetUp() override {
        DataControllerFixture::SetUp();
        // The scratch folder has to be set before writeAsset, which writes below it.
        useScratchAssets();
        writeAsset("scenes/loading.json", R"({"objects": [{"name": "Loader", "components": [{"type": "LoaderController"}]}]})");
        writeAsset("scenes/scenario.json", R"({"objects": [{"name": "Cinematic"}]})");
        writeAsset("scenes/mainmenu.json", R"({"objects": [{"name": "Menu"}]})");
    }
    static const std::string& scene() { return engine::SceneManager::activeSceneName(); }
};

struct QualityCase {
    int stored;
    int quality;
    int lod;
};

TEST_F(LoaderTest, TheStoredQualityPicksTheShaderDetail) {
    // Stored levels 2 and 3 share the limit 500, so the level and the limit are checked
    // separately.
    const QualityCase cases[] = {{0, 0, 200}, {1, 1, 250}, {2, 2, 500}, {3, 3, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        engine::Engine::reset();
        DataController::resetInstance();
        prefs().setInt("qualityLevel", c.stored);
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("loading"));
        step();
        EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), c.quality);
        EXPECT_EQ(engine::ShaderLOD::globalMaximumLOD(), c.lod);
        EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::NeverSleep);
    }
}

TEST_F(LoaderTest, AfterOneSecondOfGameTimeTheIntroOrTheMenuLoads) {
    struct Case {
        const char* name;
        bool storedFlag;  // whether "scenarioVideo" is stored at all
        bool flag;
        const char* next;
    };
    // The first run stores nothing and still expects the cinematic: a missing flag counts as true.
    const Case cases[] = {{"first run", false, false, "scenario"},
                          {"intro still to show", true, true, "scenario"},
                          {"intro seen", true, false, "mainmenu"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine::reset();
        prefs().deleteAll();
        if (c.storedFlag) prefs().setBool("scenarioVideo", c.flag);
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("loading"));
        // At 60 frames a second, 59 frames are about 0.98 s and the next three reach 1.03 s.
        step(59);
        EXPECT_EQ(scene(), "loading") << "not before a second has passed";
        step(3);
        EXPECT_EQ(scene(), c.next);
    }
}

TEST_F(LoaderTest, TheWaitIsOnScaledGameTime) {
    prefs().setBool("scenarioVideo", false);
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("loading"));
    engine::Time::setTimeScale(0.5f);
    // At half speed 100 frames give about 0.83 s of game time, although 1.67 s were stepped; 130
    // frames give 1.08 s and cross the mark.
    step(100);
    EXPECT_EQ(scene(), "loading");
    step(30);
    EXPECT_EQ(scene(), "mainmenu");
}

}  // namespace
