/*
 * Builds the mission chain from tables and connects it to the running race. The first manager to
 * wake survives scene changes, fills the list and installs callbacks through which the race asks
 * for the current mission and feeds it. A feed copies GameController's figures into that mission's
 * rules, sends the matching ones to the display callback and then asks the rules for a status. The
 * current mission is looked up by the id in DataController each time, so no second copy of the
 * progress has to be kept in step.
 */
#include "race_ui/MissionsManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/DataController.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"
#include "race/TrafficController.h"
#include "race_ui/Mission.h"

VANTORIA_REGISTER_COMPONENT(MissionsManager);

namespace {
using RuleType = MissionsManager::RuleType;
using MissionType = MissionsManager::MissionType;
using MissionStatus = MissionsManager::MissionStatus;

// The comma expression registers the reset callback during static initialisation and leaves true
// as the constant's value.
const bool kResetHooked = (engine::Engine::beforeReset().add([] { MissionsManager::resetStatics(); }), true);

constexpr int kCycles = 9;
constexpr int kKinds = 11;

// The eleven kinds every cycle runs through, in order; the rule string takes the cycle (1 to 9).
struct Kind {
    MissionType type;
    const char* title;
    // Builds the rule string for a cycle. Its type numbers must match the braces in the title, or
    // a placeholder stays visible.
    std::string (*rule)(int cycle);
};

std::string n(int v) { return std::to_string(v); }

constexpr std::array<int, kCycles> kScoreTargets{5000, 6000, 7000, 8000, 9000, 10000, 12000, 14000, 16000};

// In cycle 1 the sixth kind yields "2:1;0:5000;3:1", so its title reads "Reach 5000 score points
// in 1 minutes without using nitro". The nitro and brake items carry the target 1 because
// MissionRules passes over targets of 0 or below.
const std::array<Kind, kKinds> kKindTable{{
    {MissionType::Mission2, "Ride {5} km", [](int r) { return "5:" + n(r); }},
    {MissionType::Mission3, "Near miss {8} buses at high speed", [](int r) { return "8:" + n(r); }},
    {MissionType::Mission1, "Near miss {7} cars at high speed", [](int r) { return "7:" + n(r + 3); }},
    {MissionType::Mission5, "Ride for {1} minutes", [](int r) { return "1:" + n(r); }},
    {MissionType::Mission6, "Ride {6} total of seconds at reverse lane", [](int r) { return "6:" + n(4 * r); }},
    {MissionType::Mission9, "Reach {0} score points in {2} minutes without using nitro",
     [](int r) { return "2:1;0:" + n(kScoreTargets[static_cast<size_t>(r - 1)]) + ";3:1"; }},
    {MissionType::Mission7, "Near miss {9} police cars at high speed", [](int r) { return "9:" + n(r); }},
    {MissionType::Mission8, "Near miss {7} cars in {2} minutes at high speed without using brake",
     [](int r) { return "2:1;7:" + n(r + 4) + ";4:1"; }},
    {MissionType::Mission4, "Reach {0} score points", [](int r) { return "0:" + n(8000 + 2000 * r); }},
    {MissionType::Mission17, "Eliminate {10} police cars", [](int r) { return "10:" + n(r); }},
    {MissionType::Mission18, "Near miss {11} vehicles while on wheelie", [](int r) { return "11:" + n(r + 1); }},
}};

// Coins by cycle (rows) and kind (columns); not monotonic in places, as designed.
constexpr std::array<std::array<int32_t, kKinds>, kCycles> kPrizes{{
    {1000, 1100, 1175, 1225, 1500, 1750, 1850, 2000, 2150, 2400, 2650},
    {2900, 3400, 3875, 4100, 4600, 4950, 5275, 5850, 6100, 6500, 7150},
    {7600, 8000, 8375, 8650, 9100, 9300, 9875, 10100, 10650, 10900, 12500},
    {15000, 16500, 17750, 18400, 19650, 20300, 20650, 21100, 21675, 22300, 22700},
    {23300, 23900, 24475, 24975, 25300, 25700, 26100, 26450, 27000, 27700, 28250},
    {28600, 29250, 29875, 30100, 30350, 30890, 31200, 31450, 31700, 32000, 32300},
    {32950, 33150, 33475, 33850, 34200, 34500, 34350, 35125, 35300, 35400, 35200},
    {35425, 36150, 36400, 36850, 37500, 37750, 38100, 38975, 40150, 40690, 41250},
    {41770, 42500, 43150, 43800, 44400, 46500, 47200, 47750, 48100, 48500, 50000},
}};

constexpr int32_t kLastPrize = 52000;

// Truncation toward zero, kept inside the int range (a float beyond it has no int value).
int32_t whole(float v) {
    // NaN would slip through both comparisons below and reach a cast that is undefined for it.
    if (std::isnan(v)) return 0;
    // The largest int32_t has no exact float, so the test is against the next value, 2 to the
    // power 31, and includes it. The lower bound is itself a valid int32_t and is left to the
    // cast.
    if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (v < -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

Mission* currentMission() {
    MissionsManager* manager = MissionsManager::instance();
    return manager ? manager->GetCurrentMission() : nullptr;
}
}  // namespace

// Both are defaulted here, where Mission is a complete type, since building and destroying the
// mission list needs its definition.
MissionsManager::MissionsManager() = default;
MissionsManager::~MissionsManager() = default;

MissionsManager* MissionsManager::instance() { return _instance.get(); }

void MissionsManager::resetStatics() {
    _instance.clear();
    setMissionStats = nullptr;
    missionDecided = nullptr;
}

void MissionsManager::awake() {
    MissionsManager* recorded = _instance.peek();
    // A later manager, such as one from a reloaded scene, destroys its own object and returns
    // before it touches the missions or the hooks.
    if (recorded && recorded != this) {
        engine::Destroy(gameObject());
        return;
    }
    _instance.set(this);
    // The object outlives the menu scene, so the race scene works on the same missions.
    engine::DontDestroyOnLoad(gameObject());
    buildMissions();
    installRaceHooks();
}

// Fills the list cycle by cycle and adds one closing mission behind the tables. Rebuilding clears
// the list first, which invalidates Mission pointers handed out earlier.
void MissionsManager::buildMissions() {
    missions.clear();
    missions.reserve(kMissionCount);
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        for (int k = 0; k < kKinds; ++k) {
            const Kind& kind = kKindTable[static_cast<size_t>(k)];
            // Ids run on from 1 without gaps: cycle 2 with k 0 gives 12, and cycle 9 with k 10
            // gives 99. Id 12 therefore has the rule "5:2" and the prize 2900.
            const int32_t id = kKinds * (cycle - 1) + k + 1;
            missions.emplace_back(id, kind.type, LevelType::Village, kind.title, PrizeTypes::Coin,
                                  kPrizes[static_cast<size_t>(cycle - 1)][static_cast<size_t>(k)], kind.rule(cycle));
        }
    }
    missions.emplace_back(kMissionCount, MissionType::Mission1, LevelType::Village, "Near miss {7} cars at high speed",
                          PrizeTypes::Coin, kLastPrize, "7:29");

    // Nothing in the game writes the "miss_" flags, so copying them over would wipe the
    // collected flags a cloud restore wrote at every start; only a collected one is carried over.
    DataController* store = DataController::instance();
    for (Mission& mission : missions)
        if (store && store->getIsMissionRewardCollected(mission.id) && !mission.isCollected()) mission.setIsCollected(true);
}

// Gives the race code its way to the missions. The lambdas capture nothing and look the mission up
// at each call, so they follow a change of the current id and answer with an empty value when
// there is no mission.
void MissionsManager::installRaceHooks() {
    RaceHooks::feedMission = &MissionsManager::feedMission;
    RaceHooks::currentMissionId = []() -> std::optional<int32_t> {
        Mission* mission = currentMission();
        return mission ? std::optional<int32_t>(mission->id) : std::nullopt;
    };
    RaceHooks::currentMissionPlace = []() -> std::optional<RaceHooks::MissionPlace> {
        Mission* mission = currentMission();
        if (!mission) return std::nullopt;
        return RaceHooks::MissionPlace{mission->mapType, mission->GetRules().IsRuleExist(RuleType::WrongLaneTime)};
    };
    TrafficController::currentMissionType = []() -> std::optional<int32_t> {
        Mission* mission = currentMission();
        return mission ? std::optional<int32_t>(toInt(mission->type)) : std::nullopt;
    };
}

// The pointer refers into the mission list and holds until buildMissions runs again. An unknown id
// gives null.
Mission* MissionsManager::GetMissionById(int32_t Id) {
    auto it = std::find_if(missions.begin(), missions.end(), [Id](const Mission& m) { return m.id == Id; });
    return it == missions.end() ? nullptr : &*it;
}

// Null means that there is no store or that its id matches no mission, as after the last one is
// won. Callers must check for it.
Mission* MissionsManager::GetCurrentMission() {
    DataController* store = DataController::instance();
    return store ? GetMissionById(store->currentMissionId()) : nullptr;
}

void MissionsManager::RetranslateMissions() {
    for (Mission& mission : missions) mission.TranslateTitle();
}

// Copies the race's figures first and judges them last, so the status reflects this call's values.
// Without a current mission it does nothing.
void MissionsManager::feedMission() {
    Mission* mission = currentMission();
    if (!mission) return;
    MissionRules& rules = mission->GetRules();
    const float elapsed = GameController::elapsedTimeFromStartGame;
    // A limit of 1 minute with 75 seconds elapsed gives -15, which fails the mission. Without a
    // time rule the target is 0 and the result goes negative, but MissionRules tests it just for
    // missions that have the rule.
    const float timeLeft = static_cast<float>(rules.GetRuleValue(RuleType::TimeLeft)) * 60.0f - elapsed;

    rules.SetScore(whole(GameController::selfScore));
    rules.SetElapsedTime(whole(elapsed));
    rules.SetTimeLeft(whole(timeLeft));
    rules.SetNitroUsed(GameController::isNitroUsed ? 1 : 0);
    rules.SetBrakeUsed(GameController::isBrakeUsed ? 1 : 0);
    // Summed in metres: going through the kilometre figure would lose the last metre to rounding.
    CarController* bike = GameController::carController.get();
    // Without a bike the distance is 0, which leaves a distance goal unmet.
    rules.SetDistance(bike ? whole(bike->totalDistance + bike->getPosition().z) : 0);
    rules.SetWrongLaneTime(whole(GameController::finalWrongLaneDuration));
    rules.SetTotalNearPassCount(GameController::finalNearPassCount);
    rules.SetNearPassBusCount(GameController::nearPassBusCount);
    rules.SetNearPassTruckCount(GameController::nearPassTruckCount);

    // The display is optional, and the status below is worked out with or without it.
    if (setMissionStats) {
        for (const auto& [type, target] : rules.GetRulesArray()) {
            switch (type) {
                // The shown time stops at 0, while the rules were given the negative value they
                // need to detect the failure.
                case RuleType::TimeLeft: setMissionStats("time_left", std::max(0, whole(timeLeft))); break;
                case RuleType::ElapsedTime: setMissionStats("time_left", whole(elapsed)); break;
                case RuleType::TotalNearPassCount: setMissionStats("near_pass", GameController::finalNearPassCount); break;
                case RuleType::NearPassBusCount: setMissionStats("near_pass", GameController::nearPassBusCount); break;
                // The police rule shows the truck counter, the same figure MissionRules judges it
                // by.
                case RuleType::NearPassPoliceCount: setMissionStats("near_pass", GameController::nearPassTruckCount); break;
                case RuleType::NearPassWhileWheelie:
                    setMissionStats("near_pass", GameController::nearPassWhileWheelieCount);
                    break;
                case RuleType::WrongLaneTime:
                    setMissionStats("wrong_lane_time", whole(GameController::finalWrongLaneDuration));
                    break;
                case RuleType::EliminatePolice: setMissionStats("eliminate_police", GameController::eliminatedPolice); break;
                // Score, distance, nitro and brake rules send nothing to this callback.
                default: break;
            }
        }
    }

    MissionStatus status = rules.GetMissionsStatus();
    // Nothing here remembers a reported result, so the callback runs again on each further feed
    // while the status stays decided.
    if (status != MissionStatus::Unfinished && missionDecided) missionDecided(status);
}
