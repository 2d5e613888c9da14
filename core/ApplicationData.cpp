/*
 * Keeps the scene-loaded catalogue data on a component, and the race state in statics that outlast
 * it. Waking records the first copy, and the bike lookup by model reaches the catalogue through
 * that instance. The unlocked-area and unlocked-race queries read the maps of RacingController
 * instead. A hook added during static initialisation puts the statics back before an engine reset.
 */
#include "core/ApplicationData.h"

#include <algorithm>
#include <charconv>

#include "core/RacingController.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Scene.h"

VANTORIA_REGISTER_COMPONENT(ApplicationData);

namespace {
// The constant exists only so that its initialiser runs and adds the hook; nothing reads its
// value.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { ApplicationData::resetStatics(); });
    return true;
}();
}  // namespace

ApplicationData* ApplicationData::instance() { return _instance.get(); }

void ApplicationData::resetStatics() {
    _instance.clear();
    profileChanged.clear();
    pricesChanged.clear();
    // These values repeat the initialisers in the header, so a default changed there must change
    // here too, and a new static needs its own line or it keeps its value across a reset.
    currentGameType = GameType::Racing;
    currentLevelType = LevelType::Village;
    currentWeatherType = WeatherType::Day;
    currentLaneType = LaneType::Oneway;
    playerCar.clear();
    playerCarPhoto = {};
    playerImageTexture.reset();
    isLoggedIn = false;
    inventoryReady = false;
    storeItems.clear();
    isFirstLaunch = false;
    shouldForwardToRooms = shouldForwardToGarage = shouldForwardToRaces = false;
    shouldForwardToMultiplayer = shouldForwardToStore = shouldForwardToMap = false;
}

void ApplicationData::readFields(engine::FieldReader& r) {
    r.read("cars", cars);
    r.read("syncedData", syncedData);
    r.read("storedata", storedata);
    r.read("countries", countries);
}

void ApplicationData::awake() {
    // A later copy comes with a second application object, which the shell removes.
    if (!_instance.peek()) _instance.set(this);
}

void ApplicationData::numberCars() {
    // Numbers follow the current vector order, so reordering, inserting or removing bikes calls
    // for numbering again.
    for (size_t i = 0; i < cars.size(); ++i) cars[i].number(static_cast<int32_t>(i));
}

CarData* ApplicationData::getCarWithModel(const std::string& model) {
    ApplicationData* app = instance();
    if (!app || app->cars.empty()) {
        engine::Debug::LogError("No bike catalogue to find '" + model + "' in");
        return nullptr;
    }
    for (auto& car : app->cars)
        if (car.model == model) return &car;
    return &app->cars.front();
}

std::string ApplicationData::GetLastPurchasedCar() const {
    if (cars.empty()) return {};
    for (auto it = cars.rbegin(); it != cars.rend(); ++it)
        if (it->isPurchased()) return it->model;
    return cars.front().model;
}

namespace {
// Searches from the end, so lastRaceId values of 4, 0 and -1 pick the second map. If all are
// negative the first map is returned, and GetLastUnlockedRace then gives a negative number as
// text.
const Maps* lastUnlockedMap() {
    RacingController* races = RacingController::instance();
    if (!races || races->maps.empty()) {
        engine::Debug::LogError("No race catalogue to find the last unlocked map in");
        return nullptr;
    }
    for (auto it = races->maps.rbegin(); it != races->maps.rend(); ++it)
        if (it->lastRaceId >= 0) return &*it;
    return &races->maps.front();
}
}  // namespace

std::string ApplicationData::GetLastUnlockedArea() const {
    const Maps* map = lastUnlockedMap();
    return map ? map->name : std::string();
}

std::string ApplicationData::GetLastUnlockedRace() const {
    const Maps* map = lastUnlockedMap();
    return map ? std::to_string(map->lastRaceId) : std::string();
}

const CountryData* ApplicationData::getCountryFromCode(const std::string& code) const {
    for (const auto& country : countries)
        if (country.code == code) return &country;
    return nullptr;
}

int32_t ApplicationData::GetFirstLaunchBuildVersionIntValue() {
    std::string digits = PlayerKeys::read(Keys::firstLaunchVersion);
    std::erase(digits, '.');
    if (digits.empty()) return 0;
    int32_t value = 0;
    const char* end = digits.data() + digits.size();
    auto [at, error] = std::from_chars(digits.data(), end, value);
    // Requiring the parse to reach the end rejects partial numbers: "1.4.11b" becomes "1411b",
    // stops at the b and gives 0. A value too large for int32_t also gives 0.
    return (error == std::errc() && at == end) ? value : 0;
}

void ApplicationData::userProfileChanged() { profileChanged.raise(); }

std::string ApplicationData::term(const std::string& key) {
    return engine::Localization::translate(key);
}
