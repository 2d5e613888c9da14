/*
 * Describes each stored value as a typed entry and lets that type choose, at compile time, how the
 * value is read and written. Fixed keys are constants over string literals, while keys that depend
 * on a bike, map, race or product are built by small functions that return an owning string. Both
 * forms pass through the same read and write templates, which go straight to the preference store.
 * The cache field is only a label here: read and write ignore it, so whoever keeps a copy in
 * memory must keep it current. Changing a key's text or kind cuts players off from what they have
 * already saved.
 */
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Enums.h"
#include "core/Utilities.h"
#include "platform/Preferences.h"

// Every key of the player data store, once: its text, kind, default and whether the store
// object keeps it in memory. The store's getters and setters only name an entry of this file.

namespace PlayerKeys {

// Kept in memory after the first read: by the store object, or class-wide.
enum class PrefCache { None, Object, ClassWide };

// Kinds beyond the plain int, float and bool of the preference store.
struct Text {
    // A view, not a copy: the default must outlive the entry, which the string literals used below
    // do.
    std::string_view value;
};
// Same shape as Text but a separate type, so that overload resolution sends it to the protected
// getter and setter.
struct ProtectedText {
    std::string_view value;
};
// Carries no default, so read has none to pass on to the store.
struct IntList {};
// A selection, stored as the member's name and read back with case ignored.
template <typename E>
struct ByName {
    // Because the name is what is saved, members may be reordered or renumbered freely, but
    // renaming one makes older saves fall back to the default.
    E value;
};
// A setting, stored as the member's int value.
template <typename E>
struct ByNumber {
    // The opposite trade to ByName: members may be renamed, but giving one a new number changes
    // what existing saves mean.
    E value;
};
enum class DateForm { Short, Full };               // "MM/dd/yyyy" or "MM/dd/yyyy HH:mm:ss"
enum class DashMeans { Today, Now, SeasonReset };  // what a stored "-" stands for
// read and write have no overload for this kind, so code that uses such an entry handles the text
// itself, guided by these two fields.
struct Date {
    DateForm form;
    DashMeans dash;
};

// Name is a string_view for fixed keys, which lets them be compile-time constants, and a
// std::string for built keys, which must own their text after the building function returns.
template <typename Kind, typename Name = std::string_view>
struct PrefKey {
    Name key;
    Kind fallback;
    PrefCache cache = PrefCache::None;
};

// Shorthand for the third field of the entries below; an entry that leaves it out gets
// PrefCache::None.
constexpr auto kept = PrefCache::Object;
constexpr auto classWide = PrefCache::ClassWide;

// Currency, level, VIP and records.
inline constexpr PrefKey<int32_t> coins{"coins", 28000, kept};
// A fresh store reads as one ticket, though nothing is saved until something writes the key.
inline constexpr PrefKey<int32_t> tickets{"ticketCount", 1, kept};
inline constexpr PrefKey<float> level{"playerLevel", 1.0f, kept};
inline constexpr PrefKey<int32_t> vipPoint{"playerVipPoint", 0, kept};
inline constexpr PrefKey<int32_t> wins{"wins", 0};
inline constexpr PrefKey<int32_t> highscore{"highscore", 0};
inline constexpr PrefKey<int32_t> highscoreForSpeed{"highscoreForSpeed", 0};
inline constexpr PrefKey<float> highscoreForMaxDistance{"highscoreForMaxDistance", 0.0f};
inline constexpr PrefKey<int32_t> currentMissionId{"currentMissionId", 1};
inline constexpr PrefKey<Text> coinTransactions{"cointransactions", {""}};
inline constexpr PrefKey<int32_t> miniGameSpinCount{"miniGameSpinCount", 0};

// Selections.
inline constexpr PrefKey<ByName<LevelType>> selectedLevel{"lastSelectedLevel", {LevelType::Village}};
// The saved key differs from the constant's name, here and in several entries below. The quoted
// text is what existing saves use, so renaming the constant is harmless and "correcting" the text
// is not.
inline constexpr PrefKey<ByName<GameType>> selectedGameType{"lastSelectedGameMode", {GameType::Racing}};
inline constexpr PrefKey<ByName<LaneType>> selectedLaneType{"lastSelectedLaneType", {LaneType::Oneway}};
inline constexpr PrefKey<Text> lastSelectedCarModel{"lastSelectedCarModel", {""}};

// Custom race set-up.
inline constexpr PrefKey<bool> customizableModeIsRacing{"customizableModeIsRacing", false};
// Plain text, not an enum entry, so read returns whatever is stored without checking it.
inline constexpr PrefKey<Text> customizableModeWeatherMode{"customizableModeWeatherMode", {"open"}};
inline constexpr PrefKey<float> customizableModeTrafficRate{"customizableModeTrafficRate", 0.5f};
inline constexpr PrefKey<float> customizableModeTrafficSpeed{"customizableModeTrafficSpeed", 0.5f};
inline constexpr PrefKey<float> customizableModeTrafficMobility{"customizableModeTrafficMobility", 0.5f};
inline constexpr PrefKey<float> customizableModePoliceRate{"customizableModePoliceRate", 0.0f};
// Saved under "RaceType" although the constant says RaceMode; the two must not be brought into
// line.
inline constexpr PrefKey<ByName<RaceMode>> customizableModeRaceMode{"customizableModeRaceType", {RaceMode::Normal}};
inline constexpr PrefKey<float> customizableModeRaceDifficulty{"customizableModeRaceDifficulty", 0.5f};
inline constexpr PrefKey<float> customizableModeRaceDistance{"customizableModeRaceDistance", 5.0f};
// A count held as a float, so it has to be read and written as one; code that needs a whole number
// converts it.
inline constexpr PrefKey<float> customizableModeRacerCount{"customizableModeRacerCount", 1.0f};
inline constexpr PrefKey<float> customizableModeRaceTime{"customizableModeRaceTime", 30.0f};
// True by default, so a player with nothing stored starts with the mode locked.
inline constexpr PrefKey<bool> customizableModeLocked{"customizableModeIsLocked", true};
inline constexpr PrefKey<bool> customizableModeTried{"customizableModeIsTried", false};

// Settings. The quality level's default comes from the device check at the first read.
inline const PrefKey<ByNumber<ControlMode>> controlMode{"controlMode", {Utilities::defaultControlMode()}};
inline constexpr PrefKey<ByNumber<AccelerationMode>> accelerationMode{"accelerationMode", {AccelerationMode::MANUEL}};
inline constexpr PrefKey<ByNumber<CameraMode>> cameraMode{"cameraMode", {CameraMode::HOOD}, kept};
// read returns the -1 as it stands when nothing is stored; the device check is not made here, so
// the caller has to deal with that value.
inline constexpr PrefKey<int32_t> qualityLevel{"qualityLevel", -1, kept};
inline constexpr PrefKey<bool> trafficDirRight{"trafficDirRight", true, kept};
inline constexpr PrefKey<bool> speedUnitKMH{"speedUnitKMH", true, kept};
inline constexpr PrefKey<float> sfxVolume{"sfx", 1.0f, kept};
inline constexpr PrefKey<float> musicVolume{"music", 1.0f, kept};
inline constexpr PrefKey<float> sensitivity{"sensitivity", 6.0f, kept};

// Identity, account and device.
inline constexpr PrefKey<Text> playerName{"name", {""}};
inline constexpr PrefKey<Text> playerCountry{"playerCountry", {""}};
inline constexpr PrefKey<int32_t> userId{"user_id", 0};
// The kind matters more than the default here: declared as Text, the key would be read through the
// plain getter and would no longer match what write stored.
inline constexpr PrefKey<ProtectedText> pass{"pass", {""}};
inline constexpr PrefKey<bool> contactsSynced{"contactsSynced", false};
inline constexpr PrefKey<Text> deviceUniqueIdentifier{"deviceUniqueIdentifier", {""}};
inline constexpr PrefKey<Text> referrer{"referrer", {""}};
inline constexpr PrefKey<Text> pushToken{"pushToken", {""}, kept};
// The index starts at 0 but the key numbers at 1, so pushIDs[0] is "pushID1" and pushIDs[4] is
// "pushID5".
inline constexpr std::array<PrefKey<int32_t>, 5> pushIDs{
    {{"pushID1", 0, kept}, {"pushID2", 0, kept}, {"pushID3", 0, kept}, {"pushID4", 0, kept}, {"pushID5", 0, kept}}};
inline constexpr PrefKey<bool> rejectedSignIn{"rejectedSignIn", false};
inline constexpr PrefKey<bool> adFree{"adFree", false};

// Dates, counters and timers. The install time's default is the current UTC stamp.
inline constexpr PrefKey<int32_t> installTimeStamp{"installTimeStamp", 0, kept};
// Marked class-wide, so its copy in memory is meant to be shared by all store objects, not held by
// each one.
inline constexpr PrefKey<int32_t> launchCount{"launchCount", 0, classWide};
inline constexpr PrefKey<int32_t> playCount{"playCount", 0, classWide};
inline constexpr PrefKey<int32_t> lastInterstitialDisplayTime{"lastInterstitialDisplayTime", 0, kept};
inline constexpr PrefKey<int32_t> adImpressions{"interstitialImpressions", 0};
inline constexpr PrefKey<int32_t> adClicks{"interstitialClicks", 0};
inline constexpr PrefKey<int32_t> lastVersionRemindTime{"lastVersionRemindTime", 0};
// The short form has no time of day, so this date can only tell whole days apart.
inline constexpr PrefKey<Date> nextBonusDate{"nextBonusDate", {DateForm::Short, DashMeans::Today}};
inline constexpr PrefKey<int32_t> lastClaimedDailyBonusDayNumber{"lastClaimedDailyBonusDayNumber", 0};
inline constexpr PrefKey<Date> nextLoginBonusDate{"nextLoginBonusDate", {DateForm::Short, DashMeans::Today}};
inline constexpr PrefKey<int32_t> lastClaimedDailyLoginBonusDayNumber{"lastClaimedDailyLoginBonusDayNumber", 0};
// Keeps the time as well, so a wait can end in the middle of a day; a stored "-" then means this
// very moment.
inline constexpr PrefKey<Date> nextFreePremiumCaseDate{"nextFreePremiumCaseDate", {DateForm::Full, DashMeans::Now}};
inline constexpr PrefKey<Date> nextFremiumCaseWithAdDate{"nextFremiumCaseWithAdDate", {DateForm::Full, DashMeans::Now}};
inline constexpr PrefKey<Date> multiplayerLastParticipateDate{"multiplayerLastParticipateDate",
                                                              {DateForm::Short, DashMeans::SeasonReset}};

// Tutorial and coach flags: true means still to show.
inline constexpr PrefKey<bool> tutorialGangSelect{"tutorialGangSelect", true};
inline constexpr PrefKey<bool> tutorialControls{"tutorialControls", true};
inline constexpr PrefKey<bool> tutorialHighSpeed{"tutorialHighSpeed", true};
inline constexpr PrefKey<bool> tutorialFrontLift{"tutorialFrontLift", true};
inline constexpr PrefKey<bool> tutorialNitro{"tutorialNitro", true};
// The controls tutorial's step, 1 to 5; only its end (5) is ever stored; the cloud save carries it.
inline constexpr PrefKey<int32_t> tutorialStep{"tutorialStep", 1};
inline constexpr PrefKey<bool> scenarioVideo{"scenarioVideo", true};
inline constexpr PrefKey<bool> trainingScenario{"trainingScenario", true};
inline constexpr PrefKey<bool> firstMotoBuy{"firstMotoBuy", true};
inline constexpr PrefKey<bool> firstRaceFromGarage{"firstRaceFromGarage", true};
inline constexpr PrefKey<bool> trainingMap{"trainingMap", true};
// Starts false, unlike the entries around it: with nothing stored it reads as not to be shown
// until something writes true. racePoliceMode and trainingOnlineModeMap start the same way.
inline constexpr PrefKey<bool> firstRaceFromMap{"firstRaceFromMap", false};
inline constexpr PrefKey<bool> trainingFreeMode{"trainingFreeMode", true};
inline constexpr PrefKey<bool> trainingPoliceMode{"trainingPoliceMode", true};
inline constexpr PrefKey<bool> racePoliceMode{"racePoliceMode", false};
inline constexpr PrefKey<bool> trainingCustomizableMode{"trainingCustomizableMode", true};
inline constexpr PrefKey<bool> trainingOnlineMode{"trainingOnlineMode", true};
inline constexpr PrefKey<bool> trainingOnlineModeMap{"trainingOnlineModeMap", false};
inline constexpr PrefKey<bool> trainingCaseOpen{"trainingCaseOpen", true};
inline constexpr PrefKey<bool> trainingPolice{"trainingPolice", true};
inline constexpr PrefKey<bool> trainingUpgrade{"trainingUpgrade", true};
inline constexpr PrefKey<bool> trainingFinalRace{"trainingFinalRace", true};
inline constexpr PrefKey<bool> trainingTheEnd{"trainingTheEnd", true};

// Offers, purchases and feature counters.
inline constexpr PrefKey<bool> offerFacebookCompleted{"offerFBComplete", false};
inline constexpr PrefKey<bool> offerTwitterCompleted{"offerTwitterComplete", false};
inline constexpr PrefKey<bool> offerSigninCompleted{"offerGoogleComplete", false};
inline constexpr PrefKey<bool> offerRateCompleted{"offerRateComplete", false};
// Text where the neighbouring offers are flags, so testing for completion means looking at the
// string; with nothing stored it is empty.
inline constexpr PrefKey<Text> offerAppCompleted{"offerApp", {""}};
inline constexpr PrefKey<Text> purchasedSKUS{"purchasedSKUS", {""}};
inline constexpr PrefKey<int32_t> featureUsageQuests{"featureUsageQuests", 0};

// Online season.
inline constexpr std::array<PrefKey<int32_t>, 4> multiplayerMapWonCounts{{{"multiplayerMap1WonCount", 0},
                                                                          {"multiplayerMap2WonCount", 0},
                                                                          {"multiplayerMap3WonCount", 0},
                                                                          {"multiplayerMap4WonCount", 0}}};

// Keys with a variable part: plain concatenations of the parts, nothing between them but what
// is written here.
template <typename Kind>
using Built = PrefKey<Kind, std::string>;

// The parts are views, so the strings behind them must live until the call ends. Temporaries such
// as mapName(map) written inside the argument list do, since they last to the end of the full
// expression.
inline std::string cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto p : parts) out += p;
    return out;
}
// The member name becomes part of saved keys, so renaming a LevelType member would detach each
// per-map record stored under the old name.
inline std::string mapName(LevelType map) { return enumName(map); }

