/*
 * Steps a simulated race frame by frame, 60 frames to the second, to check two race features. The
 * first tests follow a bought invulnerability: the "godMod" preference is written, the timer
 * prefab is created from it, a press starts ten seconds, and running out or restarting sets the
 * preference to 0. The rest of the race sees that state through the RaceHooks::isGod hook. The
 * later tests build a vehicle with two stop lights and a camera by hand; there prepare() has to
 * come before toggle(), and a step lets lit flares take their place.
 */
#include <string>
#include <vector>

#include "platform/Animation.h"
#include "platform/Camera.h"
#include "platform/Preferences.h"
#include "platform/Render.h"
#include "platform/UI.h"
#include "race/CameraController.h"
#include "race/GameSeconds.h"
#include "race/RaceFixture.h"

namespace {

using engine::Vector3;

class GameSecondsTest : public RaceFixture {
protected:
    static engine::PreferenceStore& prefs() { return engine::PlayerPrefs::store(); }

    // The timer as the race screens hold it, made after the map screen left "godMod" as given.
    GameSeconds* timerWith(int32_t godMod) {
        // Written before the prefab is created, so the timer finds the value already there when it
        // starts.
        prefs().setInt("godMod", godMod);
        engine::GameObject* g = engine::Instantiate("UI/GodMode");
        // A null result is caught by the ASSERT_NE around each call, which ends the test before
        // button() or bar() can dereference timer.
        if (!g) return nullptr;
        timer = g->GetComponent<GameSeconds>();
        return timer;
    }
    engine::GameObject* button() const { return timer->godModBtn->gameObject(); }
    float bar() const { return timer->godBar->fillAmount; }
    // The hook may be empty, which counts as not invulnerable; calling it without the check would
    // fail in tests where nothing has set it.
    static bool god() { return RaceHooks::isGod && RaceHooks::isGod(); }

