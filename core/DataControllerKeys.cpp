/*
 * Stores and fetches the player's saved values through typed PlayerKeys entries: bike ownership
 * and upgrades, race records, counters, dates, offers and purchases. The plain accessors build a
 * key from their arguments and hand it to read or write, so a getter and its setter agree only
 * while both use the same key builder. The install time, the launch and play counts and the last
 * interstitial time also keep a copy in a field, where a negative value means not loaded yet.
 * Dates are kept as text in the form their key's fallback names, and the lists of offer packages
 * and SKUs as joined text.
 */
#include <algorithm>
#include <string_view>

#include "core/DataController.h"
#include "platform/Clock.h"
#include "platform/Log.h"

using PlayerKeys::read;
using PlayerKeys::write;

// ---- Per bike

bool DataController::isCarPurchased(const std::string& carModel) {
    // A purchased bike answers at once; the rental is looked up only when the flag is false. That
    // lookup can delete an expired rental key, so this query may change the store.
    return read(PlayerKeys::carPurchased(carModel)) || hoursLeftForFreeCar(carModel) > 0;
}

// Clearing the flag raises no event. LoadGame writes the key directly instead of calling this, so
// restored bikes do not count as new purchases.
void DataController::setCarPurchased(const std::string& carModel, bool isPurchased) {
    write(PlayerKeys::carPurchased(carModel), isPurchased);
    // Called after the write, so a handler that reads the store already finds the bike purchased.
    if (isPurchased && onCarPurchased) onCarPurchased(carModel);
}

// The time is in UTC seconds, because hoursLeftForFreeCar compares it with Clock::utcNow. A value
// of 0 reads as no rental.
void DataController::setCarFreeUntil(const std::string& carModel, int32_t untilTimeStamp) {
    write(PlayerKeys::carFree(carModel), untilTimeStamp);
}

namespace {
// Works on any key whose value type supports adding 1. It is a separate read and write, and it
// applies no upper limit, so a caller with a highest level has to check it first.
template <typename Key>
void increase(const Key& key) {
    write(key, read(key) + 1);
}
}  // namespace

int32_t DataController::getMaxSpeedUpgradeLevelForCar(const std::string& carModel) const {
    return read(PlayerKeys::carMaxSpeed(carModel));
}
void DataController::increaseMaxSpeedUpgradeLevel(const std::string& carModel) {
    increase(PlayerKeys::carMaxSpeed(carModel));
}
int32_t DataController::getBrakingUpgradeLevelForCar(const std::string& carModel) const {
    return read(PlayerKeys::carBrakingSpeed(carModel));
}
void DataController::increaseBrakingSpeedUpgradeLevel(const std::string& carModel) {
    increase(PlayerKeys::carBrakingSpeed(carModel));
}
// Handling is kept under the strafe-speed key, so increaseStrafeSpeedUpgradeLevel is the method
// that raises this level.
int32_t DataController::getHandlingUpgradeLevelForCar(const std::string& carModel) const {
    return read(PlayerKeys::carStrafeSpeed(carModel));
}
void DataController::increaseStrafeSpeedUpgradeLevel(const std::string& carModel) {
    increase(PlayerKeys::carStrafeSpeed(carModel));
}
int32_t DataController::getAccelerationUpgradeLevelForCar(const std::string& carModel) const {
    return read(PlayerKeys::carAcceleration(carModel));
}
void DataController::increaseAccelerationUpgradeLevel(const std::string& carModel) {
    increase(PlayerKeys::carAcceleration(carModel));
}
int32_t DataController::getNitroUpgradeLevelForCar(const std::string& carModel) const {
    return read(PlayerKeys::carNitro(carModel));
}
void DataController::increaseNitroUpgradeLevel(const std::string& carModel) {
    increase(PlayerKeys::carNitro(carModel));
}

int32_t DataController::getLastSelectedColorForCar(const std::string& carModel) const {
    return read(PlayerKeys::carLastSelectedColor(carModel));
}
// The index is stored as given, without asking isGarageItemPurchased; the same holds for the decal
// and tire setters below.
void DataController::setLastSelectedColorForCar(const std::string& carModel, int32_t index) {
    write(PlayerKeys::carLastSelectedColor(carModel), index);
}
int32_t DataController::getLastSelectedDecalForCar(const std::string& carModel) const {
    return read(PlayerKeys::carLastSelectedDecal(carModel));
}
void DataController::setLastSelectedDecalForCar(const std::string& carModel, int32_t index) {
    write(PlayerKeys::carLastSelectedDecal(carModel), index);
}
int32_t DataController::getLastSelectedTiresForCar(const std::string& carModel) const {
    return read(PlayerKeys::carLastSelectedTires(carModel));
}
void DataController::setLastSelectedTiresForCar(const std::string& carModel, int32_t index) {
    write(PlayerKeys::carLastSelectedTires(carModel), index);
}

