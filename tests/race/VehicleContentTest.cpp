/*
 * Loads the shipped bike and traffic templates and checks what a rider would see on them: gauges
 * and needles, exhaust flames, muzzle flashes, brake light glow and headlight. Some tests load a
 * bare template with Instantiate, others take a prepared bike from rideBike or start a whole race.
 * Loops over the bikes take their names from the car list, so a bike added there is covered
 * without a change here. A loop that loads many vehicles destroys one before it loads the next.
 */
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/Math.h"
#include "platform/Render.h"
#include "platform/UI.h"
#include "race/AIController.h"
#include "race/CockpitController.h"
#include "race/ExhaustController.h"
#include "race/GameSeconds.h"
#include "race/RaceFixture.h"
#include "race/RiderController.h"
#include "race_ui/Dashboard.h"

namespace {

// The shipped bike and vehicle templates with what a rider sees on them: the instrument cluster
// of the cockpit views, the exhaust flames and muzzle flashes, and the glow on the brake lights.
class VehicleContentTest : public RaceFixture {
protected:
    static std::vector<std::string> models() {
        std::vector<std::string> out;
        for (const CarData& c : ApplicationData::instance()->cars) out.push_back(c.model);
        return out;
    }

    // The true flag takes inactive children too, which matters because the cluster of a freshly
    // loaded bike is switched off. A bike without a dashboard gives an empty list.
    static std::vector<Dashboard*> gauges(const CarController& car) {
        std::vector<Dashboard*> out;
        if (engine::GameObject* d = car.dashboardTransform.get()) d->GetComponentsInChildren(out, true);
        return out;
    }

    static Dashboard* gauge(const CarController& car, DashboardType type) {
        for (Dashboard* g : gauges(car))
            if (g->dashboardType == type) return g;
        return nullptr;
    }

