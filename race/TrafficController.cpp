/*
 * Fills the road around the bike with traffic, sport vehicles, police and racers taken from pools.
 * Start builds the pools and calls resetTraffic, which sets density, speed and police limits for
 * the game mode, takes active vehicles back and fills the road anew. During play, update tries one
 * spawn of each kind per frame: a random lane and idle vehicle are checked by isPositionSuitable
 * and handed to placeCar, which moves the vehicle from its pool to activeAI. The way back is
 * makeReusable, which also keeps the sport and police counts right.
 */
#include "race/TrafficController.h"

#include <algorithm>
#include <cmath>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/Extensions.h"
#include "core/RacingController.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"

using engine::Mathf;

VANTORIA_REGISTER_COMPONENT(TrafficController);

namespace {
// Exists for the side effect of its initializer: it registers a callback that restores static
// state before an engine reset, so a mission hook or report set from one run does not leak into
// the next.
const bool kTrafficStatics = [] {
    engine::Engine::beforeReset().add([] {
        TrafficController::currentMissionType = nullptr;
        AIController::reports = AIController::defaultReports();
    });
    return true;
}();
}  // namespace

namespace {
// A lane 0 to 3, both included.
int32_t randomLane() { return engine::Random::Range(0, 4); }

// The list must not be empty, because index 0 would then be read from nothing. The result can
// still be null if the handle's vehicle is gone, which is why callers check it.
template <typename T>
T* randomEntry(const std::vector<engine::Handle<T>>& list) {
    return list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))].get();
}

bool contains(const std::vector<engine::Handle<AIController>>& list, const AIController* ai) {
    return std::any_of(list.begin(), list.end(), [ai](const engine::Handle<AIController>& h) { return h.get() == ai; });
}