bool DataController::isGarageItemPurchased(const std::string& carModel, const std::string& itemType,
                                           int32_t index) const {
    // Index 0 of each kind comes with the bike; it is never stored.
    if (index == 0) return true;
    // The list belongs to one bike and one item type, so owning index 2 of one type says nothing
    // about index 2 of another.
    std::vector<int32_t> owned = read(PlayerKeys::carItems(carModel, itemType));
    return std::find(owned.begin(), owned.end(), index) != owned.end();
}

// Reads the whole list, appends the index and writes the list back. isGarageItemPurchased only
// tests for membership, so the order of the entries has no meaning.
void DataController::setGarageItemPurchased(const std::string& carModel, const std::string& itemType, int32_t index) {
    auto key = PlayerKeys::carItems(carModel, itemType);
    std::vector<int32_t> owned = read(key);
    owned.push_back(index);
    write(key, owned);
}

// ---- Per map and per race

int32_t DataController::getCurrentRaceIdForLevel(LevelType level) const { return read(PlayerKeys::currentRace(level)); }
// An id of -1 marks a locked map, and an id equal to the map's race count means every race there
// is won. LoadGame stores ids through this setter and relies on both meanings.
void DataController::setCurrentRaceIdForLevel(LevelType level, int32_t id) {
    write(PlayerKeys::currentRace(level), id);
}

bool DataController::getRaceBonusState(LevelType level, int32_t raceId) const {
    return read(PlayerKeys::raceBonus(level, raceId));
}
// The map and race id together form the key, so each race has its own flag. LoadGame splits the
// snapshot's text keys back into these two values before calling this.
void DataController::setRaceBonusState(LevelType level, int32_t raceId, bool state) {
    write(PlayerKeys::raceBonus(level, raceId), state);
}

int32_t DataController::getLoseRaceCountForRace(LevelType levelType, int32_t raceId) const {
    return read(PlayerKeys::loseRaceCount(levelType, raceId));
}
// Adds one loss per call and has no reset of its own; the count is separate for each pair of map
// and race.
void DataController::addLoseRaceForRace(LevelType levelType, int32_t raceId) {
    increase(PlayerKeys::loseRaceCount(levelType, raceId));
}

int32_t DataController::getHighScore(LevelType level, WeatherType weatherName, LaneType laneType) const {
    return read(PlayerKeys::highScore(level, weatherName, laneType));
}
// Overwrites the stored score even when the new one is lower, so the caller compares with
// getHighScore first. Each combination of map, weather and lane type has its own record.
void DataController::setHighScore(LevelType level, WeatherType weatherName, LaneType laneType, int32_t score) {
    write(PlayerKeys::highScore(level, weatherName, laneType), score);
}

bool DataController::isWeatherUnlockedForLevel(LevelType level, WeatherType weather) const {
    return read(PlayerKeys::weatherUnlocked(level, weather));
}
// Only sets the flag to true, so repeating the call changes nothing.
void DataController::unlockWeatherForLevel(LevelType level, WeatherType weather) {
    write(PlayerKeys::weatherUnlocked(level, weather), true);
}

WeatherType DataController::getSelectedWeatherForLevel(LevelType level) const {
    return read(PlayerKeys::lastSelectedWeather(level));
}
void DataController::setSelectedWeatherForLevel(LevelType level, WeatherType weatherName) {
    write(PlayerKeys::lastSelectedWeather(level), weatherName);
}

float DataController::getCustomRaceMaxDistance(LevelType map) const { return read(PlayerKeys::customMaxDist(map)); }
// Stores the distance without comparing it with the old maximum; that check belongs to the caller,
// as it does for the two police records below.
void DataController::setCustomRaceMaxDistance(LevelType map, float distance) {
    write(PlayerKeys::customMaxDist(map), distance);
}
float DataController::getPoliceRaceMaxDistance(LevelType map) const { return read(PlayerKeys::policeMaxDist(map)); }
void DataController::setPoliceRaceMaxDistance(LevelType map, float distance) {
    write(PlayerKeys::policeMaxDist(map), distance);
}
int32_t DataController::getPoliceRaceMaxEliminated(LevelType map) const {
    return read(PlayerKeys::policeMaxEliminated(map));
}
void DataController::setPoliceRaceMaxEliminated(LevelType map, int32_t count) {
    write(PlayerKeys::policeMaxEliminated(map), count);
}

