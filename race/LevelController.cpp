/*
 * Sets a level's look for the current weather and lays out its road when it wakes. The weather
 * record is chosen first, then applyLook sets fog, light and reflections, and prepareTiles places
 * the tile templates and their copies along z and measures the level. applyLook must come before
 * the glows are switched and tiles copied, because both read lightsOn_. Afterwards quality changes
 * and hideSkyLight control the sky light of the current record, and a winter day also runs a slow
 * fog drift.
 */
#include "race/LevelController.h"

#include <cmath>
#include <string>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "race/LevelTile.h"
#include "race/LocomotiveController.h"
#include "race/RaceHooks.h"

VANTORIA_REGISTER_COMPONENT(LevelController);

namespace {
constexpr float kDriftStopDistance = 0.0001f;

// Case-sensitive match anywhere in the name: "lamp_glow" counts, "Glow" does not.
bool isGlow(const std::string& name) {
    return name.find("halo") != std::string::npos || name.find("glow") != std::string::npos;
}

// Tiles of objects that are active themselves all the way up to the level; it holds before the
// engine has woken the children, so the list is the same in the level's wake-up and later.
void collectTiles(const engine::GameObject* obj, std::vector<LevelTile*>& out) {
    if (!obj->activeSelf() || obj->isDestroyed()) return;
    for (LevelTile* t : obj->GetComponents<LevelTile>()) out.push_back(t);
    for (auto& child : obj->children()) collectTiles(child.get(), out);
}
}  // namespace

LevelController* LevelController::instance() { return _instance.get(); }

// Falls back to the first record when the type is absent, so null means there are no records at
// all. The result points into weatherDatas and would dangle if that vector were resized.
WeatherData* LevelController::getWeatherForType(WeatherType type) {
    for (WeatherData& record : weatherDatas)
        if (record.weatherType == type) return &record;
    return weatherDatas.empty() ? nullptr : &weatherDatas.front();
}

// Parents come before children and siblings keep their order. This order gives tiles the indexes
// that nextTileTypes refers to, and the first one is the start tile.
std::vector<LevelTile*> LevelController::getTiles() const {
    std::vector<LevelTile*> tiles;
    if (gameObject()) collectTiles(gameObject(), tiles);
    return tiles;
}

// Compares addresses, not contents, so the record must be an element of weatherDatas; a copy of
// one yields null.
engine::GameObject* LevelController::skyLightObject(const WeatherData& record) const {
    for (size_t i = 0; i < weatherDatas.size() && i < skyLights_.size(); ++i)
        if (&weatherDatas[i] == &record) return skyLights_[i].get();
    return nullptr;
}

void LevelController::readFields(engine::FieldReader& r) {
    r.read("roadCurve", roadCurve);
    engine::Material::readField(r, "roadMaterial", roadMaterial);
    r.read("weatherDatas", weatherDatas);
    std::string shader;
    if (r.read("roadShaderLQ", shader) && !shader.empty()) roadShaderLQ = engine::Shader::Find(shader);
}

void LevelController::awake() {
    _instance.set(this);
    // The race core reads the length through its hook; one it set itself is left alone.
    if (!RaceHooks::levelLength)
        RaceHooks::levelLength = [] {
            // Looks the level up at each call instead of capturing it, so the hook stays valid
            // when this level is gone and another has taken its place.
            LevelController* level = instance();
            return level ? level->levelLength : 0.0f;
        };

    // Sky lights are found now: the race camera later moves them under its sky dome.
    skyLights_.clear();
    for (const WeatherData& record : weatherDatas) {
        engine::GameObject* light = nullptr;
        if (!record.skyLight.empty()) {
            std::string path = record.skyLight;
            // The stored path may begin with the level's own name, but the search starts below the
            // level: for a level "City", "City/Sun" has to become "Sun".
            const std::string own = gameObject()->name + "/";
            if (path.rfind(own, 0) == 0) path = path.substr(own.size());
            if (engine::Transform* t = transform().Find(path)) light = t->gameObject();
            else engine::Debug::LogWarning("Level '" + gameObject()->name + "': sky light '" + record.skyLight + "' not found");
        }
        // Added even when null, so that index i here always belongs to weatherDatas[i].
        skyLights_.emplace_back(light);
    }

    currentWeatherData = getWeatherForType(ApplicationData::currentWeatherType);
    if (!currentWeatherData)
        engine::Debug::LogError("Level '" + gameObject()->name + "' has no weather records; fog and lightmap stay as they were");
    applyLook();

    // Tile copies are built from data, so each one takes the glow state and drops its locomotives
    // as it is placed (placeCopy); the templates get both here, before the chain.
    switchGlows(gameObject(), lightsOn_);
    std::vector<LocomotiveController*> locomotives;
    gameObject()->GetComponentsInChildren<LocomotiveController>(locomotives, true);
    // The templates' locomotives leave the level but live on, whereas those in tile copies are
    // destroyed.
    for (LocomotiveController* loco : locomotives) loco->gameObject()->setParent(nullptr, true);

    prepareTiles();
    // Combining waits until prepareTiles has moved the templates to their final positions.
    engine::StaticBatchingUtility::Combine(gameObject());
}