    // Plain pointer filled by timerWith(). It does not follow the object's lifetime, so it must
    // not be used once the timer has been destroyed.
    GameSeconds* timer = nullptr;
};

struct ButtonCase {
    int32_t godMod;
    bool shown;
};
// GoogleTest finds this overload through the type's namespace and prints the case by its value
// instead of as raw bytes.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << "godMod " << c.godMod; }

class GodButtonTest : public GameSecondsTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(GodButtonTest, ButtonShowsOnlyForABoughtPowerUp) {
    ASSERT_NE(timerWith(GetParam().godMod), nullptr);
    EXPECT_EQ(GameSeconds::GetinstanceCallBack(), timer);
    EXPECT_EQ(button()->activeSelf(), GetParam().shown);
    step(30);
    // Untouched, the timer stays idle and the bought power-up keeps waiting.
    EXPECT_EQ(timer->godTime, -1);
    EXPECT_FALSE(god());
    // The default of -5 matches none of the cases, so a deleted key cannot pass for an untouched
    // one.
    EXPECT_EQ(prefs().getInt("godMod", -5), GetParam().godMod);
    EXPECT_EQ(button()->activeSelf(), GetParam().shown);
}

// 3 shows the button just as 1 does, while 0 and -1 hide it, so the cases pin down "above zero"
// and not merely "equal to one" or "not zero".
INSTANTIATE_TEST_SUITE_P(Prefs, GodButtonTest,
                         ::testing::Values(ButtonCase{0, false}, ButtonCase{1, true}, ButtonCase{3, true}, ButtonCase{-1, false}));

TEST_F(GameSecondsTest, PressDrainsTheBarOverTenSecondsThenSpendsThePowerUp) {
    ASSERT_NE(timerWith(1), nullptr);
    ASSERT_TRUE(timer->godModBtn->click());
    EXPECT_FLOAT_EQ(timer->godTime, 10);
    EXPECT_FALSE(timer->godModBtn->interactable);
    // A second press is refused while the first runs, so it can neither restart the ten seconds
    // nor spend another power-up.
    EXPECT_FALSE(timer->godModBtn->click());

    step(300);  // 5 s
    EXPECT_TRUE(god());
    EXPECT_NEAR(bar(), 0.5f, 1e-3f);
    EXPECT_TRUE(button()->activeSelf());
    // The preference still holds 1 halfway through: the power-up is written off at the end, not at
    // the press.
    EXPECT_EQ(prefs().getInt("godMod", 0), 1);

    // About 300 frames remain, so the limit of 400 ends the wait if the countdown stalls.
    stepUntil([&] { return timer->godTime <= 0; }, 400);
    EXPECT_NEAR(engine::Time::time(), 10, 2 * kDt);
    EXPECT_FLOAT_EQ(bar(), 0);
    // The hook, the button and the preference are checked one frame after the time runs out, which
    // leaves the timer an update in which to finish.
    step();
    EXPECT_FALSE(god());
    EXPECT_FALSE(button()->activeSelf());
    EXPECT_EQ(prefs().getInt("godMod", -5), 0);
}

TEST_F(GameSecondsTest, PauseHoldsTheInvulnerability) {
    ASSERT_NE(timerWith(1), nullptr);
    timer->GodModBtn();
    step(60);
    const float left = timer->godTime;
    engine::Time::setTimeScale(0);
    // 600 frames would be ten seconds at normal speed, longer than the nine or so left, so a
    // countdown that ignored the time scale would have ended here.
    step(600);
    EXPECT_EQ(timer->godTime, left);
    EXPECT_TRUE(god());
    engine::Time::setTimeScale(1);
    step(60);
    EXPECT_NEAR(timer->godTime, left - 1, 1e-3f);
}

TEST_F(GameSecondsTest, RestartWhileInvulnerableUsesThePowerUpUp) {
    ASSERT_NE(timerWith(1), nullptr);
    engine::GameObject* rig = engine::Instantiate("General/RaceCamera");
    ASSERT_NE(rig, nullptr);
    step();
    timer->GodModBtn();
    step(60);
    ASSERT_TRUE(god());
    // The time left and the preference must be cleared inside raise() itself, as no frame passes
    // before the next two checks; the hook and the button get one step more.
    GameController::gameRestarted.raise();
    EXPECT_EQ(timer->godTime, 0);
    EXPECT_EQ(prefs().getInt("godMod", -5), 0);
    step();
    EXPECT_FALSE(god());
    EXPECT_FALSE(button()->activeSelf());
}

TEST_F(GameSecondsTest, RestartWithoutATimerStillClearsThePreference) {
    prefs().setInt("godMod", 1);
    // With the camera rig but no timer, clearing the preference cannot depend on a GameSeconds
    // object being there.
    ASSERT_NE(engine::Instantiate("General/RaceCamera"), nullptr);
    step();
    GameController::gameRestarted.raise();
    EXPECT_EQ(prefs().getInt("godMod", -5), 0);
}

TEST_F(GameSecondsTest, InvulnerableBikeIgnoresTheRoadSide) {
    ASSERT_NE(timerWith(1), nullptr);
    CarController* car = rideBike("bike05");
    // Disabled so that the car's own update does not change the speed during the step; what
    // remains to be seen is the effect of hitRoadSide().
    car->setEnabled(false);
    car->currentSpeed = 120;
    timer->GodModBtn();
    step();
    car->hitRoadSide(true);
    EXPECT_FLOAT_EQ(car->currentSpeed, 120);
}

TEST_F(GameSecondsTest, DestroyedTimerLeavesNoGodMode) {
    ASSERT_NE(timerWith(1), nullptr);
    timer->GodModBtn();
    step();
    ASSERT_TRUE(god());
    engine::Destroy(timer->gameObject());
    // Gives the destruction a frame to take effect before the instance and the hook are checked.
    step();
    EXPECT_EQ(GameSeconds::GetinstanceCallBack(), nullptr);
    EXPECT_FALSE(god());
}

// Scene for the flare tests: a vehicle at z 50 with two lights 0.6 to either side and 2 behind,
// watched from z 40 by a tilted main camera. The flares are not prepared here, since one test
// needs to set them up differently and another leaves it to clip events.
class FlareTest : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        vehicle = engine::GameObject::create("vehicle");
        vehicle->transform().setPosition({3, 0, 50});
        flares = vehicle->AddComponent<GameFlareController>();
        flares->flareTemplate.path = "Effects/StopFlare";
        for (float x : {-0.6f, 0.6f}) {
            engine::GameObject* light = engine::GameObject::create("stop", vehicle);
            light->transform().setLocalPosition({x, 0.8f, -2});
            GameStopFlare entry;
            entry.container.reset(light);
            flares->flares.push_back(entry);
        }
        engine::GameObject* viewer = engine::GameObject::create("viewer");
        viewer->tag = "MainCamera";
        viewer->AddComponent<engine::Camera>();
        viewer->transform().setPosition({1.45f, 3, 40});
        // The roll of 5 matters: with none, a flare that copied the camera's roll could not be
        // told from one that negates it.
        viewer->transform().setEulerAngles({20, 10, 5});
        eye = viewer;
    }

    // Reads the entries afresh on each call. The pointers are null until prepare() has filled the
    // entries.
    std::vector<engine::MeshRenderer*> renderers() const {
        std::vector<engine::MeshRenderer*> out;
        for (const GameStopFlare& f : flares->flares) out.push_back(f.renderer.get());
        return out;
    }

    engine::GameObject* vehicle = nullptr;
    GameFlareController* flares = nullptr;
    engine::GameObject* eye = nullptr;
};