// The answer tells makeReusable whether the vehicle was really on the road.
bool removeFrom(std::vector<engine::Handle<AIController>>& list, const AIController* ai) {
    auto it = std::find_if(list.begin(), list.end(), [ai](const engine::Handle<AIController>& h) { return h.get() == ai; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Null both without a racing controller and without a chosen race.
RaceData* currentRace() {
    RacingController* rc = RacingController::instance();
    return rc ? rc->currentRace() : nullptr;
}

GameType gameType() { return ApplicationData::currentGameType; }

// Vehicles without siren lights or without a sound source on them are passed over.
void enableSiren(AIController* ai, bool enabled) {
    if (engine::GameObject* siren = ai->sirenLights.get())
        if (auto* source = siren->GetComponent<engine::AudioSource>()) source->setEnabled(enabled);
}
}  // namespace

void TrafficController::readFields(engine::FieldReader& r) {
    r.read("trafficCars", trafficCars);
    r.read("policeDifficulty", policeDifficulty);
}

// The lambdas look the instance up when called and do nothing if there is none. The length
// argument goes unused, since moveToStart asks RaceHooks::levelLength itself.
void TrafficController::awake() {
    // The bike and the race controller reach the traffic through these while it exists.
    RaceHooks::moveTrafficToStart = [](float) {
        if (TrafficController* t = instance()) t->moveToStart();
    };
    RaceHooks::resetTraffic = [] {
        if (TrafficController* t = instance()) t->resetTraffic();
    };
    RaceHooks::resetAllPoliceAIs = [] {
        if (TrafficController* t = instance()) t->resetAllPoliceAIs();
    };
}

void TrafficController::onEnable() { DataController::sfxVolumeChanged.add(this, &TrafficController::sfxVolumeChanged); }

void TrafficController::onDisable() {
    DataController::sfxVolumeChanged.remove(this, &TrafficController::sfxVolumeChanged);
}

// The order matters: resetTraffic reads the bike's top speed and draws from the pools, so both
// must be in place before it runs.
void TrafficController::start() {
    _instance.set(this);
    carController = GameController::carController;
    setTraffics();
    resetTraffic();
}

// Switches off the whole object with the vehicles beneath it; resetTraffic switches it on again.
void TrafficController::hideTraffic() {
    if (TrafficController* t = instance()) t->gameObject()->SetActive(false);
}

// Without a bike, distances are measured from z 0.
float TrafficController::bikeZ() const {
    const CarController* car = carController.get();
    return car ? car->getPosition().z : 0.0f;
}

// Vehicles become children of this object, which sfxVolumeChanged relies on to reach them. A
// template without an AIController is destroyed again, so callers see null for either failure.
AIController* TrafficController::createVehicle(const std::string& name) {
    engine::GameObject* obj = engine::Instantiate("Traffic/" + name, gameObject());
    if (!obj) return nullptr;
    obj->transform().setLocalPosition({0, 0, 0});
    AIController* ai = obj->GetComponent<AIController>();
    if (!ai) {
        engine::Debug::LogError("Traffic vehicle 'Traffic/" + name + "' has no AIController");
        engine::Destroy(obj);
    }
    return ai;
}

// NORMAL and LONG vehicles share the ordinary traffic pool.
std::vector<engine::Handle<AIController>>& TrafficController::poolFor(AIType type) {
    switch (type) {
        case AIType::SPORT: return usableSportAI;
        case AIType::RACER: return usableRacerAI;
        case AIType::POLICE: return usablePoliceAI;
        default: return usableTrafficAI;
    }
}

void TrafficController::setTraffics() {
    usablePoliceAI.clear();
    usableTrafficAI.clear();
    const bool sound = DataController::instance()->sfxVolume() > 0;
    for (const TrafficCar& entry : trafficCars) {
        // Racers are made in setRacers from the race's own list instead.
        if (entry.type == AIType::RACER) continue;
        for (int32_t i = 0; i < entry.count; ++i) {
            AIController* ai = createVehicle(entry.name);
            // A template that fails once ends its entry, which avoids logging the same error for
            // the remaining copies.
            if (!ai) break;
            enableSiren(ai, sound);
            ai->type = entry.type;
            poolFor(entry.type).emplace_back(ai);
            ai->trafficController.reset(this);
            ai->setup();
        }
    }
}

// Eases a normal race after repeated defeats. The values are copied from the race first, so the
// reductions do not compound over several resets. Five defeats leave 0.7 of the difficulty, 0.8 of
// the traffic rate and 0.75 of mobility and police; none drops below half. One defeat changes
// nothing.
void TrafficController::recalculateCurrentRaceDifficultyForLoseRaces() {
    RaceData* race = currentRace();
    if (!race) {
        engine::Debug::LogWarning("TrafficController: no current race; the race settings stay as they were");
        return;
    }
    const int32_t n = DataController::instance()->getLoseRaceCountForRace(ApplicationData::currentLevelType, race->id);
    calculatedRaceDifficulty = race->difficulty;
    calculatedRaceTrafficRate = race->trafficRate;
    calculatedRaceTrafficMobility = race->trafficMobility;
    calculatedRacePoliceDifficulty = race->policeRate;
    if (n <= 1 || race->racingType != RacingType::NormalRacing) return;
    const float lost = static_cast<float>(n);
    calculatedRaceDifficulty *= 1 - Mathf::Clamp(lost * 0.06f, 0.0f, 0.5f);
    calculatedRaceTrafficRate *= 1 - Mathf::Clamp(lost * 0.04f, 0.0f, 0.5f);
    calculatedRaceTrafficMobility *= 1 - Mathf::Clamp(lost * 0.05f, 0.0f, 0.5f);
    calculatedRacePoliceDifficulty *= 1 - Mathf::Clamp(lost * 0.05f, 0.0f, 0.5f);
}

// No hook or no current mission counts as a no.
bool TrafficController::missionIs17() const {
    std::optional<int32_t> mission = currentMissionType ? currentMissionType() : std::nullopt;
    return mission && *mission == 17;
}

// A police rate of 0.25 allows two cars at once and 0.05 allows none. The limit here is two;
// increaseMaxPoliceCount can raise it to five during the ride.
void TrafficController::setPoliceDifficulty() {
    float d = 0.1f;
    if (gameType() == GameType::Racing) d = calculatedRacePoliceDifficulty;
    else if (GameController::customizedGame) d = DataController::instance()->customizableModePoliceRate();
    policeDifficulty = d;
    maxPoliceCount = std::clamp(Mathf::FloorToInt(d * 10), 0, 2);
}

void TrafficController::resetTraffic() {
    // Undoes an earlier hideTraffic before anything is placed.
    if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
    const GameType type = gameType();
    // Has to come before racePolice is worked out below, which reads the police difficulty
    // calculated here.
    if (type == GameType::Racing) recalculateCurrentRaceDifficultyForLoseRaces();

    nextAISpawnTime = 0;
    currentSpawnDistance = spawnDistance;
    nextPoliceSpawnTime = 1;
    activePoliceCount = 0;
    maxPoliceCount = 0;
    trafficSpeed = 1;
    trafficMobility = 0.5f;

    // The growth routines loop forever, so without this stop a second reset would leave two of
    // each running and limits would rise twice as fast.
    stopAllRoutines();
    cancelInvoke();

    const bool racePolice = type == GameType::Racing && calculatedRacePoliceDifficulty > 0;
    if (type == GameType::Police || racePolice) {
        policeActive = true;
        activePoliceCount = 0;
        setPoliceDifficulty();
    }

    CarController* car = carController.get();
    const float upgradedMaxSpeed = car ? car->cachedCarData().upgradedMaxSpeed : 0.0f;
    DataController* data = DataController::instance();
    if (GameController::customizedGame) {
        // The top of the rate is the densest traffic; a gap of 0 would switch the traffic off.
        currentSpawnDistance = std::max(densestSpawnDistance, 200 - data->customizableModeTrafficRate() * 200);
        // A top speed of 225 with the slider at 0.5 gives 225 / 450 * 2 * 0.5 = 0.5.
        trafficSpeed = Mathf::Clamp(upgradedMaxSpeed / 450 * 2 * data->customizableModeTrafficSpeed(), 0.1f, 2.0f);
        trafficMobility = data->customizableModeTrafficMobility();
        // Mobility 0.8 allows four sport vehicles; at 0.5 or below the earlier limit stays.
        if (trafficMobility > 0.5f) maxSportAICount = Mathf::RoundToInt(trafficMobility * 5);
    } else {
        // A top speed of 360 gives 0.8. With no bike the speed counts as 0 and the result is held
        // at 0.1.
        trafficSpeed = Mathf::Clamp(upgradedMaxSpeed / 450, 0.1f, 1.0f);
        trafficMobility = 0.6f;
    }

    // Runs backwards because makeReusable erases from this same list. The bounds test covers a
    // list that has shrunk by more than one entry, and handles whose vehicle is gone are dropped
    // here.
    for (size_t i = activeAI.size(); i-- > 0;) {
        if (i >= activeAI.size()) continue;
        if (AIController* ai = activeAI[i].get()) makeReusable(ai);
        else activeAI.erase(activeAI.begin() + static_cast<std::ptrdiff_t>(i));
    }

    if (type == GameType::Racing) {
        RaceData* race = currentRace();
        if (race && race->raceMode == RaceMode::NoTraffic) {
            // A gap of 0 means no ordinary traffic: both the first fill below and spawnTraffic
            // require it to be above 0.
            currentSpawnDistance = 0;
        } else {
            // A higher rate means smaller gaps: 0.8 gives 0.5 * 200 = 100. This replaces the gap
            // chosen above for either kind of game.
            currentSpawnDistance = (1.3f - calculatedRaceTrafficRate) * 200;
            trafficMobility = calculatedRaceTrafficMobility;
        }
    }

    // Customized games keep the density the player chose; these two modes get denser as the ride
    // goes on.
    if ((type == GameType::Missions || type == GameType::Police) && !GameController::customizedGame) {
        startRoutine(increaseMaxAICount());
        startRoutine(increaseMaxSportAICount());
    }

    const bool hasMission = currentMissionType && currentMissionType().has_value();
    if (hasMission) {
        const bool is17 = missionIs17();
        // With a mission, the police limit grows only in Police mode or for mission 17; without
        // one, Police mode alone starts it.
        if (type == GameType::Police || is17) startRoutine(increaseMaxPoliceCount());
        if (is17) policeActive = true;
    } else if (type == GameType::Police) {
        startRoutine(increaseMaxPoliceCount());
    }

    if (type == GameType::Police || racePolice) {
        policeActive = true;
        activePoliceCount = 0;
        nextPoliceSpawnTime = 1;
        setPoliceDifficulty();
    }

    // The shuffle keeps its own generator; its seed comes from the shared one so a seeded run repeats.
    Extensions::Shuffle(usableTrafficAI, engine::Random::shared().nextUInt());

    if (currentSpawnDistance > 0 && !usableTrafficAI.empty()) {
        const bool city = ApplicationData::currentLevelType == LevelType::City;
        const float z = bikeZ();
        // The limit on attempts ends the fill when the road is full and the remaining vehicles no
        // longer fit. Successful placements shrink the pool, so it may also end by running empty.
        for (int attempt = 0; attempt < 1000 && !usableTrafficAI.empty(); ++attempt) {
            const int32_t lane = randomLane();
            AIController* candidate = randomEntry(usableTrafficAI);
            if (!candidate) continue;
            // In the city only vehicles of level 3 and up are used; a rejected draw still costs an
            // attempt.
            if (city && candidate->level < 3) continue;
            const float distance = engine::Random::Range(30.0f, 300.0f);
            // The check takes a world z, while placeCar takes a distance from the bike.
            if (isPositionSuitable(lane, z + distance, candidate)) placeCar(candidate, lane, distance);
        }
    }

    // Racers skip the position check. They are placed level with the bike or behind it, whereas
    // the fill above starts 30 ahead.
    if (type == GameType::Racing) {
        if (RaceData* race = currentRace()) setRacers(*race);
    }
}

// Closes the gap by 1 per second until densestSpawnDistance is reached. It runs until resetTraffic
// stops it.
engine::Routine TrafficController::increaseMaxAICount() {
    while (true) {
        co_await engine::WaitForSeconds{1};
        currentSpawnDistance = std::max(densestSpawnDistance, currentSpawnDistance - 1);
    }
}

// Allows one more sport vehicle every 30 seconds, up to five.
engine::Routine TrafficController::increaseMaxSportAICount() {
    while (true) {
        co_await engine::WaitForSeconds{30};
        maxSportAICount = std::min(5, maxSportAICount + 1);
    }
}

// Raises the difficulty by 0.01 every two seconds, so a climb from 0.1 to 1 takes about three
// minutes; the car limit of five is reached at 0.5. A spawn time of 0 means that none is
// scheduled, and this routine then sets one: at difficulty 0.4 it lies 3 seconds ahead.
engine::Routine TrafficController::increaseMaxPoliceCount() {
    while (true) {
        co_await engine::WaitForSeconds{2};
        policeDifficulty = std::min(1.0f, policeDifficulty + 0.01f);
        maxPoliceCount = std::clamp(Mathf::FloorToInt(policeDifficulty * 10), 0, 5);
        if (activePoliceCount < maxPoliceCount && nextPoliceSpawnTime == 0)
            nextPoliceSpawnTime = engine::Time::time() + (1 - policeDifficulty) * 5;
    }
}

// Nothing spawns outside the INGAME state or without a bike, and spawnTraffic relies on the latter
// when it reads the bike's speed unchecked.
void TrafficController::update() {
    if (GameController::gameStatus() != GameStatus::INGAME) return;
    if (!carController.get()) return;
    const float now = engine::Time::time();
    const float z = bikeZ();
    spawnTraffic(now, z);
    spawnSport(now, z);
    spawnPolice(now, z);
}

void TrafficController::spawnTraffic(float now, float z) {
    if (usableTrafficAI.empty() || !(now > nextAISpawnTime) || !(currentSpawnDistance > 0)) return;
    const int32_t lane = randomLane();
    AIController* candidate = randomEntry(usableTrafficAI);
    if (!candidate) return;
    if (ApplicationData::currentLevelType == LevelType::City && candidate->level < 3) return;
    const float bikeSpeed = carController->currentSpeed;
    // Vehicles slower than the bike appear in front, to be caught up with; the others appear
    // behind and can overtake.
    const float offset = candidate->topSpeed < bikeSpeed ? frontSpawnDistance : backSpawnDistance;
    // A refused place leaves the timer alone, so a new lane and vehicle are tried in the next
    // frame.
    if (!isPositionSuitable(lane, z + offset, candidate)) return;
    // The faster the bike, the shorter the wait: speed 200 gives 0.25 seconds, and 100 or less
    // gives 0.5.
    if (bikeSpeed > 0 && trafficSpeed > 0) nextAISpawnTime = now + Mathf::Clamp(50 / bikeSpeed, 0.05f, 0.5f);
    else nextAISpawnTime = now + 1;
    placeCar(candidate, lane, offset);
}

void TrafficController::spawnSport(float now, float z) {
    if (!(activeSportAICount < maxSportAICount) || usableSportAI.empty() || !(now > nextSportAISpawnTime)) return;
    const int32_t lane = randomLane();
    AIController* candidate = randomEntry(usableSportAI);
    if (!candidate) return;
    const float r = engine::Random::value();
    // About one sport vehicle in five starts in front; the rest come from behind.
    const float offset = r > 0.8f ? frontSpawnDistance : backSpawnDistance;
    if (!isPositionSuitable(lane, z + offset, candidate)) return;
    nextSportAISpawnTime = now + 30;
    // Counted only after the place has been accepted; makeReusable takes it off again.
    activeSportAICount += 1;
    placeCar(candidate, lane, offset);
}

void TrafficController::spawnPolice(float now, float z) {
    // A spawn time of 0 blocks spawning until a time is set again.
    if (!policeActive || !(nextPoliceSpawnTime > 0) || !(now > nextPoliceSpawnTime) ||
        !(activePoliceCount < maxPoliceCount) || usablePoliceAI.empty())
        return;
    const int32_t lane = randomLane();
    AIController* candidate = randomEntry(usablePoliceAI);
    if (!candidate) return;
    const float d = policeDifficulty;
    const int32_t L = candidate->level;
    bool allowed;
    // Difficulty selects which police levels may appear: 0.3 admits levels 1 and 2, 0.7 admits 2
    // and above, and 0.8 or more only level 3. A draw of the wrong level waits for another frame.
    if (d < 0.2f) allowed = L == 1;
    else if (d < 0.4f) allowed = L == 1 || L == 2;
    else if (d < 0.6f) allowed = L == 2;
    else if (d < 0.8f) allowed = L >= 2;
    else allowed = L == 3;
    if (!allowed) return;
    float offset = frontSpawnDistance;
    // The first police car always starts in front; a later one starts behind unless it is slower
    // than the bike.
    if (activePoliceCount > 0 && !(candidate->speed < carController->currentSpeed)) offset = backSpawnDistance;
    if (!isPositionSuitable(lane, z + offset, candidate)) return;
    // Racing schedules its next police car here, 2 seconds ahead at difficulty 0.6. Other modes
    // write 0 and leave the next time to increaseMaxPoliceCount.
    nextPoliceSpawnTime = gameType() == GameType::Racing ? now + (1 - d) * 5 : 0.0f;
    activePoliceCount += 1;
    candidate->actionMode = true;
    candidate->actionDifficulty = d;
    placeCar(candidate, lane, offset);
}

// Draws one gap for the same lane and a half-size one for the lanes beside it, then compares them
// with the active vehicles. With a spawn distance of 100 these are 70 to 130 and 35 to 65. A
// conflict in the same lane refuses the place at once; a single busy side lane is accepted.
bool TrafficController::isPositionSuitable(int32_t laneIndex, float positionZ, AIController* ai) {
    const float g = currentSpawnDistance;
    const float a = 0.3f * g;
    const float gSame = engine::Random::Range(g - a, g + a);
    const float gAdj = engine::Random::Range((g - a) / 2, (g + a) / 2);
    const float h = ai->halfLength;
    bool lowerBusy = false, upperBusy = false;
    for (const auto& handle : activeAI) {
        const AIController* o = handle.get();
        // Only the lane and the two beside it count; the others' places are not read.
        if (!o || o->currentLaneIndex < laneIndex - 1 || o->currentLaneIndex > laneIndex + 1) continue;
        const float oz = o->transform().position().z;
        const float oh = o->halfLength;
        // Compares lengths as well as centres: two vehicles of half length 2 and a gap of 80
        // conflict when their centres are 84 or less apart.
        const auto overlaps = [&](float gap) { return positionZ - h <= oz + oh + gap && positionZ + h >= oz - oh - gap; };
        if (o->currentLaneIndex == laneIndex) {
            if (overlaps(gSame)) return false;
        } else if (o->currentLaneIndex == laneIndex - 1) {
            if (overlaps(gAdj)) lowerBusy = true;
        } else if (o->currentLaneIndex == laneIndex + 1) {
            if (overlaps(gAdj)) upperBusy = true;
        }
    }
    // With both neighbouring lanes busy, about half of the tries are refused, which makes rows
    // that block three lanes rarer.
    if (lowerBusy && upperBusy) return engine::Random::value() <= 0.5f;
    return true;
}

// Lanes outside 0 to 3 are refused because the lane also indexes lanePositions. The vehicle leaves
// its pool and enters activeAI at most once, so placing one that is already active only moves it.
void TrafficController::placeCar(AIController* ai, int32_t laneIndex, float distance) {
    if (!ai || laneIndex < 0 || laneIndex > 3) return;
    removeFrom(poolFor(ai->type), ai);
    if (!contains(activeAI, ai)) activeAI.emplace_back(ai);
    lanesFrame_ = -1;  // the lane index is made again at the next query

    ai->currentLaneIndex = laneIndex;
    ai->targetLaneIndex = laneIndex;
    ai->nextLanePosition = lanePositions[static_cast<size_t>(laneIndex)];
    // Vehicles of level 3 and up stand up to 0.4 off the lane's centre, so they do not form an
    // exact line.
    if (ai->level >= 3) ai->nextLanePosition += engine::Random::Range(-0.4f, 0.4f);
    const float z = bikeZ() + distance;
    ai->transform().setPosition({ai->nextLanePosition, 0, z});
    ai->positionZ = z;

    bool oncoming = false;
    if (ApplicationData::currentLaneType == LaneType::Twoway)
        oncoming = (laneIndex < 2) == DataController::instance()->trafficDirRight();
    if (oncoming) {
        // Oncoming vehicles run at 40 percent: a traffic speed of 0.5 becomes 0.2.
        ai->trafficSpeed = trafficSpeed * 0.4f;
        ai->trafficMobility = trafficMobility;
        ai->setProperties(false);
    } else {
        if (ai->type == AIType::SPORT) {
            // Sport vehicles keep at least 0.7 speed even in slow traffic, and their mobility
            // doubles up to 1, so 0.6 becomes 1.
            ai->trafficSpeed = Mathf::Clamp(trafficSpeed, 0.7f, 1.0f);
            ai->trafficMobility = Mathf::Clamp(2 * trafficMobility, 0.0f, 1.0f);
        } else {
            ai->trafficSpeed = trafficSpeed;
            ai->trafficMobility = trafficMobility;
        }
        ai->setProperties(true);
    }
    // Marks left from an earlier use are cleared before the vehicle is switched on, so it does not
    // appear crashed or blinking.
    resetAI(ai);
    ai->setActive(true);
}

// Prepares a vehicle for the road, including its right to give score. This is separate from the
// vehicle's own resetAI, which makeReusable calls on the way back.
void TrafficController::resetAI(AIController* ai) {
    ai->setIsCrashed(false);
    ai->currentBlinkDuration = 0;
    ai->totalBlinkDuration = 0;
    ai->canGiveScore = true;
    ai->applyStops(false);
    ai->switchSignals(false);
    ai->showRenderers(true);
}

void TrafficController::setRacers(const RaceData& race) {
    RacingController* rc = RacingController::instance();
    const size_t wanted = race.racers.size();
    // Creates only the shortfall: with two idle racers and four wanted, entries 2 and 3 are made.
    // An entry without data or a usable vehicle is skipped, so the grid can be smaller than the
    // race asks for.
    for (size_t i = usableRacerAI.size(); i < wanted; ++i) {
        RacerData* rd = rc ? rc->getRacerDataFromName(race.racers[i]) : nullptr;
        if (!rd) {
            engine::Debug::LogWarning("TrafficController: no racer data for '" + enumName(race.racers[i]) + "'");
            continue;
        }
        AIController* ai = createVehicle(rd->vehicleName);
        if (!ai) continue;
        ai->gameObject()->name = rd->vehicleName;
        ai->type = AIType::RACER;
        ai->trafficController.reset(this);
        ai->setup();
        usableRacerAI.emplace_back(ai);
    }

    // A copy is needed because placeCar removes racers from usableRacerAI while the grid is being
    // walked.
    std::vector<engine::Handle<AIController>> grid(usableRacerAI.begin(),
                                                   usableRacerAI.begin() + static_cast<std::ptrdiff_t>(std::min(wanted, usableRacerAI.size())));
    const float bikeSpeed = carController ? carController->currentSpeed : 0.0f;
    for (const auto& h : grid) {
        AIController* ai = h.get();
        if (!ai) continue;
        ai->actionMode = true;
        ai->actionDifficulty = calculatedRaceDifficulty;
        ai->speed = bikeSpeed;
        ai->trafficController.reset(this);
        ai->setup();
    }

    // Fills from the last grid entry. Four racers take lanes 0, 1 and 3 level with the bike and
    // then lane 0 ten units back; lane 2 stays free in the first row only. A single racer gets
    // lane 1.
    int32_t lane = grid.size() == 1 ? 1 : 0;
    float offset = 0;
    for (size_t i = grid.size(); i-- > 0;) {
        AIController* ai = grid[i].get();
        if (!ai) continue;
        placeCar(ai, lane, offset);
        if (lane == 1 && offset == 0) {
            lane = 3;
        } else {
            lane += 1;
        }
        if (lane == 4) {
            lane = 0;
            offset -= 10;
        }
    }
}

// Can be called twice for one vehicle: the second call finds it outside activeAI, adds it to its
// pool only if absent and leaves the counts alone.
void TrafficController::makeReusable(AIController* ai) {
    if (!ai) return;
    ai->resetAI();
    dropFromLanes(ai);
    if (!removeFrom(activeAI, ai)) {
        // Already idle: a second hand-back must not put it in its pool twice.
        if (!contains(poolFor(ai->type), ai)) poolFor(ai->type).emplace_back(ai);
        return;
    }
    switch (ai->type) {
        case AIType::SPORT:
            activeSportAICount = std::max(0, activeSportAICount - 1);
            usableSportAI.emplace_back(ai);
            break;
        case AIType::RACER:
            usableRacerAI.emplace_back(ai);
            break;
        case AIType::POLICE: {
            const GameType type = gameType();
            // Read before the count is lowered. Callers that zero the count first therefore take
            // police back without adding to eliminatedPolice.
            if (activePoliceCount >= 1 && (type == GameType::Police || (type == GameType::Missions && missionIs17())))
                GameController::eliminatedPolice += 1;
            // A reset zeroes the count before it takes the cars back; it never goes below zero.
            activePoliceCount = std::max(0, activePoliceCount - 1);
            usablePoliceAI.emplace_back(ai);
            break;
        }
        default:
            usableTrafficAI.emplace_back(ai);
            break;
    }
}

void TrafficController::resetAllPoliceAIs() {
    // Zeroing first keeps these cars from being counted as eliminated by makeReusable.
    activePoliceCount = 0;
    for (size_t i = activeAI.size(); i-- > 0;) {
        if (i >= activeAI.size()) continue;
        AIController* ai = activeAI[i].get();
        if (ai && ai->type == AIType::POLICE) makeReusable(ai);
    }
    activePoliceCount = 0;
}

// Shifts the active vehicles back by one level length, which keeps the gaps between them, and adds
// that length to their totalDistance. Idle ones need no shift, since placeCar gives them a new
// position. Without a levelLength hook the shift is 0.
void TrafficController::moveToStart() {
    const float L = RaceHooks::levelLength ? RaceHooks::levelLength() : 0.0f;
    lanesFrame_ = -1;  // every z changes: the lane index is made again at the next query
    for (const auto& h : activeAI) {
        AIController* ai = h.get();
        if (!ai) continue;
        ai->totalDistance += L;
        engine::Vector3 p = ai->transform().position();
        ai->transform().setPosition({p.x, p.y, p.z - L});
    }
}

// Answers the distance to the nearest police car level with or behind the bike, or 100 if none is
// closer than that. With the bike at 500 and police at 480, 460 and 510 the result is 20. The
// level counts also include cars ahead.
float TrafficController::getPoliceDistance(int32_t& level1Count, int32_t& level2Count, int32_t& level3Count) const {
    level1Count = level2Count = level3Count = 0;
    float result = 100;
    const float z = bikeZ();
    for (const auto& h : activeAI) {
        const AIController* ai = h.get();
        if (!ai || ai->type != AIType::POLICE) continue;
        const float d = z - ai->transform().position().z;
        if (d >= 0 && d < result) result = d;
        if (ai->level == 1) ++level1Count;
        else if (ai->level == 2) ++level2Count;
        else if (ai->level == 3) ++level3Count;
    }
    return result;
}

void TrafficController::sfxVolumeChanged(float volume) {
    // Walks the child objects and not activeAI, so idle vehicles in the pools also have the right
    // siren setting when they are next placed.
    for (const auto& child : gameObject()->children())
        if (AIController* ai = child->GetComponent<AIController>()) enableSiren(ai, volume > 0);
}