// The model text is used as given, so the same bike must be named identically everywhere,
// including letter case, or its purchase will not be found.
inline Built<bool> carPurchased(std::string_view model) { return {cat({"carPurchased_", model}), false}; }
// An int, not a flag like carPurchased, so it must not be read with the bool getter.
inline Built<int32_t> carFree(std::string_view model) { return {cat({"carFree_", model}), 0}; }
// Kept by the missions; the cloud restore writes it too.
inline Built<bool> missCollect(int32_t missionId) { return {"missCollect" + std::to_string(missionId), false}; }
// The five upgrade keys share one pattern and default to 0. PaidForValues builds its keys through
// these same functions, so a changed prefix carries over there, but not to values already saved.
inline Built<int32_t> carMaxSpeed(std::string_view model) { return {cat({"carMaxSpeed_", model}), 0}; }
inline Built<int32_t> carBrakingSpeed(std::string_view model) { return {cat({"carBrakingSpeed_", model}), 0}; }
inline Built<int32_t> carStrafeSpeed(std::string_view model) { return {cat({"carStrafeSpeed_", model}), 0}; }
inline Built<int32_t> carAcceleration(std::string_view model) { return {cat({"carAcceleration_", model}), 0}; }
inline Built<int32_t> carNitro(std::string_view model) { return {cat({"carNitro_", model}), 0}; }
inline Built<int32_t> carLastSelectedColor(std::string_view model) {
    return {cat({"carLastSelectedColor_", model}), 0};
}
inline Built<int32_t> carLastSelectedDecal(std::string_view model) {
    return {cat({"carLastSelectedDecal_", model}), 0};
}
inline Built<int32_t> carLastSelectedTires(std::string_view model) {
    return {cat({"carLastSelectedTires_", model}), 0};
}
// itemType is the garage item's kind text: "color", "decal" or "tire".
inline Built<IntList> carItems(std::string_view model, std::string_view itemType) {
    // The underscore separates the two variable parts: model "X" with "color" gives
    // "carItems_X_color". The empty braces are the IntList, which has nothing to fill in.
    return {cat({"carItems_", model, "_", itemType}), {}};
}