bool DataController::getIsMissionRewardCollected(int32_t missionId) const {
    return read(PlayerKeys::missionRewardCollected(missionId));
}
void DataController::setIsMissionRewardCollected(int32_t missionId, bool collected) {
    write(PlayerKeys::missionRewardCollected(missionId), collected);
}

// ---- Dates, counters and timers

int32_t DataController::installTimeStamp() {
    // Negative means the field is not filled yet. Later calls return the field without touching
    // the store.
    if (_installTimeStamp < 0) {
        const std::string key(PlayerKeys::installTimeStamp.key);
        // The presence of the key, not its value, tells whether an install time was ever saved.
        // Without this test the fallback would be taken for a real time.
        if (PlayerKeys::prefs().hasKey(key)) {
            _installTimeStamp = read(PlayerKeys::installTimeStamp);
        } else {
            // The first call without a saved time fixes it at the current UTC second and saves it,
            // so later sessions read the same value.
            _installTimeStamp = static_cast<int32_t>(engine::Clock::utcNow());
            write(PlayerKeys::installTimeStamp, _installTimeStamp);
        }
    }
    return _installTimeStamp;
}

// Sets the field and the store together; with only the store written, installTimeStamp would go on
// returning the old copy. The setters for the counts and the interstitial time follow the same
// rule.
void DataController::setInstallTimeStamp(int32_t value) {
    _installTimeStamp = value;
    write(PlayerKeys::installTimeStamp, value);
}

int32_t DataController::launchCount() {
    // Loaded on first use. Code that wipes the store has to drop this copy as well, which is why
    // LoadGame and clearAll end with dropKeptValues.
    if (_launchCount < 0) _launchCount = read(PlayerKeys::launchCount);
    return _launchCount;
}

void DataController::setLaunchCount(int32_t value) {
    _launchCount = value;
    write(PlayerKeys::launchCount, value);
}

int32_t DataController::playCount() {
    if (_playCount < 0) _playCount = read(PlayerKeys::playCount);
    return _playCount;
}

void DataController::setPlayCount(int32_t value) {
    _playCount = value;
    write(PlayerKeys::playCount, value);
}

// shouldDisplayInterstitials measures its pause from this time, and recordInterstitialDisplay
// moves it forward.
int32_t DataController::lastInterstitialDisplayTime() {
    if (_lastInterstitialDisplayTime < 0) _lastInterstitialDisplayTime = read(PlayerKeys::lastInterstitialDisplayTime);
    return _lastInterstitialDisplayTime;
}

void DataController::setLastInterstitialDisplayTime(int32_t value) {
    _lastInterstitialDisplayTime = value;
    write(PlayerKeys::lastInterstitialDisplayTime, value);
}

namespace {
// Has to stay the mirror of parseDate: a form written by one culture function must be read by its
// counterpart, or readDate would reset the date to its default.
std::string formatDate(PlayerKeys::DateForm form, const engine::DateTime& d) {
    return form == PlayerKeys::DateForm::Short ? engine::Culture::shortDate(d) : engine::Culture::dateTime(d);
}
std::optional<engine::DateTime> parseDate(PlayerKeys::DateForm form, std::string_view text) {
    return form == PlayerKeys::DateForm::Short ? engine::Culture::parseShortDate(text)
                                               : engine::Culture::parseDateTime(text);
}
// Local time, unlike the UTC seconds used for the install time and rentals, because seasons and
// days turn over by the player's own calendar.
engine::DateTime localNow() { return engine::DateTime::fromSeconds(engine::Clock::localNow()); }
// Stands for a date not set yet. readDate also uses it as the default for a missing key, so both
// cases take the same path.
constexpr const char* kDash = "-";
}  // namespace

// Turns the dash into a real date according to the key. SeasonReset is computed from today's date,
// so the result depends on the day of the call.
engine::DateTime DataController::dateForDash(PlayerKeys::DashMeans dash) const {
    switch (dash) {
        case PlayerKeys::DashMeans::Today: return localNow().date();
        case PlayerKeys::DashMeans::Now: return localNow();
        case PlayerKeys::DashMeans::SeasonReset: return multiplayerResetDate();
    }
    // Reached only by a value outside the enumerators, which then counts as Now.
    return localNow();
}