TEST_F(FlareTest, PrepareMakesOneDarkFlarePerLight) {
    flares->prepare();
    for (const GameStopFlare& f : flares->flares) {
        ASSERT_NE(f.flare.get(), nullptr);
        // Being a child of its light, a flare is carried along when the vehicle moves.
        EXPECT_EQ(f.flare->parent(), f.container.get());
        ASSERT_NE(f.renderer.get(), nullptr);
        EXPECT_FALSE(f.renderer->enabled());
    }
    EXPECT_FALSE(flares->isOn());
}

TEST_F(FlareTest, ToggleSwitchesOnlyOnAChange) {
    flares->prepare();
    flares->toggle(true);
    for (auto* r : renderers()) EXPECT_TRUE(r->enabled());
    // Switched off behind the controller's back; if the repeated toggle(true) did any work, this
    // renderer would come on again.
    renderers()[0]->setEnabled(false);
    flares->toggle(true);  // already on: nothing is switched again
    EXPECT_FALSE(renderers()[0]->enabled());
    EXPECT_TRUE(renderers()[1]->enabled());
    flares->toggle(false);
    for (auto* r : renderers()) EXPECT_FALSE(r->enabled());
}

TEST_F(FlareTest, LitFlaresSitBetweenTheLightAndTheCameraFacingIt) {
    flares->prepare();
    const Vector3 before = flares->flares[0].flare->transform().position();
    step();
    // An unlit flare is left where prepare() put it.
    EXPECT_EQ(flares->flares[0].flare->transform().position(), before);

    flares->toggle(true);
    step();
    const Vector3 angles = eye->transform().eulerAngles();
    for (const GameStopFlare& f : flares->flares) {
        const Vector3 light = f.container->transform().position();
        const Vector3 toEye = (eye->transform().position() - light).normalized();
        const Vector3 at = f.flare->transform().position();
        // A flare sits 0.45 from its light on the line to the camera. For the light at (2.4, 0.8,
        // 48) and the eye at (1.45, 3, 40), 8.35 apart, that is about (2.35, 0.92, 47.57).
        EXPECT_NEAR((at - (light + toEye * 0.45f)).magnitude(), 0, 1e-4f);
        // Pitch and yaw are the camera's, roll is its opposite: (20, 10, 5) gives (20, 10, -5).
        // Copying the roll would leave the two 10 degrees apart.
        EXPECT_LT(engine::Quaternion::Angle(f.flare->transform().rotation(), engine::Quaternion::Euler(angles.x, angles.y, -angles.z)),
                  0.05f);
    }
}

