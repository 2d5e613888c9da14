#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/Records.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "race/AIController.h"
#include "race/CarController.h"
#include "race/TrafficCar.h"

struct RaceData;

// Fills the road around the player's bike in every single-player race: ordinary traffic,
// sport cars, police and the career racers. Every vehicle is made once per race scene,
// parented under this object and only moved between the road (activeAI) and the pools.
// It also answers the vehicles' questions about the lanes.
class TrafficController : public engine::Component {
public:
    static constexpr float spawnDistance = 200;
    // The densest traffic: the gap the ramps tighten to and the custom race's top traffic rate.
    static constexpr float densestSpawnDistance = 40;
    static constexpr float backSpawnDistance = -100;
    static constexpr float frontSpawnDistance = 300;

    static inline std::array<float, 4> lanePositions{-4.5f, -1.45f, 1.45f, 4.5f};
    static inline float laneWidth = 2.9f;
    static inline float laneHalfWidth = 1.45f;

    // The current mission's type number (17 for Mission17), or none when there is no current
    // mission; unset, there is none.
    static inline std::function<std::optional<int32_t>()> currentMissionType;

    static TrafficController* instance() { return _instance.get(); }
    static void hideTraffic();

    std::vector<TrafficCar> trafficCars;
    std::vector<engine::Handle<AIController>> activeAI;
    std::vector<engine::Handle<AIController>> usableTrafficAI;
    std::vector<engine::Handle<AIController>> usableSportAI;
    std::vector<engine::Handle<AIController>> usablePoliceAI;
    std::vector<engine::Handle<AIController>> usableRacerAI;

    float policeDifficulty = 0;
    engine::Handle<CarController> carController;
    float currentSpawnDistance = spawnDistance;
    float nextAISpawnTime = 0;
    float nextSportAISpawnTime = 0;
    float nextPoliceSpawnTime = 1;
    float trafficSpeed = 1;
    float trafficMobility = 0.5f;
    bool policeActive = false;
    int32_t activePoliceCount = 0;
    int32_t maxPoliceCount = 0;
    int32_t activeSportAICount = 0;
    int32_t maxSportAICount = 0;
    float calculatedRaceDifficulty = 0;
    float calculatedRaceTrafficRate = 0;
    float calculatedRaceTrafficMobility = 0;
    float calculatedRacePoliceDifficulty = 0;
    std::array<FrontCarData, 4> nextCarDistance{};

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;

    void setTraffics();
    void resetTraffic();
    void recalculateCurrentRaceDifficultyForLoseRaces();
    engine::Routine increaseMaxAICount();
    engine::Routine increaseMaxSportAICount();
    engine::Routine increaseMaxPoliceCount();
    bool isPositionSuitable(int32_t laneIndex, float positionZ, AIController* ai);
    void placeCar(AIController* ai, int32_t laneIndex, float distance);
    void setRacers(const RaceData& race);
    virtual void makeReusable(AIController* ai);
    void resetAI(AIController* ai);
    void resetAllPoliceAIs();
    virtual void moveToStart();
    float getPoliceDistance(int32_t& level1Count, int32_t& level2Count, int32_t& level3Count) const;
    void sfxVolumeChanged(float volume);

    // A vehicle on the road moved along its lane or into another; the lane index follows it.
    void vehicleMoved(AIController* ai, int32_t fromLane);
    // A vehicle on the road took its current z as `positionZ`.
    void positionZChanged(const AIController* ai);

    bool getNextCar(AIController* thisCar, float& positionZ, float& speed, bool& isPolice) const;
    bool getAICarInArea(int32_t laneIndex, AIController* aiCar, float& speed, float& distance) const;
    bool checkLaneAvailable(int32_t laneIndex, AIController* aiCar) const;
    int32_t findBestLaneForSpeed(AIController* firstCarController);

    // The vehicles on the road that are driving (a finished racer may be switched off).
    template <typename F>
    void forEachActive(F&& fn) const {
        for (const auto& h : activeAI)
            if (AIController* ai = h.get(); ai && ai->isActive()) fn(ai);
    }

protected:
    static inline engine::InstanceSlot<TrafficController> _instance;

private:
    // The driving vehicles of each lane by z, equal ones in their order on the road. Made at the
    // first lane query of a frame's update pass and kept in order as vehicles move through it; a
    // query from outside that pass makes it afresh.
    struct LaneEntry {
        AIController* ai;
        size_t arrival;  // place in activeAI
        float z;         // the vehicle's z, kept as it moves so no query reads its transform
    };
    using LaneIndex = std::array<std::vector<LaneEntry>, 4>;
    const LaneIndex& laneIndex() const;
    void insertInLane(const LaneEntry& e) const;
    bool moveInLane(AIController* ai, int32_t fromLane);
    void dropFromLanes(const AIController* ai);
    mutable LaneIndex lanes_;
    mutable int64_t lanesFrame_ = -1;
    mutable float longestHalf_ = 0;
    mutable float shortestHalf_ = 0;
    // How far any indexed vehicle's `positionZ` is from the z the index holds for it, this frame.
    mutable float positionDrift_ = 0;
    void indexed(AIController* ai, float z) const;

    void spawnTraffic(float now, float bikeZ);
    void spawnSport(float now, float bikeZ);
    void spawnPolice(float now, float bikeZ);
    void setPoliceDifficulty();
    bool missionIs17() const;
    std::vector<engine::Handle<AIController>>& poolFor(AIType type);
    AIController* createVehicle(const std::string& name);
    float bikeZ() const;
};
