/*
 * Exercises the timed effects of the race HUD: the 3-2-1-GO! countdown, the rising near-pass score
 * texts and the broken glass. Except in the race test, a bike is made before the first HUD, and an
 * effect is then triggered on the HUD itself or through RaceHooks. Time advances through step() in
 * fixed frames, so a duration becomes a frame count, such as 18 frames for 0.3 s. The countdown
 * runs on unscaled time and goes on while the game is stopped; the near-pass texts and the glass
 * run on game time and freeze with it.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/Render.h"
#include "race/CameraController.h"
#include "race/InputController.h"
#include "race/RaceFixture.h"
#include "race_ui/HudFixture.h"

namespace {

// One engine step, 1/60 s. It is also the most lateness a timing check can allow, since the label
// is sampled once per step.
constexpr double kFrame = engine::Engine::kFixedStep;

class CountdownTest : public HudFixture {
protected:
    // Times count from just before startTimer(). A value left at -1 means the moment never came,
    // and it fails expectAt(), which accepts nothing below the nominal time.
    struct Timeline {
        std::map<std::string, double> shown;  // text -> first time seen, seconds of real time from the start
        double ended = -1;                     // screenTimerEnded
        double hidden = -1;                    // label off, invulnerability holder on
        std::string textAtEnd;
    };

    // Runs one countdown to its end and notes when each step appeared.
    Timeline runCountdown() {
        Timeline line;
        const double start = engine::Time::unscaledTimeDouble();
        auto since = [start] { return engine::Time::unscaledTimeDouble() - start; };
        // The event is static and the listener holds a reference to the local line, so it must be
        // removed before this method returns. Left in place, it would write into a dead object at
        // the next countdown.
        auto listener = InGameController::screenTimerEnded.add([&line, since, this] {
            line.ended = since();
            line.textAtEnd = hud->timerLabel->text;
        });
        hud->startTimer();
        engine::Text* label = text("timer");
        // Sampling before stepping lets "3" be noted at the very start. The limit of 600 frames
        // (10 s) ends the loop if the label never goes off; the longest schedule tested needs 4.9
        // s. Once the label is off, the time is noted and the loop ends without another step.
        for (int frame = 0; frame < 600 && line.hidden < 0; ++frame) {
            if (label->enabled() && !line.shown.count(label->text)) line.shown[label->text] = since();
            if (!label->enabled()) line.hidden = since();
            else step();
        }
        InGameController::screenTimerEnded.remove(listener);
        return line;
    }

    // Accepts the first frame at or after the nominal time and no later one; 1e-6 absorbs
    // rounding. For 0.4 s, frame 24 (0.4) passes, while frame 23 (0.383) is too early and frame 25
    // (0.417) too late.
    static void expectAt(double seen, double nominal, const char* what) {
        EXPECT_GE(seen, nominal - 1e-6) << what;
        EXPECT_LT(seen, nominal + kFrame - 1e-6) << what;
    }
};

struct TimingCase {
    GameType type;
    GameStatus status;
    double two, one, go, hidden;
};
void PrintTo(const TimingCase& c, std::ostream* os) { *os << enumName(c.type) << " " << enumName(c.status); }

class CountdownTimingTest : public CountdownTest, public ::testing::WithParamInterface<TimingCase> {};

// Type and status are set before the countdown starts because together they choose its schedule.
// Looking up a text that was never shown yields 0, which fails for "2", "1" and "GO!" since their
// nominal times are above zero. The end event must come with "GO!" on the label, not when the
// label goes off.
TEST_P(CountdownTimingTest, StepsComeAtTheirTimes) {
    const TimingCase& c = GetParam();
    ApplicationData::currentGameType = c.type;
    GameController::setGameStatus(c.status);
    makeBike();
    makeHud();
    Timeline line = runCountdown();
    expectAt(line.shown["3"], 0, "3");
    expectAt(line.shown["2"], c.two, "2");
    expectAt(line.shown["1"], c.one, "1");
    expectAt(line.shown["GO!"], c.go, "go");
    expectAt(line.ended, c.go, "screenTimerEnded");
    expectAt(line.hidden, c.hidden, "hidden");
    EXPECT_EQ(line.textAtEnd, "GO!");
    EXPECT_TRUE(object("godModBtn")->activeSelf());
}

// The slow schedule needs both Racing and STARTING: "3" lasts 1.0 s and the later steps 1.3 s
// each. Racing resumed from PAUSED and the other types tested use the quick one, with 0.4 s for
// "3" and 0.5 s for each later step.
INSTANTIATE_TEST_SUITE_P(
    Starts, CountdownTimingTest,
    ::testing::Values(TimingCase{GameType::Racing, GameStatus::STARTING, 1.0, 2.3, 3.6, 4.9},
                      TimingCase{GameType::Racing, GameStatus::PAUSED, 0.4, 0.9, 1.4, 1.9},
                      TimingCase{GameType::FreeRide, GameStatus::STARTING, 0.4, 0.9, 1.4, 1.9},
                      TimingCase{GameType::Police, GameStatus::STARTING, 0.4, 0.9, 1.4, 1.9},
                      TimingCase{GameType::Missions, GameStatus::INGAME, 0.4, 0.9, 1.4, 1.9}));

TEST_F(CountdownTest, RunsOnRealTimeWithTheGameClockStopped) {
    makeBike();
    makeHud();
    engine::Time::setTimeScale(0);
    // Comparing the game clock before and after proves that the countdown finished on real time
    // alone, without setting the time scale going again by itself.
    const float gameTime = engine::Time::time();
    Timeline line = runCountdown();
    expectAt(line.ended, 1.4, "ended");
    expectAt(line.hidden, 1.9, "hidden");
    EXPECT_FLOAT_EQ(engine::Time::time(), gameTime);
}

TEST_F(CountdownTest, CareerStartGoesToTwoTheMomentTheLongFadeOfThreeEnds) {
    ApplicationData::currentGameType = GameType::Racing;
    makeBike();
    makeHud();
    hud->startTimer();
    engine::Text* label = text("timer");
    std::vector<std::pair<std::string, engine::Color>> frames;
    std::vector<float> scales;
    // Each sample is taken before its step, so index 0 is the state startTimer() leaves and index
    // n is the state n/60 s later. 70 frames reach past the change to "2" at index 60.
    for (int frame = 0; frame < 70; ++frame) {
        frames.emplace_back(label->text, label->color);
        scales.push_back(label->transform().localScale().x);
        step();
    }
    // Hold 0.3 s (18 frames), fade 0.7 s (42 frames), then "2" with no rest.
    for (int frame = 0; frame <= 18; ++frame) {
        EXPECT_EQ(frames[frame].first, "3");
        EXPECT_EQ(frames[frame].second, InGameController::timerStartColor) << frame;
        EXPECT_FLOAT_EQ(scales[frame], 1) << frame;
    }
    // Index 59 is 41 of 42 frames into the fade: alpha is about 0.02 and the scale, which shrinks
    // from 1 to 0.7, about 0.707. The next frame must already show "2" at full colour and size.
    EXPECT_EQ(frames[59].first, "3");
    EXPECT_LT(frames[59].second.a, 0.05f);
    EXPECT_NEAR(scales[59], 0.7f, 0.01f);
    EXPECT_NEAR(frames[39].second.a, 0.5f, 0.03f);  // halfway through the fade
    EXPECT_NEAR(scales[39], 0.85f, 0.01f);
    EXPECT_EQ(frames[60].first, "2");
    EXPECT_EQ(frames[60].second, InGameController::timerStartColor);
    EXPECT_FLOAT_EQ(scales[60], 1);
}

TEST_F(CountdownTest, BeganComesFirstAndGoIsTranslated) {
    makeBike();
    makeHud();
    std::vector<std::string> seen;
    // The began event fires while the label is still off, so the recorded state fixes the order:
    // event first, then text and label, all within the startTimer() call.
    InGameController::screenTimerBegan.add([&] { seen.push_back("began:" + std::string(text("timer")->enabled() ? "on" : "off")); });
    InGameController::screenTimerEnded.add([&] { seen.push_back("ended:" + text("timer")->text); });
    EXPECT_FALSE(text("timer")->enabled());
    EXPECT_FALSE(object("godModBtn")->activeSelf());
    hud->startTimer();
    EXPECT_EQ(seen, std::vector<std::string>{"began:off"});
    EXPECT_EQ(text("timer")->text, "3");
    EXPECT_TRUE(text("timer")->enabled());
    // 200 frames are 3.33 s, enough for the quick schedule of 1.9 s but not for the slow one of
    // 4.9 s.
    step(200);
    EXPECT_EQ(seen, (std::vector<std::string>{"began:off", "ended:GO!"}));
    EXPECT_FALSE(text("timer")->enabled());
}

TEST_F(CountdownTest, ASecondStartWhileOneRunsIsRefused) {
    makeBike();
    makeHud();
    int ended = 0;
    InGameController::screenTimerEnded.add([&] { ++ended; });
    hud->startTimer();
    // Half a second in, the countdown is still running, so the second call must log its refusal
    // and leave the first run alone. Exactly one end event shows that no second run was queued or
    // overlaid. The third call comes after the end and must be accepted.
    step(30);
    hud->startTimer();
    EXPECT_TRUE(engine::Debug::contains("a countdown is already running"));
    step(200);
    EXPECT_EQ(ended, 1);
    hud->startTimer();
    step(200);
    EXPECT_EQ(ended, 2);
}

// The race and its input hear the countdown through the HUD.
class CountdownRaceTest : public RaceFixture {};

TEST_F(CountdownRaceTest, GoStartsTheRaceAndBringsBackThePauseButton) {
    startRace(GameType::FreeRide);
    ASSERT_NE(freshScreen<InGameController>("UI/HUD"), nullptr);
    ASSERT_TRUE(RaceHooks::startTimer);
    int started = 0;
    GameController::gameStarted.add([&] { ++started; });
    engine::GameObject* pause = InputController::instance()->pauseButtonGO.get();
    ASSERT_NE(pause, nullptr);

    // Stopping the clock first gives the later time scale check its meaning: starting the race has
    // to set it back to 1. The status must stay STARTING until "GO!", when the race becomes INGAME
    // and the pause button returns.
    engine::Time::setTimeScale(0);
    RaceHooks::startTimer();
    EXPECT_FALSE(pause->activeSelf());
    EXPECT_EQ(GameController::gameStatus(), GameStatus::STARTING);
    const double start = engine::Time::unscaledTimeDouble();
    ASSERT_TRUE(stepUntil([] { return GameController::gameStatus() == GameStatus::INGAME; }, 300));
    EXPECT_NEAR(engine::Time::unscaledTimeDouble() - start, 1.4, kFrame + 1e-6);
    EXPECT_EQ(started, 1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    EXPECT_TRUE(pause->activeSelf());
    EXPECT_TRUE(InGameController::instance()->enabled());
}

class NearPassTest : public HudFixture {
protected:
    // Supplies the main camera through which the top view turns the bike's world position into a
    // screen position. The tests that depend on that put the bike at z 10, in front of it.
    void SetUp() override {
        HudFixture::SetUp();
        engine::GameObject* eye = engine::GameObject::create("MainCamera");
        eye->tag = "MainCamera";
        camera = eye->AddComponent<engine::Camera>();
        camera->fieldOfView = 60;
    }

    float width() const { return hud->nearPassContainer->sizeDelta.x; }
    engine::Text* label(size_t i) const { return hud->nearPassTexts.at(i).get(); }

    engine::Camera* camera = nullptr;
};

struct PlaceCase {
    CameraMode mode;
    bool wheelie;
    float direction;
    float bikeX;
    float xShare;  // of the container's width
    float y;
};
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << enumName(c.mode) << (c.wheelie ? ", wheelie" : "") << ", direction " << c.direction << ", x " << c.bikeX;
}

class NearPassPlaceTest : public NearPassTest, public ::testing::WithParamInterface<PlaceCase> {};

// Mode, wheelie flag and bike position are all in place before the position is calculated. The
// expected x is a share of the container's width, so the cases hold for any layout width, while y
// is an absolute height.
TEST_P(NearPassPlaceTest, StartsByViewAndWheelie) {
    const PlaceCase& c = GetParam();
    dc().setCameraMode(c.mode);
    GameController::isfrontLiftActive = c.wheelie;
    makeBike(c.bikeX);
    car->transform().setPosition({c.bikeX, 0, 10});
    makeHud();
    engine::Vector2 p = hud->calculateNearPassPosition(c.direction);
    EXPECT_NEAR(p.x, c.xShare * width(), 1e-3f);
    EXPECT_FLOAT_EQ(p.y, c.y);
}

// Without a wheelie, TOP adds or subtracts 0.1 around the bike's screen position, 0.5 when it is
// centred. BACK gives 0.6 or 0.4 even with the bike at x 3 or -3, and FRONT and HOOD give 0.8 or
// 0.2. A wheelie overrides the mode, even NONE, with 0.55 or 0.45 at height 120.
INSTANTIATE_TEST_SUITE_P(Views, NearPassPlaceTest,
                         ::testing::Values(PlaceCase{CameraMode::TOP, false, 1, 0, 0.6f, 220},
                                           PlaceCase{CameraMode::TOP, false, -1, 0, 0.4f, 220},
                                           PlaceCase{CameraMode::BACK, false, 1, 0, 0.6f, 220},
                                           PlaceCase{CameraMode::BACK, false, 1, 3, 0.6f, 220},
                                           PlaceCase{CameraMode::BACK, false, -1, -3, 0.4f, 220},
                                           PlaceCase{CameraMode::FRONT, false, 1, 2, 0.8f, 220},
                                           PlaceCase{CameraMode::HOOD, false, -1, 2, 0.2f, 220},
                                           PlaceCase{CameraMode::NONE, false, 1, 0, 0, 0},
                                           PlaceCase{CameraMode::TOP, true, 1, 0, 0.55f, 120},
                                           PlaceCase{CameraMode::BACK, true, -1, 0, 0.45f, 120},
                                           PlaceCase{CameraMode::FRONT, true, 1, 0, 0.55f, 120},
                                           PlaceCase{CameraMode::HOOD, true, 1, 0, 0.55f, 120},
                                           PlaceCase{CameraMode::NONE, true, 1, 0, 0.55f, 120}));

TEST_F(NearPassTest, TopViewFollowsTheBikeOnScreen) {
    makeBike();
    car->transform().setPosition({3, 0, 10});
    makeHud();
    const float vx = camera->WorldToViewportPoint(car->transform().position()).x;
    // The bike must be clearly off centre, or a fixed 0.5 would pass as well, and still on screen.
    // With vx at 0.65, for example, the text starts at 0.75 of the width on the right and 0.55 on
    // the left.
    ASSERT_GT(vx, 0.6f);
    ASSERT_LT(vx, 1.0f);
    EXPECT_NEAR(hud->calculateNearPassPosition(1).x, (0.1f + vx) * width(), 1e-3f);
    EXPECT_NEAR(hud->calculateNearPassPosition(-1).x, (vx - 0.1f) * width(), 1e-3f);
}

TEST_F(NearPassTest, TheRaceCamerasCurrentViewDecides) {
    dc().setCameraMode(CameraMode::TOP);
    engine::GameObject* rig = engine::GameObject::create("RaceCamera");
    // The rig is built inactive with its controller disabled, so the mode can be set before
    // anything runs. The stored mode is TOP and the controller's is FRONT: a start at 0.8 and
    // visible glass are both results that TOP would not give.
    rig->SetActive(false);
    CameraController* race = rig->AddComponent<CameraController>();
    race->setEnabled(false);
    race->currentCameraSettings.mode = CameraMode::FRONT;
    rig->SetActive(true);
    ASSERT_EQ(CameraController::instance(), race);
    makeBike();
    makeHud();
    EXPECT_NEAR(hud->calculateNearPassPosition(1).x, 0.8f * width(), 1e-3f);
    hud->displayBrokenGlass(true);
    EXPECT_TRUE(object("brokenGlassLeft")->activeSelf());
}

TEST_F(NearPassTest, TextRisesAndFadesOutOverSixTenthsOfASecond) {
    makeBike();
    car->transform().setPosition({0, 0, 10});
    makeHud();
    ASSERT_TRUE(RaceHooks::playNearMissAnimation);
    RaceHooks::playNearMissAnimation(1, 200);
    engine::Text* t = label(0);
    engine::Shadow* shadow = t->GetComponent<engine::Shadow>();
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(t->enabled());
    EXPECT_EQ(t->text, "+200");
    EXPECT_EQ(t->color, InGameController::nearPassColor);
    const engine::Vector3 start = t->transform().localPosition();
    EXPECT_NEAR(start.x, 0.6f * width(), 1e-3f);
    EXPECT_FLOAT_EQ(start.y, 220);

    // The text climbs 100 units a second, from 220 to 280 in 0.6 s, and fades over the last 0.3 s.
    // At 0.2 s that gives 240 and full alpha; at 0.45 s, 265 and half alpha.
    step(12);  // 0.2 s: rising, still opaque
    EXPECT_NEAR(t->transform().localPosition().y, 240, 0.5f);
    EXPECT_FLOAT_EQ(t->transform().localPosition().z, 0);
    EXPECT_FLOAT_EQ(t->color.a, 1);
    EXPECT_FLOAT_EQ(shadow->effectColor.a, 1);
    step(15);  // 0.45 s: half faded, on whole 8-bit steps
    EXPECT_NEAR(t->color.a, 0.5f, 0.03f);
    EXPECT_FLOAT_EQ(std::round(t->color.a * 255), t->color.a * 255);
    EXPECT_FLOAT_EQ(t->color.g, 206 / 255.0f);
    EXPECT_NEAR(shadow->effectColor.a, 0.5f, 0.03f);
    EXPECT_NEAR(t->transform().localPosition().y, 265, 0.5f);
    step(10);
    EXPECT_FALSE(t->enabled());
    EXPECT_LT(t->transform().localPosition().y, 280.01f);
}

TEST_F(NearPassTest, TextStandsStillWhileTheGameTimeIsStopped) {
    makeBike();
    makeHud();
    hud->playNearMissAnimation(-1, 100);
    step(6);
    // Stopped 0.1 s into the run. The 120 frames that follow would outlast the text's 0.6 s three
    // times over if it ran on real time.
    engine::Time::setTimeScale(0);
    const float y = label(0)->transform().localPosition().y;
    step(120);
    EXPECT_TRUE(label(0)->enabled());
    EXPECT_FLOAT_EQ(label(0)->transform().localPosition().y, y);
    engine::Time::setTimeScale(1);
    step(40);
    EXPECT_FALSE(label(0)->enabled());
}

TEST_F(NearPassTest, LabelsAreTakenInTurnAndTheTurnOutlivesTheScene) {
    makeBike();
    makeHud();
    const size_t ring = hud->nearPassTexts.size();
    ASSERT_GE(ring, 2u);
    // One pass more than there are labels, so the last wraps round to label 0. With two labels the
    // texts would be +100, +200 and +300, leaving +300 on label 0 and +200 on label 1.
    for (size_t i = 0; i < ring + 1; ++i) hud->playNearMissAnimation(1, static_cast<int32_t>(100 * (i + 1)));
    EXPECT_EQ(label(0)->text, "+" + std::to_string(100 * (ring + 1)));
    EXPECT_EQ(label(1)->text, "+200");
    EXPECT_EQ(InGameController::currentNearPassIndex, 1);

    // The index of the next label is static, so the new HUD goes on with label 1 instead of
    // starting again at label 0.
    engine::Destroy(hud->gameObject());
    step();
    makeHud();
    hud->playNearMissAnimation(1, 100);
    EXPECT_EQ(label(1)->text, "+100");
    EXPECT_FALSE(label(0)->enabled());
}

TEST_F(NearPassTest, ALabelTakenAgainRunsItsFullTimeFromTheNewPass) {
    makeBike();
    makeHud();
    const size_t ring = hud->nearPassTexts.size();
    // Using up the whole ring makes the next pass land on label 0 while its first run is still
    // going. If that run were not replaced, it would switch the label off 0.6 s after the first
    // pass.
    for (size_t i = 0; i < ring; ++i) hud->playNearMissAnimation(1, 100);
    step(18);  // 0.3 s
    hud->playNearMissAnimation(-1, 300);  // label 0 again
    step(21);  // 0.65 s after the first pass, 0.35 s into the second
    EXPECT_TRUE(label(0)->enabled());
    EXPECT_EQ(label(0)->text, "+300");
    EXPECT_NEAR(label(0)->color.a, 0.83f, 0.02f);
    EXPECT_FALSE(label(1)->enabled());
    step(20);
    EXPECT_FALSE(label(0)->enabled());
}

struct GlassCase {
    CameraMode mode;
    int quality;
    bool isLeft;
    bool left, right;
};
void PrintTo(const GlassCase& c, std::ostream* os) {
    *os << enumName(c.mode) << ", quality " << c.quality << (c.isLeft ? ", left" : ", right");
}

class BrokenGlassTest : public HudFixture, public ::testing::WithParamInterface<GlassCase> {};

// The view and the quality both have to allow the glass: FRONT or HOOD, with quality 1 or higher.
// The hook's argument then picks the side, and the other side must stay off.
TEST_P(BrokenGlassTest, ShowsOnlyInTheCockpitViewsAboveLowestQuality) {
    const GlassCase& c = GetParam();
    dc().setCameraMode(c.mode);
    dc().setQualityLevel(c.quality);
    makeBike();
    makeHud();
    ASSERT_TRUE(RaceHooks::displayBrokenGlass);
    RaceHooks::displayBrokenGlass(c.isLeft);
    EXPECT_EQ(object("brokenGlassLeft")->activeSelf(), c.left);
    EXPECT_EQ(object("brokenGlassRight")->activeSelf(), c.right);
}

INSTANTIATE_TEST_SUITE_P(Views, BrokenGlassTest,
                         ::testing::Values(GlassCase{CameraMode::FRONT, 1, true, true, false},
                                           GlassCase{CameraMode::HOOD, 3, false, false, true},
                                           GlassCase{CameraMode::FRONT, 2, false, false, true},
                                           GlassCase{CameraMode::HOOD, 1, true, true, false},
                                           GlassCase{CameraMode::TOP, 3, true, false, false},
                                           GlassCase{CameraMode::BACK, 3, false, false, false},
                                           GlassCase{CameraMode::FRONT, 0, true, false, false},
                                           GlassCase{CameraMode::HOOD, 0, false, false, false}));

class BrokenGlassFadeTest : public HudFixture {
protected:
    // The fade is driven through the material's "_Alpha" value, so that is what is read here, not
    // the image's colour.
    float alpha(const char* path) const {
        return object(path)->GetComponent<engine::Image>()->material->GetFloat("_Alpha");
    }
};

TEST_F(BrokenGlassFadeTest, HoldsASecondThenFadesOverTwoOnGameTime) {
    dc().setCameraMode(CameraMode::FRONT);
    makeBike();
    makeHud();
    hud->displayBrokenGlass(true);
    EXPECT_FLOAT_EQ(alpha("brokenGlassLeft"), 1);
    step(30);
    EXPECT_FLOAT_EQ(alpha("brokenGlassLeft"), 1);
    engine::Time::setTimeScale(0);
    // Five seconds of real time with the game stopped must not use up any of the glass's time.
    // Only the 30 frames before and the 90 after count, which puts it one second into the
    // two-second fade, at alpha 0.5.
    step(300);
    EXPECT_TRUE(object("brokenGlassLeft")->activeSelf());
    engine::Time::setTimeScale(1);
    step(90);  // 2.0 s of game time
    EXPECT_NEAR(alpha("brokenGlassLeft"), 0.5f, 0.02f);
    EXPECT_TRUE(object("brokenGlassLeft")->activeSelf());
    EXPECT_FALSE(object("brokenGlassRight")->activeSelf());
    // Brings the total to 179 frames, just short of 3 s. Two more pass the end, so the glass must
    // go off within that window.
    step(59);
    EXPECT_TRUE(object("brokenGlassLeft")->activeSelf());
    step(2);
    EXPECT_FALSE(object("brokenGlassLeft")->activeSelf());
}

TEST_F(BrokenGlassFadeTest, ASecondCrashOnTheSameSideStartsItsTimeOver) {
    dc().setCameraMode(CameraMode::HOOD);
    makeBike();
    makeHud();
    hud->displayBrokenGlass(false);
    // Two seconds in, the glass is half faded, so an alpha of 1 right after the second crash
    // proves a restart. 1.5 s later it has faded for 0.5 s of 2, giving 0.75, at a time when the
    // first run would already have switched it off.
    step(120);
    hud->displayBrokenGlass(false);
    EXPECT_FLOAT_EQ(alpha("brokenGlassRight"), 1);
    step(90);  // 3.5 s after the first crash, half a second into the second one's fade
    EXPECT_TRUE(object("brokenGlassRight")->activeSelf());
    EXPECT_NEAR(alpha("brokenGlassRight"), 0.75f, 0.02f);
    step(100);
    EXPECT_FALSE(object("brokenGlassRight")->activeSelf());
}

}  // namespace