// Frames in which nothing looks at a lit flare do not place it; the first look finds it by its
// light as the light and the camera are then, and a flare outlives its controller placed.
TEST_F(FlareTest, ALitFlareLookedAtAfterUnseenFramesSitsByItsLightAsItIsThen) {
    flares->prepare();
    flares->toggle(true);
    step();
    for (int i = 0; i < 5; ++i) {
        // Vehicle and camera advance by different amounts, 4 and 3 a frame, so a place worked out
        // in an earlier frame would not match the current line between them.
        vehicle->transform().setPosition({3, 0, 50.0f + 4.0f * static_cast<float>(i + 1)});
        eye->transform().setPosition({1.45f, 3, 40.0f + 3.0f * static_cast<float>(i + 1)});
        step();
    }
    const auto expectByItsLight = [&] {
        for (const GameStopFlare& f : flares->flares) {
            const Vector3 light = f.container->transform().position();
            const Vector3 toEye = (eye->transform().position() - light).normalized();
            EXPECT_NEAR((f.flare->transform().position() - (light + toEye * 0.45f)).magnitude(), 0, 1e-4f);
        }
    };
    expectByItsLight();

    vehicle->transform().setPosition({3, 0, 80});
    step();
    // Taken before the controller goes, because its list of entries goes with it; the handle is
    // then tested for null to show that the flare itself remains.
    engine::Handle<engine::GameObject> kept = flares->flares[0].flare;
    engine::Destroy(flares);
    step();
    ASSERT_NE(kept.get(), nullptr);
    const Vector3 light = kept->parent()->transform().position();
    const Vector3 toEye = (eye->transform().position() - light).normalized();
    EXPECT_NEAR((kept->transform().position() - (light + toEye * 0.45f)).magnitude(), 0, 1e-4f);
    vehicle->transform().setPosition({3, 0, 90});  // nothing places it any more
    // The flare moves 10 with its parent light but keeps the old offset. A live controller would
    // have worked out a new direction from the light at z 90.
    EXPECT_NEAR((kept->transform().position() - (light + Vector3{0, 0, 10} + toEye * 0.45f)).magnitude(), 0, 1e-4f);
}

TEST_F(FlareTest, WithoutATemplateNothingIsMade) {
    flares->flareTemplate.path.clear();
    flares->prepare();
    EXPECT_EQ(flares->flares[0].flare.get(), nullptr);
    // Switching on with no flares made has to get through both the call and the next frame,
    // leaving just the logged message.
    flares->toggle(true);
    step();
    EXPECT_TRUE(engine::Debug::contains("has no flare template"));
}

TEST_F(FlareTest, SceneDataPreparesAndSwitchesTheFlaresByClipEvents) {
    auto* clips = vehicle->AddComponent<engine::Animation>();
    engine::AnimationClip lights;
    lights.name = "lights";
    lights.length = 0.1f;
    // Both events lie at time 0, so their order in the list counts: the flares must exist before
    // toggle switches them on.
    lights.events = {{0, "prepare", 0, ""}, {0, "toggle", 1, ""}};
    clips->clips.push_back(lights);
    clips->playOnStart = "lights";
    step();
    for (auto* r : renderers()) {
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->enabled());
    }
    EXPECT_TRUE(flares->isOn());

    EXPECT_TRUE(flares->receiveMessage("toggle", "0"));
    EXPECT_FALSE(flares->isOn());
    // Text that is not a number leaves the state alone and is logged, rather than being taken as
    // on or off.
    flares->receiveMessage("toggle", "brightly");
    EXPECT_FALSE(flares->isOn());
    EXPECT_TRUE(engine::Debug::contains("cannot switch its flares to 'brightly'"));
    for (auto* r : renderers()) EXPECT_FALSE(r->enabled());
}

TEST_F(FlareTest, FlaresTurnToANewMainCameraOnceTheOldOneIsGone) {
    flares->prepare();
    flares->toggle(true);
    step();
    eye->SetActive(false);
    engine::GameObject* second = engine::GameObject::create("second");
    second->tag = "MainCamera";
    second->AddComponent<engine::Camera>();
    // On the far side of the lights from the first camera, so a flare still placed toward the old
    // one would miss the expected point clearly.
    second->transform().setPosition({-4, 2, 70});
    step();
    const GameStopFlare& f = flares->flares[0];
    const Vector3 light = f.container->transform().position();
    const Vector3 toEye = (second->transform().position() - light).normalized();
    EXPECT_NEAR((f.flare->transform().position() - (light + toEye * 0.45f)).magnitude(), 0, 1e-4f);
}

}  // namespace
