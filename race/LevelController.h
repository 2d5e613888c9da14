#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Records.h"
#include "platform/Object.h"
#include "platform/Render.h"
#include "platform/Routine.h"
#include "platform/AnimationCurve.h"

class LevelTile;

// The map theme of a race: it gives the road its tiles, the scene its fog, light and
// reflections for the time of day, and publishes the level length the world wrap rests on.
class LevelController final : public engine::Component {
public:
    // Vertical roughness of the road over the normalised level position (z / levelLength).
    AnimationCurve roadCurve;
    // Shared by every road tile; the race controller swaps its shader by weather.
    std::shared_ptr<engine::Material> roadMaterial;
    std::vector<WeatherData> weatherDatas;
    engine::Shader* roadShaderLQ = nullptr;
    float levelLength = 0;
    // The record of weatherDatas chosen for the race's time of day; none without records.
    WeatherData* currentWeatherData = nullptr;

    // The level of the running race scene, looked up when none is held.
    static LevelController* instance();

    // The first record of that time of day, else the first record; none without records.
    WeatherData* getWeatherForType(WeatherType type);
    void prepareTiles();
    // Every active tile under the level, in hierarchy order; index 0 is the start tile.
    std::vector<LevelTile*> getTiles() const;
    void setQuality(int32_t level);
    void hideSkyLight();
    // The sky light object of a record, found under the level when the theme was made.
    engine::GameObject* skyLightObject(const WeatherData& record) const;

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void start() override;
    void onDisable() override;

    // Longest chain of tile steps one pass may take; editor data that never returns to the start stops here.
    static constexpr int kMaxChainSteps = 1000;
    static constexpr int kMaxSecondPassStartCopies = 10;

private:
    void applyLook();
    void switchGlows(engine::GameObject* root, bool on) const;
    void placeCopy(LevelTile& tile, float z);
    engine::Routine fogDrift();

    static inline engine::InstanceSlot<LevelController> _instance;
    std::vector<engine::Handle<engine::GameObject>> skyLights_;  // parallel to weatherDatas
    bool lightsOn_ = false;
};