    // Degrees between two angles, the short way round.
    static float apart(float a, float b) { return std::fabs(engine::Mathf::DeltaAngle(a, b)); }
};

// Loads the template itself instead of calling rideBike, so the checks see the state as stored,
// before a bike is prepared. A failed ASSERT ends the whole test at that model, while a failed
// EXPECT lets the remaining models be checked.
TEST_F(VehicleContentTest, EveryBikeModelHasASpeedGaugeAndARevOrGearGaugeOnItsCockpitCluster) {
    ASSERT_GE(models().size(), 12u);
    for (const std::string& model : models()) {
        SCOPED_TRACE(model);
        engine::GameObject* bike = engine::Instantiate("Cars/" + model);
        ASSERT_NE(bike, nullptr);
        CarController* car = bike->GetComponent<CarController>();
        ASSERT_NE(car, nullptr);
        ASSERT_NE(car->dashboardTransform.get(), nullptr);
        ASSERT_NE(car->camPivot.get(), nullptr);
        EXPECT_FALSE(car->dashboardTransform->activeSelf()) << "the cluster shows only in the cockpit views";
        EXPECT_NE(gauge(*car, DashboardType::Speed), nullptr);
        EXPECT_TRUE(gauge(*car, DashboardType::Rpm) || gauge(*car, DashboardType::Gear));
        for (Dashboard* g : gauges(*car)) {
            SCOPED_TRACE(g->gameObject()->name);
            engine::GameObject* indicator = g->indicatorObj.get();
            ASSERT_NE(indicator, nullptr);
            // A digital gauge shows its value as text and needs a TextMesh for it. Other gauges
            // turn a needle by the share of maxValue reached, so a maximum of zero would leave no
            // scale.
            if (g->indicatorType == IndicatorType::Digital) EXPECT_NE(indicator->GetComponent<engine::TextMesh>(), nullptr);
            else EXPECT_GT(g->maxValue, 0);
        }
        EXPECT_FALSE(car->muzzleContainers.empty());
        for (const auto& m : car->muzzleContainers) EXPECT_NE(m.get(), nullptr);
        engine::DestroyImmediate(bike);
    }
}

TEST_F(VehicleContentTest, APreparedBikeGetsAFlameAndAFlashOnEveryPipe) {
    dc().setQualityLevel(2);
    for (const std::string& model : models()) {
        SCOPED_TRACE(model);
        CarController* car = rideBike(model);
        ASSERT_NE(car, nullptr);
        // The containers set the expected count, and the lists run in step: entry i of the flashes
        // and of the exhaust controllers must hang under container i.
        const size_t pipes = car->muzzleContainers.size();
        ASSERT_GT(pipes, 0u);
        ASSERT_EQ(car->muzzleParticleSystems.size(), pipes);
        ASSERT_EQ(car->exhaustControllers.size(), pipes);
        std::vector<engine::ParticleSystem*> flames;
        for (size_t i = 0; i < pipes; ++i) {
            engine::ParticleSystem* flash = car->muzzleParticleSystems[i].get();
            ExhaustController* exhaust = car->exhaustControllers[i].get();
            ASSERT_NE(flash, nullptr);
            ASSERT_NE(exhaust, nullptr);
            EXPECT_EQ(flash->gameObject()->parent(), car->muzzleContainers[i].get());
            EXPECT_EQ(exhaust->gameObject()->parent(), car->muzzleContainers[i].get());
            EXPECT_FALSE(flash->isPlaying()) << "a flash waits for a gear change";
            ASSERT_NE(exhaust->fire.get(), nullptr);
            EXPECT_FALSE(exhaust->fire->activeInHierarchy()) << "no flame before nitro";
            flames.push_back(exhaust->fire->GetComponent<engine::ParticleSystem>());
            ASSERT_NE(flames.back(), nullptr);
        }
        // The flames are read straight after each call with no step between, so turnExhaustOn and
        // turnExhaustOff have to act at once.
        car->turnExhaustOn();
        for (engine::ParticleSystem* f : flames) EXPECT_TRUE(f->isPlaying());
        car->turnExhaustOff();
        for (engine::ParticleSystem* f : flames) EXPECT_FALSE(f->isPlaying());
        car->playMuzzle();
        for (const auto& m : car->muzzleParticleSystems) EXPECT_TRUE(m->isPlaying());
        // The shared handle is cleared before its bike is destroyed, so the next round does not
        // start with a handle to the old bike.
        GameController::carController.reset();
        engine::DestroyImmediate(car->gameObject());
    }
}

TEST_F(VehicleContentTest, TheCockpitGaugesReadTheBikeAndTheChosenUnit) {
    CarController* car = rideBike("bike05");
    ASSERT_NE(car, nullptr);
    car->setEnabled(false);  // the figures below stay as set
    // Hiding the rider brings up the cockpit cluster, which the template keeps inactive, so the
    // gauges run in the steps below.
    car->hideRider(true);
    Dashboard* speed = gauge(*car, DashboardType::Speed);
    Dashboard* rpm = gauge(*car, DashboardType::Rpm);
    Dashboard* gear = gauge(*car, DashboardType::Gear);
    ASSERT_TRUE(speed && rpm && gear);
    // The needle angle is 135 - 270 * share, where the share is the value divided by maxValue. A
    // quarter of the speed scale gives 135 - 67.5 = 67.5 degrees, and half of the rev scale gives
    // 135 - 135 = 0.
    car->currentSpeed = speed->maxValue / 4;
    car->currentRPM = rpm->maxValue / 2;
    car->currentGear = 3;
    step(10);
    EXPECT_LT(apart(speed->indicatorObj->transform().localEulerAngles().z, 67.5f), 0.05f);
    EXPECT_LT(apart(rpm->indicatorObj->transform().localEulerAngles().z, 0), 0.05f);
    EXPECT_EQ(gear->indicatorObj->GetComponent<engine::TextMesh>()->text, "3");

    dc().setSpeedUnitKMH(false);
    step();
    // The dial keeps its maxValue while the speed shown is converted, so the share shrinks by the
    // same factor. With about 0.62 miles to the kilometre the needle stands near 93 degrees
    // instead of 67.5.
    const float mph = 135 - 270 * Dashboard::milesPerKilometre / 4;
    EXPECT_LT(apart(speed->indicatorObj->transform().localEulerAngles().z, mph), 0.05f);
}

TEST_F(VehicleContentTest, TheTopBikesCockpitRidesTheBikeWithHandsOnTheBarsAndTwoNeedles) {
    CarController* car = rideBike("bike12");
    ASSERT_NE(car, nullptr);
    car->setEnabled(false);
    engine::GameObject* cluster = car->dashboardTransform.get();
    ASSERT_NE(cluster, nullptr);
    auto* cockpit = cluster->GetComponentInChildren<CockpitController>(true);
    ASSERT_NE(cockpit, nullptr);
    EXPECT_EQ(cockpit->_transform.get(), cluster);

    car->hideRider(true);
    step();
    EXPECT_EQ(cockpit->carController.get(), car);
    EXPECT_EQ(cluster->parent(), car->gameObject());
    EXPECT_EQ(cluster->transform().localPosition(), engine::Vector3::zero());
    engine::GameObject* bars = cockpit->wheelTransform.get();
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->transform().childCount(), 1);
    EXPECT_EQ(bars->transform().GetChild(0)->gameObject()->name, "hands");
    EXPECT_EQ(bars->transform().GetChild(0)->gameObject()->GetComponentInChildren<RiderController>(true), nullptr)
        << "the hands are no second rider";

