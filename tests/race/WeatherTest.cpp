/*
 * Checks rain, snow and lightning: how much they emit at each quality, where they ride in relation
 * to the bike, what they sound like and which screen overlays they ask for. The fixture replaces
 * the overlay hooks with recorders, so a test reads the requests back as text instead of looking
 * at a screen. Most tests load an effect, step the engine so that it starts, change a setting or
 * move the bike, and read the result. The race tests instead start a whole ride and look for the
 * effect it brought.
 */
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "race/LevelController.h"
#include "race/CarController.h"
#include "race/LightningController.h"
#include "race/RainController.h"
#include "race/SnowController.h"
#include "WorldFixture.h"

namespace {

class WeatherTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The hooks are replaced after the base set-up, so nothing it assigns can overwrite the
        // recorders. Each call adds one entry such as "drops:on", in the order of the calls.
        WeatherOverlays::showWaterDrops = [this](bool s) { overlays.push_back(std::string("drops:") + (s ? "on" : "off")); };
        WeatherOverlays::showSnowDrops = [this](bool s) { overlays.push_back(std::string("snow:") + (s ? "on" : "off")); };
        WeatherOverlays::showLightning = [this](bool s) { overlays.push_back(std::string("flash:") + (s ? "on" : "off")); };
        dc().setSfxVolume(1);
    }

    // A player bike standing still, so only the test moves it.
    CarController* bikeAt(float z, float speed) {
        // The bike is registered in GameController::carController, which is where the effects look
        // for it. It stands at x = 1.45, off the centre line, so the follow test can tell an
        // effect that stays over the centre from one that copies the bike's x.
        engine::GameObject* g = engine::GameObject::create("PlayerBike");
        auto* car = g->AddComponent<CarController>();
        car->setEnabled(false);
        g->transform().setPosition({1.45f, 0, z});
        car->currentSpeed = speed;
        GameController::carController.reset(car);
        return car;
    }

    // Searches from the newest entry back and returns the part after the colon: with "drops:off",
    // "drops:on" recorded, asking for "drops" gives "on". An empty result means the hook was not
    // called for that kind, which differs from "off".
    std::string lastOverlay(const std::string& kind) const {
        for (auto it = overlays.rbegin(); it != overlays.rend(); ++it)
            if (it->rfind(kind + ":", 0) == 0) return it->substr(kind.size() + 1);
        return "";
    }

    std::vector<std::string> overlays;
};

struct RateCase {
    int quality;
    float rain;
    float spray;
    bool drops;
    float snow;
};
// GoogleTest finds this function by the argument type and uses it to name the case in its output,
// instead of dumping the bytes of the struct.
void PrintTo(const RateCase& c, std::ostream* os) { *os << "quality " << c.quality; }

// The fixture already derives from the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class WeatherRatesTest : public WeatherTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(WeatherRatesTest, RatesAndOverlaysFollowTheQuality) {
    const RateCase& c = GetParam();
    engine::GameObject* rainObject = engine::Instantiate("Effects/Rain");
    engine::GameObject* snowObject = engine::Instantiate("Effects/Snow");
    ASSERT_NE(rainObject, nullptr);
    ASSERT_NE(snowObject, nullptr);
    auto* rain = rainObject->GetComponent<RainController>();
    auto* snow = snowObject->GetComponent<SnowController>();
    rain->SetQuality(c.quality);
    snow->SetQuality(c.quality);
    EXPECT_FLOAT_EQ(rain->myParticleSystem->emissionRate(), c.rain);
    EXPECT_FLOAT_EQ(rain->spitParticleSystem->emissionRate(), c.spray);
    EXPECT_FLOAT_EQ(snow->myParticleSystem->emissionRate(), c.snow);
    // An overlay that was not requested at all would read as empty and fail, so low quality has to
    // switch the drops off explicitly.
    EXPECT_EQ(lastOverlay("drops"), c.drops ? "on" : "off");
    EXPECT_EQ(lastOverlay("snow"), c.drops ? "on" : "off");
}

