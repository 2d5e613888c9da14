/*
 * Turns play into progress: XP into levels, points into VIP standing, wins and purchases into
 * achievements, and the clock into ad pauses, season dates and rental hours. The level is one
 * float whose whole part is the level and whose fraction is the share of that level's XP already
 * earned. Results are saved through the class's own setters, while the game service and the hooks
 * are tables of callbacks that may be empty, so they are tested before use. The device identifier
 * is created on first request and then read back.
 */
#include <openssl/rand.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/Utilities.h"
#include "platform/Clock.h"
#include "platform/Log.h"

using PlayerKeys::read;
using PlayerKeys::write;

DataController::GameServiceIds DataController::gameServiceIds;

namespace {
// Saturating, and 0 for NaN: a damaged stored level must not make the conversion undefined.
int32_t truncateToInt(float v) {
    if (std::isnan(v)) return 0;
    // The bound is 2 to the power 31, which a float holds exactly; the largest int32_t does not
    // fit a float exactly.
    if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

engine::DateTime localNow() { return engine::DateTime::fromSeconds(engine::Clock::localNow()); }
}  // namespace

// ---- XP level

int32_t DataController::getMaxXpForLevel(float lvl) {
    // Only the whole level counts, so level 3.5 spans 30 * 30 + 100 = 1000 XP.
    const float span = std::floor(lvl) * 10.0f;
    return truncateToInt(span * span + 100.0f);
}

// Converts the fraction of the level into XP, rounded down: level 3.5 gives 1000 * 0.5 = 500.
int32_t DataController::getXpForLevel(float lvl) {
    return truncateToInt(static_cast<float>(getMaxXpForLevel(lvl)) * (lvl - std::floor(lvl)));
}

int32_t DataController::playerXP() { return getXpForLevel(level()); }

// Fills one level at a time, since each has its own span. From level 1.0, 250 XP first uses the
// 200 that level 1 needs, then adds 50 of level 2's 500, giving 2.1.
void DataController::addXP(int32_t xp) {
    float l = level();
    if (!std::isfinite(l)) {
        engine::Debug::LogWarning("DataController: stored level is not a number, " + std::to_string(xp) +
                                  " XP not added");
        return;
    }
    int32_t max = 0;
    int32_t in = 0;
    auto measure = [&] {
        max = getMaxXpForLevel(l);
        in = getXpForLevel(l);
        // A fraction that rounds to a full level is the start of the next one.
        if (in == max) {
            l = engine::roundHalfEven(l);
            max = getMaxXpForLevel(l);
            in = getXpForLevel(l);
        }
    };
    measure();
    int32_t rest = max - in;
    // XP equal to the rest is left to the final step, which lands on the next whole level just the
    // same.
    while (xp > rest) {
        xp -= rest;
        const float next = l + static_cast<float>(rest) / static_cast<float>(max);
        // Past the float's precision the level no longer moves; stop rather than spin.
        if (next == l) break;
        l = next;
        measure();
        rest = max - in;
    }
    // Zero or negative XP leaves the level as it is.
    if (xp >= 1) l += static_cast<float>(xp) / static_cast<float>(max);
    setLevel(l);
}

// ---- VIP

void DataController::addVipPoint(int32_t vp) {
    // Taken before the points change, so the comparison below can detect a rise.
    const int32_t before = playerVipLevel();
    setVipPoint(saturatingAdd(vipPoint(), vp));
    // Raised once even when the points jump several levels, and not at all when the level falls.
    if (playerVipLevel() > before) vipLevelChanged();
}

// Each threshold step adds up to one fifth. With thresholds starting at 10 and 30, 20 points fill
// the first step and half of the second: 1.5 / 5 = 0.3.
float DataController::getVipProgress() {
    const int32_t points = vipPoint();
    const auto& p = vipLevelPoints;
    float r = static_cast<float>(points);
    float sum = 0.0f;
    // A part of no width (thresholds not ascending) counts as filled instead of dividing by 0.
    auto part = [&](int32_t width) {
        const float w = static_cast<float>(width);
        sum += w > 0.0f ? std::min(r, w) / w : 1.0f;
        r -= w;
    };
    if (points >= 0) part(p[0]);
    for (size_t i = 1; i < p.size() && r > 0.0f; ++i) part(p[i] - p[i - 1]);
    // Points left over after the last step mean the top is passed. The divisor has to match the
    // number of thresholds.
    return r > 0.0f ? 1.0f : sum / 5.0f;
}

// ---- Interstitial pacing

namespace {
int32_t abTestGroup(const std::string& test) {
    const auto& f = DataController::serviceHooks().groupForABTest;
    // Without a hook the group is 0, which keeps the normal interval.
    return f ? f(test) : 0;
}
}  // namespace

bool DataController::shouldDisplayInterstitials() {
    const ApplicationData* app = ApplicationData::instance();
    if (!app) {
        engine::Debug::LogWarning("DataController: no application object with synced settings, no interstitial");
        return false;
    }
    const SyncedData& settings = app->syncedData;
    int32_t interval = settings.interstitialsMinInterval;
    switch (abTestGroup("interstitialInterval")) {
        case 1: interval = settings.ABinterstitialsMinInterval_1; break;
        case 2: interval = settings.ABinterstitialsMinInterval_2; break;
        case 3: interval = settings.ABinterstitialsMinInterval_3; break;
        case 4: interval = settings.ABinterstitialsMinInterval_4; break;
        default: break;
    }
    engine::Debug::Log("interstitialTime : " + std::to_string(interval));

    auto yes = [&] {
        engine::Debug::Log("min play : " + std::to_string(settings.interstitialsMinPlay));
        engine::Debug::Log("min interval : " + std::to_string(settings.interstitialsMinInterval));
        return true;
    };
    // 64-bit, so a synced interval of any size cannot wrap the comparison.
    const int64_t now = Utilities::currentTimestamp();
    // Read once, so both time checks below use the same value.
    const int64_t last = lastInterstitialDisplayTime();
    // A clock set back would otherwise hold every ad until it caught up with the stored time.
    if (last > now) return yes();
    // The pause has to be exceeded: with an interval of 60 and now at 1000, a display at 940 still
    // blocks and one at 939 does not.
    if (last >= now - interval) return false;
    if (playCount() <= settings.interstitialsMinPlay) return false;
    return yes();
}

// Has to run after each ad shown, because the next pause is counted from the time saved here.
void DataController::recordInterstitialDisplay() {
    setAdImpressions(adImpressions() + 1);
    setLastInterstitialDisplayTime(Utilities::currentTimestamp());
}

// ---- Online season

std::string DataController::GetMultiplayerStartDay() const {
    engine::DateTime today = localNow().date();
    int64_t d = today.dayNumber() - engine::DateTime{2018, 1, 1}.dayNumber();
    int64_t intoSeason = ((d % 3) + 3) % 3;  // clocks set before 2018 still land on a season day
    // Adds 1 to 3 days, so the result is after today. 5 January 2018 is day 4, one day into its
    // season, and gives 7 January; a season's first day gives the next season's.
    return engine::Culture::shortDate(today.addDays(3 - intoSeason));
}

engine::DateTime DataController::multiplayerResetDate() const {
    // Goes through the same short-date text the start day is written in, and falls back to today
    // if that does not parse.
    return engine::Culture::parseShortDate(GetMultiplayerStartDay()).value_or(localNow().date());
}

// ---- Bikes owned and rented

int32_t DataController::hoursLeftForFreeCar(const std::string& carModel) {
    // An installed hook replaces the stored rental time completely.
    if (freeCarHoursLeft) return freeCarHoursLeft(carModel);
    const auto key = PlayerKeys::carFree(carModel);
    const int64_t until = read(key);
    if (until == 0) return 0;
    const int64_t now = engine::Clock::utcNow();
    // Rounds up, so one remaining second counts as 1 hour and 3601 seconds as 2. At the exact end
    // the result is 0.
    if (until >= now) return static_cast<int32_t>((until - now + 3599) / 3600);
    PlayerKeys::prefs().deleteKey(key.key);
    return 0;
}

int32_t DataController::getPurchasedCarCount() {
    const ApplicationData* app = ApplicationData::instance();
    if (!app) return 0;
    return static_cast<int32_t>(
        std::count_if(app->cars.begin(), app->cars.end(), [](const CarData& car) { return car.isPurchased(); }));
}

// ---- Game-service achievements and events

DataController::GameService& DataController::gameService() {
    // Created on the first call, so it is ready even when another file's static initialisation
    // uses it.
    static GameService service;
    return service;
}

void DataController::setGameService(GameService service) { gameService() = std::move(service); }

DataController::ServiceHooks& DataController::serviceHooks() {
    static ServiceHooks hooks;
    return hooks;
}

namespace {
bool signedIn() {
    const auto& s = DataController::gameService();
    // A missing callback counts as not signed in.
    return s.IsSignedIn && s.IsSignedIn();
}
void prepareAchievement(const std::string& id) {
    if (const auto& f = DataController::serviceHooks().prepareAchievementForUnlock) f(id);
}
void unlockAchievements() {
    if (const auto& f = DataController::serviceHooks().unlockPendingAchievements) f();
}
void incrementEvent(const std::string& eventId) {
    const auto& s = DataController::gameService();
    if (s.IncrementEvent) s.IncrementEvent(eventId, 1);
}
}  // namespace

// Expects the total number of wins, and prepares every threshold reached: 12 prepares the
// achievements for three and ten. The event grows by 1 per call, whatever the total.
void DataController::reportWins(int32_t wins) {
    const auto& ids = gameServiceIds;
    if (wins >= 3) {
        prepareAchievement(ids.threeWinsAchievement);
        if (wins >= 10) {
            prepareAchievement(ids.tenWinsAchievement);
            if (wins >= 30) prepareAchievement(ids.thirtyWinsAchievement);
        }
    }
    unlockAchievements();
    incrementEvent(ids.winsEvent);
}

// Ignores the model and counts bikes from the store, so the purchase has to be saved before this
// runs.
void DataController::reportCarPurchase(const std::string&) {
    if (!signedIn()) return;
    const auto& ids = gameServiceIds;
    incrementEvent(ids.bikePurchaseEvent);
    DataController* store = instance();
    if (store->getPurchasedCarCount() >= 3) prepareAchievement(ids.threeBikesAchievement);
    if (store->getPurchasedCarCount() >= 5) prepareAchievement(ids.fiveBikesAchievement);
    if (store->getPurchasedCarCount() >= 8) prepareAchievement(ids.eightBikesAchievement);
    // Comes last, because it releases what the calls above prepared.
    unlockAchievements();
}

// ---- Device identifier

std::string DataController::deviceUniqueIdentifier() {
    std::string id = read(PlayerKeys::deviceUniqueIdentifier);
    if (!id.empty()) return id;
    // Drawn from 64 cryptographic random bits: numbers from 100 to 999999 gave a few thousand
    // installations the same identifier, and the game server tells players apart by it.
    uint64_t n = 0;
    // RAND_bytes reports success with 1, so any other result takes the fallback.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&n), sizeof n) != 1) {
        engine::Debug::LogError("DataController: no cryptographic random bytes for the device identifier");
        std::random_device device;
        // Joins two 32-bit draws into one 64-bit number.
        n = (uint64_t{device()} << 32) ^ device();
    }
    id = Utilities::md5("DUID" + std::to_string(n));
    // Saved so that later calls return this same identifier.
    write(PlayerKeys::deviceUniqueIdentifier, id);
    return id;
}