void LevelController::applyLook() {
    const WeatherType time = ApplicationData::currentWeatherType;
    // Follows the requested weather, not the record found: if Night falls back to another record,
    // the lights are still on. For the same reason the light globals below are set even without a
    // record.
    lightsOn_ = time == WeatherType::Evening || time == WeatherType::Night;
    if (const WeatherData* record = currentWeatherData) {
        engine::RenderSettings::setFog(true);
        engine::RenderSettings::setFogColor(record->fogColor);
        engine::RenderSettings::setFogMode(static_cast<engine::FogMode>(record->fogMode));
        engine::RenderSettings::setFogDensity(record->fogDensity);
        engine::RenderSettings::setAmbientMode(engine::AmbientMode::Flat);
        engine::RenderSettings::setAmbientLight(record->ambientColor);

        engine::LightmapSettings::setLightmaps({engine::LightmapData{record->lightmapTexture, ""}});
        engine::LightmapSettings::setLightProbes(record->lightprobes);
        engine::LightmapSettings::setLightmapsMode(engine::LightmapsMode::NonDirectional);

        engine::Shader::SetGlobalTexture("_ReflectionTex", record->ambientReflection);
        engine::Shader::SetGlobalTexture("_TrafficReflectionTex", record->trafficReflection);
    }
    engine::Shader::SetGlobalFloat("_Lights", lightsOn_ ? 1.0f : 0.0f);
    engine::Shader::SetGlobalFloat("_TrafficLights", lightsOn_ ? 1.0f : 0.0f);
}

// Tests the descendants by name but never the root itself. It also descends below objects it has
// just switched off, so nested glows get the same state.
void LevelController::switchGlows(engine::GameObject* root, bool on) const {
    for (auto& child : root->children()) {
        if (child->isDestroyed()) continue;
        if (isGlow(child->name)) child->SetActive(on);
        switchGlows(child.get(), on);
    }
}

void LevelController::placeCopy(LevelTile& tile, float z) {
    engine::GameObject* original = tile.gameObject();
    engine::GameObject* copy = engine::Instantiate(original, gameObject());
    if (!copy) return;  // Instantiate has logged why
    copy->transform().setPosition({0, 0, z});
    copy->transform().setRotation(original->transform().rotation());
    switchGlows(copy, lightsOn_);
    std::vector<LocomotiveController*> locomotives;
    copy->GetComponentsInChildren<LocomotiveController>(locomotives, true);
    for (LocomotiveController* loco : locomotives) engine::Destroy(loco->gameObject());
    engine::StaticBatchingUtility::Combine(copy);
}