inline Built<int32_t> currentRace(LevelType map) {
    // Village starts at race 0 and each other map at -1, so a new player has a race index on
    // Village alone. The key for it is "Village_currentRace".
    return {mapName(map) + "_currentRace", map == LevelType::Village ? 0 : -1};
}
inline Built<bool> raceBonus(LevelType map, int32_t raceId) {
    // Race 3 on Village gives "Village_race3_bonus".
    return {cat({mapName(map), "_race", std::to_string(raceId), "_bonus"}), false};
}
inline Built<int32_t> loseRaceCount(LevelType map, int32_t raceId) {
    // The number stands alone here, as in "Village_3_loseRaceCount", without the "race" prefix
    // that raceBonus puts before it.
    return {cat({mapName(map), "_", std::to_string(raceId), "_loseRaceCount"}), 0};
}
inline Built<int32_t> highScore(LevelType map, WeatherType weather, LaneType lane) {
    // One record for each combination of map, weather and lane, so a best score by day on one lane
    // type leaves the others untouched, as in "Village_Day_Oneway_highScore".
    return {cat({mapName(map), "_", enumName(weather), "_", enumName(lane), "_highScore"}), 0};
}
inline Built<bool> weatherUnlocked(LevelType map, WeatherType weather) {
    // The default is computed: true for Village by day and false for each other pair. One
    // combination is therefore open without anything being stored, and a key that exists means a
    // value was written.
    return {cat({mapName(map), "_", enumName(weather), "_Unlocked"}),
            map == LevelType::Village && weather == WeatherType::Day};
}
inline Built<ByName<WeatherType>> lastSelectedWeather(LevelType map) {
    return {mapName(map) + "_lastSelectedWeather", {WeatherType::Day}};
}
// The map name comes last in this key and the two below, as in "customMaxDist_Village", whereas
// the keys above begin with it.
inline Built<float> customMaxDist(LevelType map) { return {"customMaxDist_" + mapName(map), 0.0f}; }
inline Built<float> policeMaxDist(LevelType map) { return {"policeMaxDist_" + mapName(map), 0.0f}; }
inline Built<int32_t> policeMaxEliminated(LevelType map) { return {"policeMaxEliminated_" + mapName(map), 0}; }
// Not the same record as missCollect: mission 7 gives "miss_7" here and "missCollect7" there, so
// writing one does not affect the other.
inline Built<bool> missionRewardCollected(int32_t missionId) { return {"miss_" + std::to_string(missionId), false}; }