// Levels 4 and -1 lie outside 0 to 3 and get the same rates as level 0. The snow rate does not
// rise steadily: level 2 expects 1000, less than the 1500 of level 1.
INSTANTIATE_TEST_SUITE_P(Levels, WeatherRatesTest,
                         ::testing::Values(RateCase{0, 500, 200, false, 500}, RateCase{1, 1500, 300, true, 1500},
                                           RateCase{2, 2000, 500, true, 1000}, RateCase{3, 3000, 1000, true, 3000},
                                           RateCase{4, 500, 200, false, 500}, RateCase{-1, 500, 200, false, 500}));

TEST_F(WeatherTest, QualityChangeDuringARainyRaceRaisesTheRates) {
    setQuality(0);
    engine::GameObject* rainObject = engine::Instantiate("Effects/Rain");
    ASSERT_NE(rainObject, nullptr);
    step();
    auto* rain = rainObject->GetComponent<RainController>();
    EXPECT_FLOAT_EQ(rain->myParticleSystem->emissionRate(), 500);
    EXPECT_EQ(lastOverlay("drops"), "off");
    // No step follows the change, so the effect must react inside the setter call. The earlier
    // step is needed because the effect has to start before it follows the setting.
    dc().setQualityLevel(2);
    EXPECT_FLOAT_EQ(rain->myParticleSystem->emissionRate(), 2000);
    EXPECT_FLOAT_EQ(rain->spitParticleSystem->emissionRate(), 500);
    EXPECT_EQ(lastOverlay("drops"), "on");
    // Disabled, the rain no longer follows the setting.
    rain->setEnabled(false);
    dc().setQualityLevel(3);
    EXPECT_FLOAT_EQ(rain->myParticleSystem->emissionRate(), 2000);
}

TEST_F(WeatherTest, TheRaceControllersQualityCallTakesTheEffectBeforeItStarts) {
    setQuality(3);
    bikeAt(0, 0);
    engine::GameObject* snowObject = engine::Instantiate("Effects/Snow");
    ASSERT_NE(snowObject, nullptr);
    snowObject->transform().setRotation(engine::Quaternion::Euler(0, 90, 0));
    ASSERT_TRUE(RaceHooks::setWeatherQuality);
    // The call comes before the first step, so it must find the particle system by itself and also
    // undo the 90 degree turn given above. It applies level 1, hence 1500; the start then reads
    // the stored level 3, hence 3000.
    RaceHooks::setWeatherQuality(snowObject, 1);
    auto* snow = snowObject->GetComponent<SnowController>();
    ASSERT_TRUE(snow->myParticleSystem);
    EXPECT_FLOAT_EQ(snow->myParticleSystem->emissionRate(), 1500);
    EXPECT_EQ(snowObject->transform().rotation(), engine::Quaternion::identity());
    // The engine's start follows and applies the stored quality again.
    step();
    EXPECT_FLOAT_EQ(snow->myParticleSystem->emissionRate(), 3000);
}

TEST_F(WeatherTest, EffectsFindTheBikeMadeAfterThem) {
    engine::GameObject* rainObject = engine::Instantiate("Effects/Rain");
    ASSERT_NE(rainObject, nullptr);
    auto* rain = rainObject->GetComponent<RainController>();
    rain->SetQuality(1);
    EXPECT_FALSE(rain->carController);
    CarController* car = bikeAt(0, 0);
    step();
    EXPECT_EQ(rain->carController.get(), car);
}

struct FollowCase {
    const char* effect;
    float z;
    float speed;
    float startSpeed;
};
void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.effect; }