// Walks the chain of tiles twice from tile 0. The first pass puts the templates down and fixes
// levelLength; z is not reset, so the second pass adds road beyond that length.
void LevelController::prepareTiles() {
    const std::vector<LevelTile*> tiles = getTiles();
    if (tiles.empty()) {
        engine::Debug::LogError("Level '" + gameObject()->name + "' has no road tiles; its length stays " + std::to_string(levelLength));
        return;
    }
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i]->tileLength() <= 0)
            engine::Debug::LogWarning("Road tile " + std::to_string(i) + " '" + tiles[i]->gameObject()->name + "' has no ground mesh and no length");

    LevelTile& startTile = *tiles.front();
    // One extra start tile lies behind the origin, so the road does not begin right at z = 0: a
    // length of 50 puts it at -50.
    placeCopy(startTile, -startTile.tileLength());

    // A template counts as placed once the chain put it down, even when bad data left its cursor at 0.
    std::vector<bool> placed(tiles.size(), false);
    float z = 0;
    for (int pass = 0; pass < 2; ++pass) {
        size_t index = 0;
        for (int steps = 0;; ++steps) {
            // A chain that loops among other tiles without coming back to tile 0 would otherwise
            // never end.
            if (steps >= kMaxChainSteps) {
                engine::Debug::LogError("Road tile chain never returns to the start tile; pass " + std::to_string(pass + 1) + " stopped after " +
                                        std::to_string(kMaxChainSteps) + " tiles");
                break;
            }
            LevelTile& tile = *tiles[index];
            const float length = tile.tileLength();
            int32_t copies = 0;
            // On its first visit the template itself is placed, followed by repeat copies; later
            // visits can only add copies, and at least one. A repeat of 2 gives three tiles at
            // first and two later, a repeat of 0 gives one each time.
            if (tile.currentNextTileId == 0 && !placed[index]) {
                placed[index] = true;
                tile.gameObject()->transform().setPosition({0, 0, z});
                z += length;
                copies = tile.repeat;
            } else {
                copies = tile.repeat == 0 ? 1 : tile.repeat;
            }
            // Past the measured length a long run of start tiles is not needed, so their number is
            // capped; the cap also stays in the tile's repeat.
            if (pass == 1 && index == 0 && tile.repeat > kMaxSecondPassStartCopies) {
                tile.repeat = kMaxSecondPassStartCopies;
                copies = tile.repeat;
            }
            for (int32_t i = 0; i < copies; ++i) {
                placeCopy(tile, z);
                z += length;
            }

            const auto& next = tile.nextTileTypes;
            int32_t nextIndex = 0;
            // The cursor belongs to the tile and carries on through both passes. With next tiles
            // {2, 3} the first visit leads to 2, the second to 3, and the third starts over at 2.
            if (tile.currentNextTileId >= 0 && static_cast<size_t>(tile.currentNextTileId) < next.size()) {
                nextIndex = next[static_cast<size_t>(tile.currentNextTileId)];
                // The start tile does not start over: with a single next tile, its list is used up
                // in the first pass, and the second pass ends right after the start tile's copies.
                ++tile.currentNextTileId;
            } else if (index == 0) {
                break;
            } else if (next.empty()) {
                engine::Debug::LogError("Road tile " + std::to_string(index) + " '" + tile.gameObject()->name + "' has no next tile; the pass ends there");
                break;
            } else {
                nextIndex = next.front();
                // Entry 0 has just been used, so the next visit continues with entry 1.
                tile.currentNextTileId = 1;
            }
            if (nextIndex == 0) break;
            if (nextIndex < 0 || static_cast<size_t>(nextIndex) >= tiles.size()) {
                engine::Debug::LogError("Road tile " + std::to_string(index) + " '" + tile.gameObject()->name + "' leads to tile " +
                                        std::to_string(nextIndex) + ", which does not exist; the pass ends there");
                break;
            }
            index = static_cast<size_t>(nextIndex);
        }
        // Measured before the second pass adds to z. A start tile of 50 with repeat 1 and then a
        // tile of 100 with repeat 0 give 50 + 50 + 100 = 200.
        if (pass == 0) levelLength = z;
    }
}

// Leaves on only the sky light of the current weather, and only from quality 2 upwards while the
// record's isLightsOpen is set. Lights of other weather types are switched off.
void LevelController::setQuality(int32_t level) {
    for (size_t i = 0; i < weatherDatas.size() && i < skyLights_.size(); ++i) {
        engine::GameObject* light = skyLights_[i].get();
        if (!light) continue;
        const WeatherData& record = weatherDatas[i];
        const bool on = level >= 2 && currentWeatherData && record.weatherType == currentWeatherData->weatherType && record.isLightsOpen;
        light->SetActive(on);
    }
}

void LevelController::hideSkyLight() {
    if (!currentWeatherData) return;
    // Clearing the flag, and not just the object, keeps a later quality change from switching the
    // light on again.
    currentWeatherData->isLightsOpen = false;
    if (engine::GameObject* light = skyLightObject(*currentWeatherData)) light->SetActive(false);
}

void LevelController::onEnable() { DataController::qualityChanged.add(this, &LevelController::setQuality); }

void LevelController::onDisable() { DataController::qualityChanged.remove(this, &LevelController::setQuality); }

void LevelController::start() {
    if (ApplicationData::currentLevelType == LevelType::Winter && ApplicationData::currentWeatherType == WeatherType::Day &&
        engine::RenderSettings::fog() && currentWeatherData)
        startRoutine(fogDrift());
    // The event subscribed to in onEnable reports changes only, so the present level is applied
    // once by hand.
    setQuality(DataController::instance()->qualityLevel());
}

engine::Routine LevelController::fogDrift() {
    for (;;) {
        // The record may go with the level; the routine goes with it too.
        const float base = currentWeatherData ? currentWeatherData->fogDensity : engine::RenderSettings::fogDensity();
        // Starts from the record's density, not from the drifted one, so rounds do not add up and
        // the fog stays within 0.05 above the record.
        const float target = base + engine::Random::Range(0.0f, 0.05f);
        // In density per second: at the top speed of 0.005 a full change of 0.05 takes 10 seconds,
        // at lower speeds far longer.
        const float speed = engine::Random::Range(0.0001f, 0.005f);
        while (std::fabs(engine::RenderSettings::fogDensity() - target) > kDriftStopDistance) {
            co_await engine::WaitForEndOfFrame{};
            // Read again after the wait, so a density set elsewhere in the meantime is taken as
            // the new starting point.
            const float density = engine::RenderSettings::fogDensity();
            engine::RenderSettings::setFogDensity(engine::Mathf::MoveTowards(density, target, speed * engine::Time::deltaTime()));
        }
        co_await engine::WaitForSeconds{engine::Random::Range(3.0f, 10.0f)};
    }
}