// No separator before the package, and none in promotionPromoted below; adding one would make the
// saved flags unreachable.
inline Built<bool> offerAppStarted(std::string_view package) { return {cat({"offerAppStarted", package}), false}; }
inline Built<bool> promotionPromoted(std::string_view id) { return {cat({"isPromotionPromoted", id}), false}; }
// Absent means no price is known.
inline Built<Text> skuPrice(std::string_view sku) { return {cat({"skuPrice", sku}), {""}}; }
inline Built<bool> multiPlayerReward(std::string_view reward) { return {cat({"reward_", reward}), false}; }

// Reading and writing an entry; an absent key reads as the entry's default and nothing is stored.
inline engine::PreferenceStore& prefs() { return engine::PlayerPrefs::store(); }
// Makes the std::string that the store calls take from a fixed key's view.
inline std::string keyText(std::string_view k) { return std::string(k); }
// Returns the argument itself without copying, so the result must not be kept longer than the
// entry it came from.
inline const std::string& keyText(const std::string& k) { return k; }

// N is deduced, so one overload serves both fixed and built keys. A kind without an overload fails
// to compile instead of being read as the wrong type.
template <typename N>
int32_t read(const PrefKey<int32_t, N>& k) {
    return prefs().getInt(keyText(k.key), k.fallback);
}
template <typename N>
float read(const PrefKey<float, N>& k) {
    return prefs().getFloat(keyText(k.key), k.fallback);
}
template <typename N>
bool read(const PrefKey<bool, N>& k) {
    return prefs().getBool(keyText(k.key), k.fallback);
}
template <typename N>
std::string read(const PrefKey<Text, N>& k) {
    return prefs().getString(keyText(k.key), std::string(k.fallback.value));
}
// Has to stay paired with the write overload for ProtectedText, since both sides must use the
// protected calls.
template <typename N>
std::string read(const PrefKey<ProtectedText, N>& k) {
    return prefs().getProtectedString(keyText(k.key), std::string(k.fallback.value));
}
template <typename N>
std::vector<int32_t> read(const PrefKey<IntList, N>& k) {
    return prefs().getIntList(keyText(k.key));
}
// A name or number that is no member (a damaged store) reads as the default.
template <typename E, typename N>
E read(const PrefKey<ByName<E>, N>& k) {
    // The default appears twice for two cases. With no key, the store returns the default's own
    // name, which parses back to it; with text that matches no member, parsing yields nothing and
    // value_or steps in. The bad text stays in the store until the next write.
    return parseEnum<E>(prefs().getString(keyText(k.key), enumName(k.fallback.value))).value_or(k.fallback.value);
}
template <typename E, typename N>
E read(const PrefKey<ByNumber<E>, N>& k) {
    // Works like the overload above but through numbers: an absent key gives the default's int,
    // and an int that belongs to no member ends in value_or.
    return enumFromInt<E>(prefs().getInt(keyText(k.key), toInt(k.fallback.value))).value_or(k.fallback.value);
}