    // The last key of each curve marks the top of its scale. Half of the speed scale gives 135 -
    // 270 / 2 = 0 and a quarter of the rev scale 135 - 270 / 4 = 67.5, the z angles expected
    // below.
    const float top = cockpit->curveForSpeed.keys.back().time;
    car->currentSpeed = top / 2;
    car->currentRPM = cockpit->curveForRPM.keys.back().time / 4;
    step();
    ASSERT_NE(cockpit->pinForSpeed.get(), nullptr);
    ASSERT_NE(cockpit->pinForRPM.get(), nullptr);
    EXPECT_LT(engine::Quaternion::Angle(cockpit->pinForSpeed->transform().rotation(), engine::Quaternion::Euler(321, 180, 0)), 0.05f);
    EXPECT_LT(engine::Quaternion::Angle(cockpit->pinForRPM->transform().rotation(), engine::Quaternion::Euler(321, 180, 67.5f)), 0.05f);

    car->hideRider(false);
    EXPECT_FALSE(cockpit->gameObject()->activeInHierarchy()) << "the cockpit leaves with the cockpit views";
}

TEST_F(VehicleContentTest, EveryBrakeLightGlowsWhileItIsShown) {
    engine::GameObject* viewer = engine::GameObject::create("viewer");
    // The glow is placed in relation to the viewer, so the main camera has to exist before the
    // vehicles step.
    viewer->tag = "MainCamera";
    viewer->AddComponent<engine::Camera>();
    viewer->transform().setPosition({0, 3, -8});
    std::vector<std::string> paths;
    // Traffic templates are found by scanning the asset folder, so a new file there is tested
    // without being listed. The minimum count below catches a scan that finds too few.
    for (const auto& e : std::filesystem::directory_iterator(std::string(VANTORIA_ASSET_DIR) + "/Traffic"))
        if (e.path().extension() == ".json") paths.push_back("Traffic/" + e.path().stem().string());
    ASSERT_GE(paths.size(), 12u);
    for (const std::string& model : models()) paths.push_back("Cars/" + model);

    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        engine::GameObject* vehicle = engine::Instantiate(path);
        ASSERT_NE(vehicle, nullptr);
        std::vector<engine::GameObject*> lights;
        // Traffic keeps a list of stop lights and a bike a single stoplight; one common list lets
        // the same checks serve both.
        if (auto* ai = vehicle->GetComponent<AIController>())
            for (const auto& l : ai->stopLights) lights.push_back(l.get());
        else
            lights.push_back(vehicle->GetComponent<CarController>()->stoplight.get());
        ASSERT_FALSE(lights.empty());
        for (engine::GameObject* light : lights) {
            ASSERT_NE(light, nullptr);
            light->SetActive(true);
        }
        step();
        for (engine::GameObject* light : lights) {
            SCOPED_TRACE(light->name);
            auto* flares = light->GetComponent<GameFlareController>();
            ASSERT_NE(flares, nullptr);
            EXPECT_TRUE(flares->isOn());
            ASSERT_EQ(flares->flares.size(), 1u);
            const GameStopFlare& f = flares->flares.front();
            EXPECT_EQ(f.container.get(), light);
            ASSERT_NE(f.flare.get(), nullptr);
            EXPECT_EQ(f.flare->parent(), light) << "the glow shows and hides with its light";
            ASSERT_NE(f.renderer.get(), nullptr);
            EXPECT_TRUE(f.renderer->enabled());
            // The glow sits 0.45 units from the light on the line to the viewer. For a light at
            // (0, 3, 0), the viewer at (0, 3, -8) gives the direction (0, 0, -1) and a glow at (0,
            // 3, -0.45).
            const engine::Vector3 toEye = (viewer->transform().position() - light->transform().position()).normalized();
            EXPECT_NEAR((f.flare->transform().position() - (light->transform().position() + toEye * 0.45f)).magnitude(), 0, 1e-4f);
            light->SetActive(false);
            EXPECT_FALSE(f.flare->activeInHierarchy());
        }
        engine::DestroyImmediate(vehicle);
    }
}