// Returns the stored date if its text parses. Otherwise it works out the key's default and saves
// it, so a first read also writes and later reads no longer move with the clock.
engine::DateTime DataController::readDate(const PlayerKeys::PrefKey<PlayerKeys::Date>& key) {
    const std::string name(key.key);
    const PlayerKeys::DateForm form = key.fallback.form;
    std::string text = PlayerKeys::prefs().getString(name, kDash);
    if (text != kDash) {
        if (auto d = parseDate(form, text)) return *d;
        // A damaged store, or a text written under another culture: read as "-", so the key
        // holds a date of its own form again and callers never see a failure.
        engine::Debug::LogWarning("DataController: unreadable date under \"" + name + "\", reset to its default");
    }
    std::string stored = formatDate(form, dateForDash(key.fallback.dash));
    PlayerKeys::prefs().setString(name, stored);
    // Parses the text just saved instead of returning the computed date, so this call gives the
    // same result as the next one, without any detail the text form does not carry.
    return parseDate(form, stored).value_or(engine::DateTime{});
}

void DataController::writeDate(const PlayerKeys::PrefKey<PlayerKeys::Date>& key, const engine::DateTime& value) {
    PlayerKeys::prefs().setString(std::string(key.key), formatDate(key.fallback.form, value));
}

// ---- Offers, purchases and feature counters

bool DataController::isOfferAppCompleted(const std::string& package) const {
    // Whole entries only: a substring search made "com.a" count once "com.ab" was done.
    if (package.empty()) return false;
    const std::string text = read(PlayerKeys::offerAppCompleted);
    // A view into text, so the search moves along without copying; text has to outlive it.
    std::string_view rest(text);
    while (true) {
        size_t sep = rest.find(':');
        // Without a further colon sep is npos, and substr then yields the whole remainder, so the
        // last entry is compared too. For ":com.ab:com.a" the entries tested are "", "com.ab" and
        // "com.a".
        if (rest.substr(0, sep) == package) return true;
        if (sep == std::string_view::npos) return false;
        rest.remove_prefix(sep + 1);
    }
}

// Puts the colon before the package even when the list is empty, so "com.a" is stored as ":com.a".
// The empty first entry this leaves cannot match, since isOfferAppCompleted turns an empty package
// away.
void DataController::setOfferAppCompleted(const std::string& package) {
    write(PlayerKeys::offerAppCompleted, read(PlayerKeys::offerAppCompleted) + ":" + package);
}

bool DataController::isOfferAppStarted(const std::string& package) const {
    return read(PlayerKeys::offerAppStarted(package));
}
void DataController::setOfferAppStarted(const std::string& package, bool started) {
    write(PlayerKeys::offerAppStarted(package), started);
}

bool DataController::isPromotionPromoted(const std::string& id) const {
    return read(PlayerKeys::promotionPromoted(id));
}
void DataController::setPromotionPromoted(const std::string& id, bool isPromoted) {
    write(PlayerKeys::promotionPromoted(id), isPromoted);
}

std::optional<std::string> DataController::getPriceOf(const std::string& sku) const {
    auto key = PlayerKeys::skuPrice(sku);
    // Separates a price that was never stored, which gives nullopt, from one stored as empty text.
    if (!PlayerKeys::prefs().hasKey(key.key)) return std::nullopt;
    return read(key);
}

void DataController::setPriceOf(const std::string& sku, const std::string& price) {
    write(PlayerKeys::skuPrice(sku), price);
}

void DataController::addPurchasedSKU(const std::string& sku) {
    std::string text = read(PlayerKeys::purchasedSKUS);
    // The separator goes only between entries: "a" followed by "b" gives "a|b". A SKU added twice
    // appears twice.
    write(PlayerKeys::purchasedSKUS, text.empty() ? sku : text + "|" + sku);
}

// ---- Online season

bool DataController::isMultiPlayerRewardCollected(const std::string& reward) const {
    return read(PlayerKeys::multiPlayerReward(reward));
}
// Each reward name has its own flag, and passing false makes the reward count as uncollected
// again.
void DataController::SetMultiPlayerRewardCollected(const std::string& reward, bool isCollected) {
    write(PlayerKeys::multiPlayerReward(reward), isCollected);
}