// Stores the value even when it equals the default. From then on the key exists, so a later change
// of the default no longer reaches that player. The parameter is a plain int32_t, so a float
// argument converts silently and 1.9f is stored as 1.
template <typename N>
void write(const PrefKey<int32_t, N>& k, int32_t v) {
    prefs().setInt(keyText(k.key), v);
}
template <typename N>
void write(const PrefKey<float, N>& k, float v) {
    prefs().setFloat(keyText(k.key), v);
}
template <typename N>
void write(const PrefKey<bool, N>& k, bool v) {
    prefs().setBool(keyText(k.key), v);
}
template <typename N>
void write(const PrefKey<Text, N>& k, const std::string& v) {
    prefs().setString(keyText(k.key), v);
}
template <typename N>
void write(const PrefKey<ProtectedText, N>& k, const std::string& v) {
    prefs().setProtectedString(keyText(k.key), v);
}
// Takes the complete list, so adding one item means reading the list, appending to it and writing
// it all back.
template <typename N>
void write(const PrefKey<IntList, N>& k, const std::vector<int32_t>& v) {
    prefs().setIntList(keyText(k.key), v);
}
// E is deduced from both the key and the value, so passing a member of another enum fails to
// compile.
template <typename E, typename N>
void write(const PrefKey<ByName<E>, N>& k, E v) {
    prefs().setString(keyText(k.key), enumName(v));
}
// Writes the bare int, which is why PaidForValues can carry these settings with its int calls and
// needs no knowledge of the enum.
template <typename E, typename N>
void write(const PrefKey<ByNumber<E>, N>& k, E v) {
    prefs().setInt(keyText(k.key), toInt(v));
}

}  // namespace PlayerKeys