class WeatherFollowTest : public WeatherTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(WeatherFollowTest, RidesAheadOfTheBikeOverTheCentreLine) {
    const FollowCase& c = GetParam();
    CarController* car = bikeAt(c.z, c.speed);
    engine::GameObject* effect = engine::Instantiate(c.effect);
    ASSERT_NE(effect, nullptr);
    step();
    const engine::Vector3 at = effect->transform().position();
    // The effect keeps x = 0 and y = 10 whatever the bike's x is. Its z is the bike's z plus 10
    // plus 0.12 per unit of speed: a bike at 500 with speed 50 gives 500 + 10 + 6 = 516.
    EXPECT_FLOAT_EQ(at.x, 0);
    EXPECT_FLOAT_EQ(at.y, 10);
    EXPECT_NEAR(at.z, c.z + 10 + c.speed * 0.12f, 1e-3f);
    // The start speed grows with the bike's speed, by -0.5 per unit for rain and -0.4 for snow: at
    // 200 that is -100 and -80.
    EXPECT_FLOAT_EQ(effect->GetComponent<engine::ParticleSystem>()->startSpeed(), c.startSpeed);
    // The bike moves on; the effect follows the next frame.
    car->transform().setPosition({-4.5f, 0, c.z + 100});
    step();
    EXPECT_NEAR(effect->transform().position().z, c.z + 110 + c.speed * 0.12f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Effects, WeatherFollowTest,
                         ::testing::Values(FollowCase{"Effects/Rain", 0, 200, -100}, FollowCase{"Effects/Rain", 500, 50, -25},
                                           FollowCase{"Effects/Snow", 0, 200, -80}, FollowCase{"Effects/Snow", 1200, 0, 0}));

TEST_F(WeatherTest, SnowIsPlacedAfterTheBikesOwnStep) {
    CarController* car = bikeAt(0, 100);
    engine::GameObject* snowObject = engine::Instantiate("Effects/Snow");
    ASSERT_NE(snowObject, nullptr);
    step();
    // A component that moves the bike in the ordinary step of the same frame.
    struct Mover : engine::Component {
        CarController* car = nullptr;
        void update() override { car->transform().setPosition({0, 0, car->transform().position().z + 5}); }
    };
    engine::GameObject::create("Mover")->AddComponent<Mover>()->car = car;
    step();
    // The bike moves 5 in this frame, and speed 100 adds 12 to the fixed lead of 10, so the snow
    // belongs at 27. Placed from the bike's position before the move, it would stand at 22.
    EXPECT_NEAR(snowObject->transform().position().z, 5 + 10 + 12, 1e-3f);
}

TEST_F(WeatherTest, WithoutABikeTheEffectsStayPut) {
    engine::GameObject* rainObject = engine::Instantiate("Effects/Rain");
    ASSERT_NE(rainObject, nullptr);
    rainObject->transform().setPosition({3, 4, 5});
    step(3);
    EXPECT_EQ(rainObject->transform().position(), (engine::Vector3{3, 4, 5}));
}

TEST_F(WeatherTest, RainSoundFollowsTheSoundEffectVolume) {
    engine::GameObject* rainObject = engine::Instantiate("Effects/Rain");
    ASSERT_NE(rainObject, nullptr);
    step();
    auto* sound = rainObject->GetComponent<engine::AudioSource>();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_FLOAT_EQ(sound->volume(), 1);
    dc().setSfxVolume(0);
    // Read without a step, so the sound stops within the setter call. Raising the volume above
    // zero must start it again, not just make it louder.
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_FLOAT_EQ(sound->volume(), 0);
    dc().setSfxVolume(0.4f);
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_FLOAT_EQ(sound->volume(), 0.4f);
}

TEST_F(WeatherTest, SilentRainStartsSilent) {
    dc().setSfxVolume(0);
    engine::GameObject* rainObject = engine::Instantiate("Effects/Rain");
    ASSERT_NE(rainObject, nullptr);
    step();
    EXPECT_FALSE(rainObject->GetComponent<engine::AudioSource>()->isPlaying());
}

TEST_F(WeatherTest, RainWithoutASoundIsQuiet) {
    // The scratch folder is chosen before the template is written, so this cut-down rain, which
    // has no AudioSource, is what Instantiate loads.
    useScratchAssets();
    writeAsset("Effects/Rain.json", R"({"template":{"name":"Rain","components":[{"type":"ParticleSystem"},{"type":"RainController"}]}})");
    setQuality(2);
    engine::GameObject* rainObject = engine::Instantiate("Effects/Rain");
    ASSERT_NE(rainObject, nullptr);
    step();
    dc().setSfxVolume(0.5f);
    dc().setSfxVolume(0);
    EXPECT_EQ(rainObject->GetComponent<engine::AudioSource>(), nullptr);
    EXPECT_FLOAT_EQ(rainObject->GetComponent<RainController>()->myParticleSystem->emissionRate(), 2000);
}

TEST_F(WeatherTest, EffectWithoutAnEmitterSaysSo) {
    useScratchAssets();
    writeAsset("Effects/Snow.json", R"({"template":{"name":"Snow","components":[{"type":"SnowController"}]}})");
    engine::GameObject* snowObject = engine::Instantiate("Effects/Snow");
    ASSERT_NE(snowObject, nullptr);
    snowObject->GetComponent<SnowController>()->SetQuality(2);
    step();
    EXPECT_TRUE(engine::Debug::contains("SnowController on 'Snow' has no particle system"));
}

struct RaceWeatherCase {
    LevelType map;
    WeatherType time;
    int quality;
    const char* effect;  // nullptr: none
    float rate;
};
void PrintTo(const RaceWeatherCase& c, std::ostream* os) {
    *os << enumName(c.map) << " " << enumName(c.time) << ", quality " << c.quality;
}

class RaceWeatherTest : public WeatherTest, public ::testing::WithParamInterface<RaceWeatherCase> {};

TEST_P(RaceWeatherTest, WinterBringsSnowByDayAndRainByNightAtTheQualitysRate) {
    const RaceWeatherCase& c = GetParam();
    setQuality(c.quality);
    ASSERT_TRUE(startFreeRide(c.map, c.time));
    auto* rain = engine::FindObjectOfType<RainController>();
    auto* snow = engine::FindObjectOfType<SnowController>();
    // A std::string must not be built from a null pointer, so the case without an effect is turned
    // into an empty name first.
    const std::string effect = c.effect ? c.effect : "";
    ASSERT_EQ(rain != nullptr, effect == "rain");
    ASSERT_EQ(snow != nullptr, effect == "snow");
    if (rain) {
        EXPECT_FLOAT_EQ(rain->myParticleSystem->emissionRate(), c.rate);
        EXPECT_EQ(rain->carController.get(), GameController::carController.get());
    }
    if (snow) {
        EXPECT_FLOAT_EQ(snow->myParticleSystem->emissionRate(), c.rate);
        EXPECT_EQ(snow->carController.get(), GameController::carController.get());
    }
    // Rain and snow keep the sky light off at every quality.
    LevelController* level = LevelController::instance();
    ASSERT_NE(level, nullptr);
    engine::GameObject* sky = level->skyLightObject(*level->currentWeatherData);
    ASSERT_NE(sky, nullptr);
    // The sky light needs both quality 2 or more and a ride without rain or snow. A rainy night at
    // quality 3 therefore stays without it, and raising the quality afterwards changes nothing for
    // the rows with an effect.
    EXPECT_EQ(sky->activeSelf(), !c.effect && c.quality >= 2);
    setQuality(3);
    EXPECT_EQ(sky->activeSelf(), !c.effect);
}

INSTANTIATE_TEST_SUITE_P(Races, RaceWeatherTest,
                         ::testing::Values(RaceWeatherCase{LevelType::Winter, WeatherType::Day, 1, "snow", 1500},
                                           RaceWeatherCase{LevelType::Winter, WeatherType::Day, 2, "snow", 1000},
                                           RaceWeatherCase{LevelType::Winter, WeatherType::Night, 3, "rain", 3000},
                                           RaceWeatherCase{LevelType::Winter, WeatherType::Night, 0, "rain", 500},
                                           RaceWeatherCase{LevelType::Winter, WeatherType::Evening, 3, nullptr, 0},
                                           RaceWeatherCase{LevelType::Winter2, WeatherType::Day, 3, nullptr, 0},
                                           RaceWeatherCase{LevelType::City, WeatherType::Night, 3, nullptr, 0}));

class LightningTest : public WeatherTest {
protected:
    // Loads the rain effect on the first call and keeps it, so later calls, including those made
    // through flashesOn, reach the same lightning. The test must step afterwards to let it start.
    LightningController* lightning() {
        if (!object_) {
            object_ = engine::Instantiate("Effects/Rain");
            EXPECT_NE(object_, nullptr);
        }
        auto* l = object_->transform().Find("Lightning")->gameObject()->GetComponent<LightningController>();
        return l;
    }
    int flashesOn() {
        int n = 0;
        for (auto& f : lightning()->lightnings) n += f->activeSelf() ? 1 : 0;
        return n;
    }
    engine::GameObject* object_ = nullptr;
};

TEST_F(LightningTest, FlashesTwiceWithThunderEveryFiveToTenSeconds) {
    LightningController* l = lightning();
    step();
    EXPECT_TRUE(l->isInvoking("Show"));
    EXPECT_EQ(flashesOn(), 0);
    ASSERT_TRUE(stepUntil([&] { return flashesOn() > 0; }, 60 * 11));
    const float first = engine::Time::time();
    EXPECT_GE(first, 5.0f);
    // The timer begins with the first step and can fire only on a step, so the upper bound allows
    // two steps of slack.
    EXPECT_LE(first, 10.0f + 2 * engine::Engine::kFixedStep);
    EXPECT_EQ(flashesOn(), 1);
    EXPECT_EQ(lastOverlay("flash"), "on");
    EXPECT_EQ(engine::AudioLog::count("thunder1") + engine::AudioLog::count("thunder2"), 1u);

    // 0.1 s on, 0.1 s off, 0.05 s on, then dark until the next one.
    std::vector<int> seen;
    for (int frame = 0; frame < 30; ++frame) {
        step();
        seen.push_back(flashesOn());
    }
    // At 60 steps a second, entry i is taken (i + 1) / 60 s after the first flash. Entry 3 is at
    // 0.07 s, in the first flash; 8 at 0.15 s, in the gap; 13 at 0.23 s, in the second flash; 20
    // at 0.35 s, after it.
    EXPECT_EQ(seen[3], 1);
    EXPECT_EQ(seen[8], 0);
    EXPECT_EQ(seen[13], 1);
    EXPECT_EQ(seen[20], 0);
    EXPECT_EQ(seen.back(), 0);
    EXPECT_EQ(lastOverlay("flash"), "off");
    // The next strike must already be scheduled by now, while the thunder count stays at one: the
    // second flash belongs to the same strike and brings no sound of its own.
    EXPECT_TRUE(l->isInvoking("Show"));
    EXPECT_EQ(engine::AudioLog::count("thunder1") + engine::AudioLog::count("thunder2"), 1u);
}

TEST_F(LightningTest, SilentThunderWhileTheVolumeIsZeroButTheFlashesGoOn) {
    dc().setSfxVolume(0);
    lightning();
    step();
    ASSERT_TRUE(stepUntil([&] { return flashesOn() > 0; }, 60 * 11));
    EXPECT_EQ(engine::AudioLog::count("thunder1") + engine::AudioLog::count("thunder2"), 0u);
}

TEST_F(LightningTest, PauseHoldsTheSchedule) {
    lightning();
    step();
    engine::Time::setTimeScale(0);
    // These steps cover 20 seconds of frames, twice the longest wait, so a schedule that ignored
    // the time scale would have flashed by now.
    step(60 * 20);
    EXPECT_EQ(flashesOn(), 0);
    EXPECT_TRUE(lightning()->isInvoking("Show"));
    engine::Time::setTimeScale(1);
    EXPECT_TRUE(stepUntil([&] { return flashesOn() > 0; }, 60 * 11));
}

TEST_F(LightningTest, WithoutFlashObjectsItStaysDark) {
    useScratchAssets();
    writeAsset("Fx/Storm.json", R"({"template":{"name":"Storm","components":[{"type":"LightningController"}]}})");
    engine::GameObject* storm = engine::Instantiate("Fx/Storm");
    ASSERT_NE(storm, nullptr);
    step();
    auto* l = storm->GetComponent<LightningController>();
    EXPECT_FALSE(l->isInvoking("Show"));
    // Called by hand, because nothing is scheduled without flash objects. This test loads a bare
    // storm and not the rain effect, whose own drops requests would fill the overlay list that has
    // to stay empty.
    l->Show();
    step(60);
    EXPECT_TRUE(overlays.empty());
    EXPECT_TRUE(engine::Debug::contains("has no flash objects"));
}

}  // namespace