TEST_F(VehicleContentTest, AtNightTheTrafficOnTheShippedRoadShowsItsTailLightGlow) {
    dc().setSelectedWeatherForLevel(dc().selectedLevel(), WeatherType::Night);
    startRace(GameType::FreeRide, "bike05", true);
    ASSERT_EQ(ApplicationData::currentWeatherType, WeatherType::Night);
    step(5);
    std::vector<AIController*> vehicles;
    GameController::instance()->trafficObject()->GetComponentsInChildren(vehicles, true);
    int glowing = 0;
    for (AIController* ai : vehicles) {
        // The search above includes inactive vehicles, so those not on the road are skipped here.
        if (!ai->gameObject()->activeInHierarchy() || ai->stopLights.empty()) continue;
        engine::GameObject* tail = ai->stopLights.front().get();
        ASSERT_TRUE(tail->activeSelf()) << ai->gameObject()->name << ": the first brake light doubles as a tail light";
        auto* flares = tail->GetComponent<GameFlareController>();
        ASSERT_NE(flares, nullptr) << ai->gameObject()->name;
        EXPECT_TRUE(flares->isOn()) << ai->gameObject()->name;
        if (flares->isOn() && flares->flares.front().flare.get()) ++glowing;
    }
    // If the loop skipped all vehicles, its checks would pass without having run; this count
    // demands at least one visible glow.
    EXPECT_GT(glowing, 0);
}

// The headlight of every bike: a forward spot on the lamp, lit only when the bike is prepared for a night.
TEST_F(VehicleContentTest, EveryBikesHeadlightIsASpotLitOnlyAtNight) {
    for (WeatherType weather : {WeatherType::Day, WeatherType::Evening, WeatherType::Night}) {
        // Set before rideBike, because preparing the bike is what decides whether the light is
        // lit.
        ApplicationData::currentWeatherType = weather;
        for (const std::string& model : models()) {
            SCOPED_TRACE(model + " by " + enumName(weather));
            CarController* car = rideBike(model);
            ASSERT_NE(car, nullptr);
            engine::GameObject* lamp = car->headlight.get();
            ASSERT_NE(lamp, nullptr);
            EXPECT_TRUE(lamp->activeInHierarchy()) << "the lamp stands on the bike; its light is what switches";
            engine::Light* light = lamp->GetComponentInChildren<engine::Light>(true);
            ASSERT_NE(light, nullptr);
            EXPECT_EQ(light->type, engine::LightType::Spot);
            EXPECT_GT(light->intensity, 0);
            EXPECT_GT(light->range, 10);
            // The forward vector has length one, so z above 0.9 lets the beam lean at most about
            // 25 degrees away from the road direction.
            EXPECT_GT(lamp->transform().forward().z, 0.9f) << "it shines ahead along the road";
            EXPECT_EQ(light->enabled(), weather == WeatherType::Night);
            // Asks for the opposite of the prepared state, off at night and on otherwise, so the
            // check cannot pass merely because the light was already right.
            car->SetLights(weather != WeatherType::Night);
            EXPECT_EQ(light->enabled(), weather != WeatherType::Night) << "the showroom switches it either way";
            GameController::carController.reset();
            engine::DestroyImmediate(car->gameObject());
        }
    }
}

TEST_F(VehicleContentTest, ANightRaceRidesWithTheHeadlightOn) {
    // Here the weather goes through the stored setting and a full race start instead of being set
    // directly. Night comes first, so a headlight left burning from the first race would fail the
    // day round.
    for (WeatherType weather : {WeatherType::Night, WeatherType::Day}) {
        SCOPED_TRACE(enumName(weather));
        dc().setSelectedWeatherForLevel(dc().selectedLevel(), weather);
        startRace(GameType::FreeRide, "bike03");
        ASSERT_EQ(ApplicationData::currentWeatherType, weather);
        step(5);
        CarController* bike = GameController::carController.get();
        ASSERT_NE(bike, nullptr);
        ASSERT_NE(bike->headlight.get(), nullptr);
        engine::Light* light = bike->headlight->GetComponentInChildren<engine::Light>(true);
        ASSERT_NE(light, nullptr);
        EXPECT_TRUE(light->gameObject()->activeInHierarchy());
        EXPECT_EQ(light->enabled(), weather == WeatherType::Night);
    }
}

}  // namespace
