/*
 * Plays the opening cinematic, its fades and the intro screen frame by frame, and checks what the
 * player would see and hear and which scene comes next. The cinematic tests load the real scene
 * and follow it through warm-up, first clip, ending and menu. The fade tests build a bare
 * controller instead, so that long frames of a chosen length give exact values. The intro tests
 * use small scratch scenes and record each scene load, which shows a double load that the active
 * scene's name alone would hide.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DataControllerFixture.h"
#include "shell/GPUCacher.h"
#include "shell/IntroController.h"
#include "shell/ScenarioController.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Render.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/UI.h"

namespace {

// The shipped "scenario" scene.
class ScenarioTest : public DataControllerFixture {
protected:
    // Loads the scene without stepping a frame, so a test can still change objects before their
    // start code runs. It has to come before find(), which relies on the controller instance and
    // on the cacher kept here.
    ScenarioController* load() {
        prefs().setBool("scenarioVideo", true);
        EXPECT_TRUE(engine::SceneManager::loadSceneNow("scenario"));
        // Kept while it is still active: the warm-up switches this object off, and a look-up by
        // name would then miss it.
        cacher = GPUCacher::instance()->gameObject();
        return ScenarioController::instance();
    }
    engine::GameObject* cacher = nullptr;
    static const std::string& scene() { return engine::SceneManager::activeSceneName(); }
    // Inactive objects included, which the scene-wide look-up skips.
    engine::GameObject* find(const std::string& path) {
        // "GPUCacher/CacheCamera" splits into the root "GPUCacher" and the child path
        // "CacheCamera". A path without a slash is all root name, and the root itself is the
        // answer.
        auto slash = path.find('/');
        const std::string rootName = path.substr(0, slash);
        engine::GameObject* root = nullptr;
        if (rootName == "SceneContainer")
            root = ScenarioController::instance()->sceneContainer.get();
        else if (rootName == "GPUCacher")
            root = cacher;
        else
            root = engine::GameObject::Find(rootName);
        // An unknown root gives null, as does a child path that leads nowhere.
        if (!root || slash == std::string::npos) return root;
        engine::Transform* t = root->transform().Find(path.substr(slash + 1));
        return t ? t->gameObject() : nullptr;
    }
    // Counts starts in the audio log, so a restart shows even when the music was already playing.
    static size_t musicStarts() { return engine::AudioLog::count("music"); }
};

TEST_F(ScenarioTest, StartingTheCinematicMarksItSeenAndSetsTheNightShaders) {
    ScenarioController* scenario = load();
    ASSERT_NE(scenario, nullptr);
    EXPECT_TRUE(DataController::shouldDisplayScenarioVideo()) << "nothing changes before the scene starts";
    step();
    EXPECT_FALSE(DataController::shouldDisplayScenarioVideo());
    // The default is true, so reading false proves the flag was really stored and not just absent.
    EXPECT_EQ(prefs().getBool("scenarioVideo", true), false);
    EXPECT_TRUE(find("SceneContainer")->activeSelf());
    EXPECT_TRUE(scenario->anim->IsPlaying("scenario_1"));
    EXPECT_TRUE(scenario->music->isPlaying());
    EXPECT_EQ(engine::Shader::GetGlobalTexture("_ReflectionTex"), std::optional<std::string>("Scenario/ambientReflection"));
    EXPECT_EQ(engine::Shader::GetGlobalFloat("_Lights"), std::optional<float>(1.0f));
    EXPECT_EQ(engine::Shader::GetGlobalFloat("_TrafficLights"), std::optional<float>(1.0f));
}

TEST_F(ScenarioTest, TheWarmUpRendersEachObjectOnceThenStartsTheCinematicAgain) {
    load();
    engine::GameObject* police = find("SceneContainer/PoliceCar");
    ASSERT_NE(police, nullptr);
    // Hidden beforehand, so the test can tell that the warm-up shows an inactive object for its
    // render and then restores its state.
    police->SetActive(false);
    struct Seen {
        std::string object;
        bool active;
        engine::Vector3 cameraAt;
    };
    std::vector<Seen> seen;
    // Recognises a warm-up shot by the camera standing at (10, 10, 10) from the object, within a
    // small rounding tolerance. Other renders are ignored, so the list holds one entry per shot,
    // in the order they were taken.
    engine::Camera::onRender.add([&](engine::Camera& camera) {
        for (const char* path : {"SceneContainer/Bike", "SceneContainer/PoliceCar"}) {
            engine::GameObject* obj = find(path);
            const engine::Vector3 offset = camera.transform().position() - obj->transform().position();
            if ((offset - engine::Vector3{10, 10, 10}).magnitude() < 1e-4f) seen.push_back({path, obj->activeSelf(), offset});
        }
    });
    step(4);
    // Four frames are more than the two objects need, so exactly two entries also rule out a
    // repeated shot.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].object, "SceneContainer/Bike");
    EXPECT_EQ(seen[1].object, "SceneContainer/PoliceCar");
    EXPECT_TRUE(seen[1].active) << "shown while it was rendered";
    EXPECT_FALSE(police->activeSelf()) << "and put back afterwards";
    EXPECT_FALSE(find("GPUCacher")->activeSelf());
    EXPECT_EQ(musicStarts(), 2u) << "started when the scenario starts and again when the queue runs dry";
    EXPECT_TRUE(ScenarioController::instance()->anim->IsPlaying("scenario_1"));
}

TEST_F(ScenarioTest, WithNothingToWarmUpTheCinematicStartsOnce) {
    load();
    // Emptied before the first frame, while the warm-up has not yet looked at its queue.
    find("GPUCacher")->GetComponent<AssetGPULoader>()->preloadObjs.clear();
    step(4);
    EXPECT_EQ(musicStarts(), 1u);
    EXPECT_TRUE(find("GPUCacher")->activeSelf()) << "the warm-up never ran";
    // The music count alone would not show a stray render, so the camera's own counter is checked
    // too.
    EXPECT_EQ(find("GPUCacher/CacheCamera")->GetComponent<engine::Camera>()->renderCount(), 0);
}

TEST_F(ScenarioTest, TheFirstClipFadesOutAndGoesToTheMenu) {
    ScenarioController* scenario = load();
    engine::Image* cover = scenario->blackScreen.get();
    // 70 frames are about 1.17 s, just past the one-second opening fade.
    step(70);
    EXPECT_EQ(cover->color, engine::Color(0, 0, 0, 0)) << "the opening fade is over after a second";
    EXPECT_FLOAT_EQ(scenario->carAudio->volume(), 0.6f);
    int frames = 70;
    // The limit of 1200 frames, 20 s, ends the loop if the clip never leaves the scene; the check
    // after it then fails instead of hanging.
    while (scene() == "scenario" && frames < 20 * 60) {
        step();
        ++frames;
    }
    EXPECT_EQ(scene(), "mainmenu");
    // The count starts at the 70 frames already stepped. 11.6 s is 696 frames, and the tolerance
    // of 0.1 s allows six either way.
    EXPECT_NEAR(frames / 60.0, 11.6, 0.1) << "the clip calls goToMenu";
}

TEST_F(ScenarioTest, PressingBackTwiceSchedulesTheEndingOnce) {
    ScenarioController* scenario = load();
    step(30);
    engine::Input::tapKey(engine::KeyCode::Escape);
    step();
    EXPECT_TRUE(scenario->scenarioEnded);
    EXPECT_TRUE(scenario->isInvoking("playerBusted"));
    engine::Input::tapKey(engine::KeyCode::Escape);
    // 14 frames are about 0.23 s, so an ending scheduled by the second press would have come due
    // as well.
    step(14);  // past the 0.2 s delay
    ASSERT_TRUE(scenario->anim->IsPlaying("scenario_2"));
    const float clipTime = scenario->anim->time();
    // Going back by the clip's own time gives the moment the ending began, without knowing which
    // of the 14 frames started it.
    const double endingStarted = engine::Time::timeDouble() - clipTime;
    // Six frames are 0.1 s. A restarted clip would have fallen back towards zero instead of
    // advancing by that much.
    step(6);
    EXPECT_NEAR(scenario->anim->time(), clipTime + 0.1f, 1e-3f) << "the ending was not started a second time";
    EXPECT_FALSE(scenario->isInvoking("playerBusted"));
    EXPECT_TRUE(stepUntil([] { return scene() == "mainmenu"; }, 10 * 60));
    EXPECT_NEAR(engine::Time::timeDouble() - endingStarted, 3.6, 0.05) << "the ending clip calls goToMenu";
}

// A controller built in code, to watch the fades frame by frame.
class ScenarioFadeTest : public DataControllerFixture {
protected:
    // The cover and the car sound are assigned before the first frame, because the controller's
    // start already fades them. Each test then begins with a clear cover and full volume.
    void SetUp() override {
        DataControllerFixture::SetUp();
        auto* go = engine::GameObject::create("Scenario");
        cover = go->AddComponent<engine::Image>();
        car = go->AddComponent<engine::AudioSource>();
        scenario = go->AddComponent<ScenarioController>();
        scenario->blackScreen = cover;
        scenario->carAudio = car;
        step(1, 2.0f);  // its start and opening fade are over in this one long frame
    }
    engine::Image* cover = nullptr;
    engine::AudioSource* car = nullptr;
    ScenarioController* scenario = nullptr;
};

// Expected cover opacity and car volume, one entry per frame in both lists; the loop takes its
// length from the opacities, so the volumes must not be shorter.
struct FadeCase {
    const char* name;
    bool open;
    float duration;
    std::vector<float> alphas;   // after each frame of 0.25 s
    std::vector<float> volumes;
};

TEST_F(ScenarioFadeTest, EachStepRunsAtTheFrameEndBeforeTheRemainingTimeFalls) {
    // A frame shows the time left before its own 0.25 s is taken off, so opening over 1 s gives 1,
    // 0.75 and 0.5, and the last frame jumps to 0. The volume runs against the opacity up to 0.6:
    // at 0.75 it is 0.25 * 0.6 = 0.15.
    const FadeCase cases[] = {
        {"open", true, 1.0f, {1, 0.75f, 0.5f, 0}, {0, 0.15f, 0.3f, 0.6f}},
        {"hide", false, 1.0f, {0, 0.25f, 0.5f, 1}, {0.6f, 0.45f, 0.3f, 0}},
        {"open over half a second", true, 0.5f, {1, 0}, {0, 0.6f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.open ? scenario->openScreen(c.duration) : scenario->hideScreen(c.duration);
        for (size_t i = 0; i < c.alphas.size(); ++i) {
            step(1, 0.25f);
            EXPECT_NEAR(cover->color.a, c.alphas[i], 1e-5f) << "frame " << i + 1;
            EXPECT_NEAR(car->volume(), c.volumes[i], 1e-5f) << "frame " << i + 1;
            EXPECT_EQ(cover->color.r + cover->color.g + cover->color.b, 0.0f) << "the cover stays black";
        }
        // No routine may be left over, or it would write to the same cover during the next case.
        EXPECT_EQ(engine::Routines::running(), 0u);
    }
}

TEST_F(ScenarioFadeTest, AFadeOfNoDurationEndsAtOnce) {
    // No frame is stepped here: with zero or negative time the end values have to be set within
    // the call.
    scenario->openScreen(0);
    EXPECT_EQ(cover->color.a, 0.0f);
    EXPECT_FLOAT_EQ(car->volume(), 0.6f);
    scenario->hideScreen(-1);
    EXPECT_EQ(cover->color.a, 1.0f);
    EXPECT_EQ(car->volume(), 0.0f);
}

// The intro screen on its own, before an empty menu.
class IntroTest : public DataControllerFixture {
protected:
    void SetUp() override {
        DataControllerFixture::SetUp();
        useScratchAssets();
        writeAsset("scenes/intro.json", R"({"objects": [{"name": "Intro", "components": [{"type": "Button"},
            {"type": "IntroController", "loading": {"ref": "Intro/Loading"}}],
            "children": [{"name": "Loading", "active": false}]}]})");
        writeAsset("scenes/mainmenu.json", R"({"objects": [{"name": "Menu"}]})");
        // Listens before the intro loads and clears the list afterwards, so that it holds only the
        // loads the intro itself causes.
        listening = engine::SceneManager::sceneLoaded().add([this](const std::string& name) { loads.push_back(name); });
        prefs().setBool("scenarioVideo", true);
        EXPECT_TRUE(engine::SceneManager::loadSceneNow("intro"));
        loads.clear();
    }
    void TearDown() override {
        // The listener captures this fixture, so it has to go before the fixture does.
        engine::SceneManager::sceneLoaded().remove(listening);
        DataControllerFixture::TearDown();
    }
    std::vector<std::string> loads;
    engine::Event<const std::string&>::Id listening = 0;
};

TEST_F(IntroTest, TheIntroMovesOnAfterFifteenSeconds) {
    // 898 frames are about 14.97 s; three more make 15.02 s.
    step(15 * 60 - 2);
    EXPECT_TRUE(loads.empty());
    step(3);
    EXPECT_EQ(loads, std::vector<std::string>{"mainmenu"});
    EXPECT_FALSE(DataController::shouldDisplayScenarioVideo());
}

TEST_F(IntroTest, SkippingLoadsTheMenuOnceAndTheWaitDoesNotLoadItAgain) {
    step(60);
    engine::GameObject::Find("Intro")->GetComponent<engine::Button>()->click();
    step(2);
    EXPECT_EQ(loads, std::vector<std::string>{"mainmenu"});
    EXPECT_FALSE(DataController::shouldDisplayScenarioVideo());
    // Another 16 s go well past the intro's fifteen, so a wait that survived the skip would add a
    // second "mainmenu" here.
    step(16 * 60);
    EXPECT_EQ(loads, std::vector<std::string>{"mainmenu"});
}

}  // namespace
