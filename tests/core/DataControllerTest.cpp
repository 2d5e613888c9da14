/*
 * Tests how DataController reads, keeps, stores and announces the player's settings and progress.
 * Most tests put a value straight into prefs() or call a setter, then compare what dc() returns
 * with what the store holds, so the kept copy and the stored one are checked apart.
 * DataController::resetInstance() drops the store object between steps, which makes the next read
 * go back to the store, while engine::Engine::reset() also clears the class-wide counts. Events
 * and hooks are static members, so handlers are attached before the write they are meant to
 * observe. The last group creates the object from scene files and checks which one instance()
 * returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/DataController.h"
#include "core/Utilities.h"
#include "core/DataControllerFixture.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/Scene.h"

using engine::PlayerPrefs;

namespace {

// These overloads turn each read into a string, so one table can hold ints, floats, flags, strings
// and enums side by side. A whole float is expected without decimals: a volume of 1.0f must come
// out as "1" to match its row.
std::string text(int32_t v) { return std::to_string(v); }
std::string text(float v) { return engine::Culture::number(v); }
std::string text(bool v) { return v ? "true" : "false"; }
std::string text(const std::string& v) { return v; }
// The enable_if keeps this template out of overload resolution for anything that is not an enum,
// so numbers and strings still reach the plain overloads above.
template <typename E, typename = std::enable_if_t<std::is_enum_v<E>>>
std::string text(E v) {
    return enumName(v);
}

// One row of the defaults table. The expected value is compared as text, after the read has passed
// through one of the text overloads.
struct DefaultCase {
    const char* key;  // the key the value lives under; a read must not store it
    std::function<std::string(DataController&)> read;
    const char* expected;
};

// Pastes the expression after "d.", so it has to be a member call on DataController. The lambda
// captures nothing, and the type of the result picks the text overload at compile time.
#define READ(expr) [](DataController& d) { return text(d.expr); }

class DataControllerTest : public DataControllerFixture {};

// Nothing is written before the reads, so each value has to come from a default inside
// DataController. The key is checked right after its own read, which ties a default that was
// wrongly stored to the row that caused it.
TEST_F(DataControllerTest, FreshInstallationReadsTheDefaultsAndStoresNone) {
    // Several reads can share a key. The default level 1 gives level 1, player level 1 and
    // progress 0, all from "playerLevel", and zero VIP points give VIP level 0 from
    // "playerVipPoint".
    const DefaultCase cases[] = {
        {"coins", READ(coins()), "28000"},
        {"ticketCount", READ(tickets()), "1"},
        {"playerLevel", READ(level()), "1"},
        {"playerLevel", READ(playerLevel()), "1"},
        {"playerLevel", READ(xpPercent()), "0"},
        {"playerVipPoint", READ(vipPoint()), "0"},
        {"playerVipPoint", READ(playerVipLevel()), "0"},
        {"wins", READ(wins()), "0"},
        {"highscore", READ(highscore()), "0"},
        {"highscoreForMaxDistance", READ(highscoreForMaxDistance()), "0"},
        {"currentMissionId", READ(currentMissionId()), "1"},
        {"cointransactions", READ(latestCointransactions()), ""},
        {"lastSelectedLevel", READ(selectedLevel()), "Village"},
        {"lastSelectedGameMode", READ(selectedGameType()), "Racing"},
        {"lastSelectedLaneType", READ(selectedLaneType()), "Oneway"},
        {"lastSelectedCarModel", READ(lastSelectedCarModel()), ""},
        {"customizableModeIsRacing", READ(customizableModeIsRacing()), "false"},
        {"customizableModeWeatherMode", READ(customizableModeWeatherMode()), "open"},
        {"customizableModeTrafficRate", READ(customizableModeTrafficRate()), "0.5"},
        {"customizableModeTrafficSpeed", READ(customizableModeTrafficSpeed()), "0.5"},
        {"customizableModeTrafficMobility", READ(customizableModeTrafficMobility()), "0.5"},
        {"customizableModePoliceRate", READ(customizableModePoliceRate()), "0"},
        {"customizableModeRaceType", READ(customizableModeRaceMode()), "Normal"},
        {"customizableModeRaceDifficulty", READ(customizableModeRaceDifficulty()), "0.5"},
        {"customizableModeRaceDistance", READ(customizableModeRaceDistance()), "5"},
        {"customizableModeRacerCount", READ(customizableModeRacerCount()), "1"},
        {"customizableModeRaceTime", READ(customizableModeRaceTime()), "30"},
        {"customizableModeIsLocked", READ(customizableModeLocked()), "true"},
        {"customizableModeIsTried", READ(customizableModeTried()), "false"},
        {"controlMode", READ(controlMode()), "GYRO"},
        {"accelerationMode", READ(accelerationMode()), "MANUEL"},
        {"cameraMode", READ(cameraMode()), "HOOD"},
        {"trafficDirRight", READ(trafficDirRight()), "true"},
        {"speedUnitKMH", READ(speedUnitKMH()), "true"},
        {"sfx", READ(sfxVolume()), "1"},
        {"music", READ(musicVolume()), "1"},
        {"sensitivity", READ(sensitivity()), "6"},
        {"name", READ(playerName()), ""},
        {"playerCountry", READ(playerCountry()), ""},
        {"user_id", READ(user_id()), "0"},
        {"pass", READ(pass()), ""},
        {"contactsSynced", READ(contactsSynced()), "false"},
        {"referrer", READ(referrer()), ""},
        {"pushToken", READ(pushToken()), ""},
        {"pushID1", READ(pushID1()), "0"},
        {"pushID5", READ(pushID5()), "0"},
        {"rejectedSignIn", READ(rejectedSignIn()), "false"},
        {"adFree", READ(adFree()), "false"},
        {"launchCount", READ(launchCount()), "0"},
        {"playCount", READ(playCount()), "0"},
        {"lastInterstitialDisplayTime", READ(lastInterstitialDisplayTime()), "0"},
        {"interstitialImpressions", READ(adImpressions()), "0"},
        {"interstitialClicks", READ(adClicks()), "0"},
        {"lastClaimedDailyBonusDayNumber", READ(lastClaimedDailyBonusDayNumber()), "0"},
        {"offerApp", READ(offerAppCompleted()), ""},
        {"purchasedSKUS", READ(purchasedSKUS()), ""},
        {"featureUsageQuests", READ(featureUsageQuests()), "0"},
        {"multiplayerMap4WonCount", READ(multiplayerMap4WonCount()), "0"},
    };
    for (const auto& c : cases) {
        // Adds the key to any failure message in this pass; without it a mismatch in the loop
        // would not say which row failed.
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.read(dc()), c.expected);
        EXPECT_FALSE(prefs().hasKey(c.key));
    }
}

#undef READ

// This default has no place in the table above because it is worked out from the device at run
// time, so the expected value is computed here too.
TEST_F(DataControllerTest, FreshQualityLevelComesFromTheDeviceAndStaysUnstored) {
    EXPECT_EQ(dc().qualityLevel(), Utilities::calculateDeviceQualityLevel());
    EXPECT_FALSE(prefs().hasKey("qualityLevel"));
}

TEST_F(DataControllerTest, CreationStoresTheInstallTimeOnceInUtc) {
    // The local clock runs three hours ahead; the install time must not follow it.
    dc();
    // The fallback of -1 tells a missing key apart from a stored time.
    EXPECT_EQ(prefs().getInt("installTimeStamp", -1), kFixedUtc);
    // Moves the clock before the second object is created, so stamping the time again would give a
    // value other than kFixedUtc and fail both checks below.
    engine::Clock::advance(86400);
    DataController::resetInstance();
    EXPECT_EQ(dc().installTimeStamp(), kFixedUtc);
    EXPECT_EQ(prefs().getInt("installTimeStamp", -1), kFixedUtc);
}

// Counts store accesses instead of comparing values. With nothing stored, this also shows that a
// default, once read, is kept just like a stored value.
TEST_F(DataControllerTest, CachedReadsTouchNoStore) {
    DataController& d = dc();
    auto readAll = [&d] {
        d.coins();
        d.tickets();
        d.level();
        d.vipPoint();
        d.qualityLevel();
        d.cameraMode();
        d.trafficDirRight();
        d.speedUnitKMH();
        d.sfxVolume();
        d.musicVolume();
        d.sensitivity();
        d.pushToken();
        d.pushID3();
        d.installTimeStamp();
        d.lastInterstitialDisplayTime();
        DataController::launchCount();
        DataController::playCount();
    };
    // The first pass may go to the store to fill the kept values, so the count is taken only after
    // it. The hundred passes that follow must leave that count unchanged.
    readAll();
    const uint64_t before = prefs().accessCount();
    for (int i = 0; i < 100; ++i) readAll();
    EXPECT_EQ(prefs().accessCount(), before);
}

// The store is changed directly, without a setter, so the object has no way to notice. It goes on
// answering 500 until it is reset, and only the new object sees 900.
TEST_F(DataControllerTest, AKeptValueIgnoresLaterChangesBehindTheStore) {
    prefs().setInt("coins", 500);
    EXPECT_EQ(dc().coins(), 500);
    prefs().setInt("coins", 900);
    EXPECT_EQ(dc().coins(), 500);
    DataController::resetInstance();
    EXPECT_EQ(dc().coins(), 900);
}

// A negative balance is returned as it is but does not count as kept, since negative also means
// "not read yet". So -5 costs a store access on every read, and the later 40 is seen without a
// reset.
TEST_F(DataControllerTest, AStoredNegativeBalanceIsReadAgainEveryTime) {
    prefs().setInt("coins", -5);
    EXPECT_EQ(dc().coins(), -5);
    const uint64_t before = prefs().accessCount();
    EXPECT_EQ(dc().coins(), -5);
    EXPECT_GT(prefs().accessCount(), before);
    prefs().setInt("coins", 40);
    EXPECT_EQ(dc().coins(), 40);
}

TEST_F(DataControllerTest, OnlyExactlyMinusOneMarksAVolumeUnread) {
    prefs().setFloat("sfx", -1.0f);
    prefs().setFloat("music", -0.5f);
    EXPECT_EQ(dc().sfxVolume(), -1.0f);
    EXPECT_EQ(dc().musicVolume(), -0.5f);
    prefs().setFloat("sfx", 0.3f);
    prefs().setFloat("music", 0.3f);
    EXPECT_EQ(dc().sfxVolume(), 0.3f);     // -1 was still the unread marker
    EXPECT_EQ(dc().musicVolume(), -0.5f);  // any other value, even negative, is kept
}

// Whether the token has been read is tracked apart from its content, so an empty one is not
// mistaken for unread and "late" is not picked up.
TEST_F(DataControllerTest, AnEmptyPushTokenIsKeptNotReadAgain) {
    EXPECT_EQ(dc().pushToken(), "");
    prefs().setString("pushToken", "late");
    EXPECT_EQ(dc().pushToken(), "");
}

TEST_F(DataControllerTest, ClassWideCountsOutliveTheStoreObject) {
    prefs().setInt("launchCount", 3);
    EXPECT_EQ(DataController::launchCount(), 3);
    // Makes another object the current instance. If the launch count belonged to the object, the
    // next read would return 9 instead of the 3 read earlier.
    auto* second = engine::GameObject::create("SecondStore")->AddComponent<DataController>();
    ASSERT_EQ(DataController::instance(), second);
    prefs().setInt("launchCount", 9);
    EXPECT_EQ(DataController::launchCount(), 3);
    engine::Engine::reset();  // a new run of the game reads them again
    EXPECT_EQ(DataController::launchCount(), 9);
}

// ---- Volumes and sensitivity: a write equal to the kept value does nothing.

struct KeptFloatSetting {
    // Also used as the test name suffix and as the printed form of the parameter.
    const char* key;
    // What a read returns while the key is absent from the store.
    float fallback;
    // A reference, because the parameter object is copied by the test framework and each copy must
    // still subscribe to the one static event.
    engine::Event<float>& changed;
    // Member pointers let one test body drive all three settings; they are called as (d.*s.get)()
    // on the current object.
    float (DataController::*get)();
    void (DataController::*set)(float);
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. Without it, failures would show the parameter as raw bytes.
void PrintTo(const KeptFloatSetting& s, std::ostream* os) { *os << s.key; }

// Takes WithParamInterface rather than TestWithParam, because the fixture already brings in
// testing::Test and a second copy of that base would be ambiguous.
class KeptFloatSettingTest : public DataControllerFixture, public ::testing::WithParamInterface<KeptFloatSetting> {};

// The read has to come first: it turns the fallback into the kept value, and only then can the
// setter see that the new value is equal and return early.
TEST_P(KeptFloatSettingTest, SettingTheJustReadValueWritesAndRaisesNothing) {
    const auto& s = GetParam();
    int raised = 0;
    Subscription sub(s.changed, [&](float) { ++raised; });
    DataController& d = dc();
    EXPECT_EQ((d.*s.get)(), s.fallback);
    // Taken after the read, so that any store access made by the setter shows up as a difference.
    const uint64_t before = prefs().accessCount();
    (d.*s.set)(s.fallback);
    EXPECT_EQ(prefs().accessCount(), before);
    EXPECT_FALSE(prefs().hasKey(s.key));
    EXPECT_EQ(raised, 0);
}

// The counterpart of the test above. With no read before it the setter has no kept value to
// compare with, so even the fallback is stored and announced. The -7 fallback in the check would
// expose a missing key.
TEST_P(KeptFloatSettingTest, SettingWhileUnreadAlwaysWritesAndRaises) {
    const auto& s = GetParam();
    std::vector<float> seen;
    Subscription sub(s.changed, [&](float v) { seen.push_back(v); });
    (dc().*s.set)(s.fallback);
    EXPECT_EQ(prefs().getFloat(s.key, -7.0f), s.fallback);
    EXPECT_EQ(seen, std::vector<float>{s.fallback});
}

// The first write changes the value and raises the event; the second equals the kept value and is
// dropped, so the handler sees 0.25 once. 0.25 has an exact binary form, which makes plain
// equality valid here.
TEST_P(KeptFloatSettingTest, ANewValueIsKeptStoredAndRaisedOnce) {
    const auto& s = GetParam();
    std::vector<float> seen;
    Subscription sub(s.changed, [&](float v) { seen.push_back(v); });
    (dc().*s.set)(0.25f);
    (dc().*s.set)(0.25f);
    EXPECT_EQ(prefs().getFloat(s.key, -7.0f), 0.25f);
    EXPECT_EQ((dc().*s.get)(), 0.25f);
    EXPECT_EQ(seen, std::vector<float>{0.25f});
}

// The last argument names each test after its key. Names must be unique and made of letters,
// digits or underscores, which limits the keys that can be added here.
INSTANTIATE_TEST_SUITE_P(
    Settings, KeptFloatSettingTest,
    ::testing::Values(KeptFloatSetting{"sfx", 1.0f, DataController::sfxVolumeChanged, &DataController::sfxVolume,
                                       &DataController::setSfxVolume},
                      KeptFloatSetting{"music", 1.0f, DataController::musicVolumeChanged, &DataController::musicVolume,
                                       &DataController::setMusicVolume},
                      KeptFloatSetting{"sensitivity", 6.0f, DataController::sensitivityChanged,
                                       &DataController::sensitivity, &DataController::setSensitivity}),
    [](const auto& info) { return std::string(info.param.key); });

TEST_F(DataControllerTest, QualityEqualToTheKeptOneDoesNothing) {
    std::vector<int32_t> seen;
    // The handler reads the store while the event is being raised, so it also proves that the
    // level was written before the announcement.
    Subscription sub(DataController::qualityChanged, [&](int32_t q) {
        EXPECT_EQ(prefs().getInt("qualityLevel", -1), q);
        seen.push_back(q);
    });
    const int32_t device = dc().qualityLevel();
    dc().setQualityLevel(device);
    EXPECT_FALSE(prefs().hasKey("qualityLevel"));
    // Picks a level that is sure to differ from the device's own: 3 when the device gives 0,
    // otherwise 0. An equal one would be ignored and raise nothing.
    const int32_t other = device == 0 ? 3 : 0;
    dc().setQualityLevel(other);
    EXPECT_EQ(dc().qualityLevel(), other);
    EXPECT_EQ(seen, std::vector<int32_t>{other});
}

// Unlike the volumes and the quality level, these three setters do not compare with the current
// value. Writing back the default just read still stores it and raises the event once.
TEST_F(DataControllerTest, CameraControlAndThrottleWriteAndRaiseEvenWhenUnchanged) {
    int camera = 0, control = 0, throttle = 0;
    Subscription a(DataController::cameraChanged, [&] { ++camera; });
    Subscription b(DataController::controlChanged, [&] { ++control; });
    Subscription c(DataController::accelerationChanged, [&] { ++throttle; });
    DataController& d = dc();
    d.setCameraMode(d.cameraMode());
    d.setControlMode(d.controlMode());
    d.setAccelerationMode(d.accelerationMode());
    // The defaults HOOD, GYRO and MANUEL are stored as 3, 0 and 0. Since 0 is a real value here,
    // the fallback is -1 so that a key that was never written fails.
    EXPECT_EQ(prefs().getInt("cameraMode", -1), 3);
    EXPECT_EQ(prefs().getInt("controlMode", -1), 0);
    EXPECT_EQ(prefs().getInt("accelerationMode", -1), 0);
    EXPECT_EQ(camera, 1);
    EXPECT_EQ(control, 1);
    EXPECT_EQ(throttle, 1);
}

// ---- Every change event comes after its value is kept and stored.

struct EventCase {
    // Label shown in the failure trace.
    const char* name;
    // Subscribes, sets, and answers how often the event came with the new value already in place.
    std::function<int(DataController&)> raisesSeeingNewValue;
};

// Each case subscribes a handler that checks the store and the getter from inside the event.
// Raising it before the value is stored would make the handler see the old value and the case
// fail.
TEST_F(DataControllerTest, EventsComeAfterTheValueIsStored) {
    auto store = [] { return &PlayerPrefs::store(); };
    const EventCase cases[] = {
        {"ticketsChanged",
         [&](DataController& d) {
             // The whole && condition is evaluated first and added as 0 or 1. A missing or early
             // event leaves 0 and a second good one gives 2, so the expected 1 covers both timing
             // and count.
             int n = 0;
             Subscription s(DataController::ticketsChanged,
                            [&] { n += store()->getInt("ticketCount") == 7 && d.tickets() == 7; });
             d.setTickets(7);
             return n;
         }},
        {"levelChanged",
         [&](DataController& d) {
             int n = 0;
             Subscription s(DataController::levelChanged,
                            [&] { n += store()->getFloat("playerLevel") == 2.5f && d.level() == 2.5f; });
             // The event depends on the level passing the one held before; 2.5 against the default
             // 1 is enough to raise it.
             d.setLevel(2.5f);
             return n;
         }},
        {"sfxVolumeChanged",
         [&](DataController& d) {
             int n = 0;
             Subscription s(DataController::sfxVolumeChanged, [&](float v) {
                 n += v == 0.5f && store()->getFloat("sfx") == 0.5f && d.sfxVolume() == 0.5f;
             });
             d.setSfxVolume(0.5f);
             return n;
         }},
        {"musicVolumeChanged",
         [&](DataController& d) {
             int n = 0;
             Subscription s(DataController::musicVolumeChanged, [&](float v) {
                 n += v == 0.5f && store()->getFloat("music") == 0.5f && d.musicVolume() == 0.5f;
             });
             d.setMusicVolume(0.5f);
             return n;
         }},
        {"sensitivityChanged",
         [&](DataController& d) {
             int n = 0;
             Subscription s(DataController::sensitivityChanged, [&](float v) {
                 n += v == 4.0f && store()->getFloat("sensitivity") == 4.0f && d.sensitivity() == 4.0f;
             });
             d.setSensitivity(4.0f);
             return n;
         }},
        {"controlChanged",
         [&](DataController& d) {
             int n = 0;
             Subscription s(DataController::controlChanged, [&] {
                 n += store()->getInt("controlMode") == 2 && d.controlMode() == ControlMode::BUTTONS;
             });
             d.setControlMode(ControlMode::BUTTONS);
             return n;
         }},
        {"accelerationChanged",
         [&](DataController& d) {
             int n = 0;
             Subscription s(DataController::accelerationChanged, [&] {
                 n += store()->getInt("accelerationMode") == 1 && d.accelerationMode() == AccelerationMode::AUTO;
             });
             d.setAccelerationMode(AccelerationMode::AUTO);
             return n;
         }},
        {"cameraChanged",
         [&](DataController& d) {
             int n = 0;
             Subscription s(DataController::cameraChanged,
                            [&] { n += store()->getInt("cameraMode") == 0 && d.cameraMode() == CameraMode::TOP; });
             d.setCameraMode(CameraMode::TOP);
             return n;
         }},
        {"speedUnitChanged",
         [&](DataController& d) {
             int n = 0;
             Subscription s(DataController::speedUnitChanged, [&](bool kmh) {
                 // Reads with a fallback of true, so a missing key cannot pass for the stored
                 // false.
                 n += !kmh && !store()->getBool("speedUnitKMH", true) && !d.speedUnitKMH();
             });
             d.setSpeedUnitKMH(false);
             return n;
         }},
        {"playerNameChanged",
         [&](DataController& d) {
             int n = 0;
             Subscription s(DataController::playerNameChanged,
                            [&] { n += store()->getString("name") == "Rook" && d.playerName() == "Rook"; });
             d.setPlayerName("Rook");
             return n;
         }},
        {"qualityChanged",
         [&](DataController& d) {
             int n = 0;
             // Quality writes equal to the kept level raise nothing, so the target is chosen to
             // differ: 2 if the level is 1, otherwise 1.
             const int32_t q = d.qualityLevel() == 1 ? 2 : 1;
             Subscription s(DataController::qualityChanged, [&](int32_t v) {
                 n += v == q && store()->getInt("qualityLevel") == q && d.qualityLevel() == q;
             });
             d.setQualityLevel(q);
             return n;
         }},
        {"carChanged",
         [&](DataController& d) {
             int n = 0;
             Subscription s(DataController::carChanged, [&](const std::string& m) {
                 n += m == "Talon" && store()->getString("lastSelectedCarModel") == "Talon" &&
                      d.lastSelectedCarModel() == "Talon";
             });
             d.setLastSelectedCarModel("Talon");
             return n;
         }},
    };
    // The cases run one after another without a reset. That works because each one sets a
    // different key, so none of them starts from another's value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.raisesSeeingNewValue(dc()), 1);
    }
}

// Tries three setters that raise events of their own or change what the player shows, and expects
// the avatar event to stay silent.
TEST_F(DataControllerTest, TheAvatarEventIsDeclaredButNoSetterRaisesIt) {
    int avatar = 0;
    Subscription s(DataController::playerAvatarChanged, [&] { ++avatar; });
    DataController& d = dc();
    d.setPlayerName("Rook");
    d.setLastSelectedCarModel("Talon");
    d.setTickets(3);
    EXPECT_EQ(avatar, 0);
    // The handler types the subscribers name.
    static_assert(std::is_same_v<DataController::carChangedHandler, std::function<void(const std::string&)>>);
    // Checked when the test is compiled, so a change to what an event carries stops the build here
    // instead of failing at run time.
    static_assert(std::is_same_v<decltype(DataController::qualityChanged), engine::Event<int32_t>>);
    static_assert(std::is_same_v<decltype(DataController::speedUnitChanged), engine::Event<bool>>);
    static_assert(std::is_same_v<decltype(DataController::coinsChanged), engine::Event<>>);
}

// A level already in the store, a level then written, and whether levelChanged is expected.
struct LevelCase {
    float stored;
    float written;
    bool raised;
};

// The event fires when the absolute value of the new level is greater than the whole part of the
// old one. From 1.5 to 2.0 compares 2 with 1 and fires; from 3.0 to 2.5 compares 2.5 with 3 and
// does not. The level is stored either way.
TEST_F(DataControllerTest, LevelChangedWhenTheNewLevelPassesTheWholeLevelHeldBefore) {
    const LevelCase cases[] = {
        {2.0f, 2.0f, false},  // no XP gained at a whole level
        {2.1f, 2.1f, true},   // the same level written again still counts: 2.1 > 2
        {2.0f, 2.5f, true},  {1.5f, 2.0f, true},  {1.0f, 1.0f, false},
        {3.0f, 2.5f, false}, {2.0f, -3.0f, true},  // compared by absolute value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " -> " << c.written);
        prefs().setFloat("playerLevel", c.stored);
        // Without the reset the object could still hold the level written in the previous pass and
        // compare against that instead of c.stored.
        DataController::resetInstance();
        int raised = 0;
        Subscription s(DataController::levelChanged, [&] { ++raised; });
        dc().setLevel(c.written);
        EXPECT_EQ(prefs().getFloat("playerLevel"), c.written);
        EXPECT_EQ(raised, c.raised ? 1 : 0);
    }
}

// One float carries both numbers: 3.25 is player level 3 with a quarter of the next level done.
TEST_F(DataControllerTest, LevelSplitsIntoPlayerLevelAndProgress) {
    dc().setLevel(3.25f);
    EXPECT_EQ(dc().playerLevel(), 3);
    EXPECT_FLOAT_EQ(dc().xpPercent(), 0.25f);
}

// 600 points lie beyond 500, the top default threshold, yet the setter only keeps and stores them.
// Code that needs to know about a new VIP level cannot rely on this write to raise
// vipLevelChanged.
TEST_F(DataControllerTest, VipPointWritesRaiseNothing) {
    int raised = 0;
    Subscription s(DataController::vipLevelChanged, [&] { ++raised; });
    dc().setVipPoint(600);
    EXPECT_EQ(prefs().getInt("playerVipPoint"), 600);
    EXPECT_EQ(dc().vipPoint(), 600);
    EXPECT_EQ(raised, 0);
}

// ---- Encodings

TEST_F(DataControllerTest, SelectionsAreStoredByNameAndReadWithCaseIgnored) {
    dc().setSelectedLevel(LevelType::Desert2);
    dc().setSelectedGameType(GameType::FreeRide);
    dc().setSelectedLaneType(LaneType::Twoway);
    dc().setCustomizableModeRaceMode(RaceMode::Elimination);
    EXPECT_EQ(prefs().getString("lastSelectedLevel"), "Desert2");
    EXPECT_EQ(prefs().getString("lastSelectedGameMode"), "FreeRide");
    EXPECT_EQ(prefs().getString("lastSelectedLaneType"), "Twoway");
    EXPECT_EQ(prefs().getString("customizableModeRaceType"), "Elimination");

    // Changes the store directly and reads without a reset. The new names are seen at once, so
    // these selections are looked up on each read, not kept like coins.
    prefs().setString("lastSelectedLevel", "dEsErT2");
    prefs().setString("lastSelectedGameMode", "FREERIDE");
    EXPECT_EQ(dc().selectedLevel(), LevelType::Desert2);
    EXPECT_EQ(dc().selectedGameType(), GameType::FreeRide);
}

// An unknown name is not an error: the read falls back to the same defaults a fresh installation
// gives, Village and Oneway.
TEST_F(DataControllerTest, AStoredNameOfNoMemberReadsAsTheDefault) {
    prefs().setString("lastSelectedLevel", "Atlantis");
    prefs().setString("lastSelectedLaneType", "");
    EXPECT_EQ(dc().selectedLevel(), LevelType::Village);
    EXPECT_EQ(dc().selectedLaneType(), LaneType::Oneway);
}

// The stored numbers are the enum values themselves, here 3, 1 and 2, so renumbering or reordering
// the members would change the meaning of existing saves.
TEST_F(DataControllerTest, SettingsAreStoredAsTheirIntValues) {
    dc().setControlMode(ControlMode::JOYSTICK);
    dc().setAccelerationMode(AccelerationMode::AUTO);
    dc().setCameraMode(CameraMode::FRONT);
    EXPECT_EQ(prefs().getInt("controlMode", -1), 3);
    EXPECT_EQ(prefs().getInt("accelerationMode", -1), 1);
    EXPECT_EQ(prefs().getInt("cameraMode", -1), 2);
    prefs().setInt("controlMode", 99);  // no such member: the default again
    EXPECT_EQ(dc().controlMode(), Utilities::defaultControlMode());
}

// The camera mode is normally kept after the first read, but NONE, stored as 4, doubles as the
// unread marker. It is returned once, and the next read goes to the store again and finds BACK.
TEST_F(DataControllerTest, AStoredNoneCameraCountsAsUnread) {
    prefs().setInt("cameraMode", 4);
    EXPECT_EQ(dc().cameraMode(), CameraMode::NONE);
    prefs().setInt("cameraMode", 1);
    EXPECT_EQ(dc().cameraMode(), CameraMode::BACK);
}

// ---- VIP overrides through the VIP level seam

struct VipOverrideCase {
    // The first three fields are the inputs, a VIP level and the two stored flags; the last two
    // are what the getters should answer.
    int32_t vipLevel;
    bool storedLock;
    bool storedAdFree;
    bool locked;
    bool adFree;
};

// The rows pin both limits. Ads are off if the stored flag says so or the VIP level is at least 1;
// the customizable mode opens if it is stored unlocked or the level is at least 5, so level 4 with
// a stored lock stays locked.
TEST_F(DataControllerTest, VipLevelOverridesTheLockAndTheAds) {
    const VipOverrideCase cases[] = {
        {0, true, false, true, false}, {0, false, true, false, true}, {1, true, false, true, true},
        {4, true, false, true, true},  {5, true, false, false, true}, {5, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "VIP " << c.vipLevel);
        vipLevelIs(c.vipLevel);
        dc().setCustomizableModeLocked(c.storedLock);
        dc().setAdFree(c.storedAdFree);
        EXPECT_EQ(dc().customizableModeLocked(), c.locked);
        EXPECT_EQ(dc().adFree(), c.adFree);
        // The reads never rewrite the flags.
        EXPECT_EQ(prefs().getBool("customizableModeIsLocked", !c.storedLock), c.storedLock);
        // The fallback is the opposite of the expected flag, so a missing key fails instead of
        // matching by chance.
        EXPECT_EQ(prefs().getBool("adFree", !c.storedAdFree), c.storedAdFree);
    }
}

TEST_F(DataControllerTest, VipLevelFormulaGetsThePointsAndTheObjectsThresholds) {
    int32_t gotPoints = -1;
    std::array<int32_t, 5> gotThresholds{};
    // Replaces the formula with one that records its arguments and returns a fixed 2. Counting
    // thresholds would give 5 for 42 points against 1 to 5, so the 2 can only come from this
    // replacement.
    DataController::vipLevelFormula = [&](int32_t p, const std::array<int32_t, 5>& t) {
        gotPoints = p;
        gotThresholds = t;
        return 2;
    };
    dc().vipLevelPoints = {1, 2, 3, 4, 5};
    dc().setVipPoint(42);
    EXPECT_EQ(dc().playerVipLevel(), 2);
    EXPECT_EQ(gotPoints, 42);
    EXPECT_EQ(gotThresholds, (std::array<int32_t, 5>{1, 2, 3, 4, 5}));
}

// The level is the number of thresholds that are less than or equal to the points. 49 reaches only
// the first and gives 1, 50 also reaches the second and gives 2, and a negative total reaches
// none.
TEST_F(DataControllerTest, DefaultVipLevelCountsTheThresholdsReached) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 0},   {9, 0},   {10, 1},  {49, 1},  {50, 2},  {100, 3},
                                                 {249, 3}, {250, 4}, {499, 4}, {500, 5}, {700, 5}, {-3, 0}};
    for (const auto& [points, level] : cases)
        EXPECT_EQ(DataController::thresholdVipLevel(points, DataController::kDefaultVipLevelPoints), level) << points;
}

// ---- Records and identity

TEST_F(DataControllerTest, HighscoresKeepTheBest) {
    // Lower writes are ignored and higher ones replace the record: 300 after 500 changes nothing,
    // while 240 after 180 is taken. The distance follows the same rule.
    dc().setHighscore(500);
    dc().setHighscore(300);
    dc().setHighscoreForSpeed(180);
    dc().setHighscoreForSpeed(240);
    dc().setHighscoreForMaxDistance(1200.5f);
    dc().setHighscoreForMaxDistance(900.0f);
    EXPECT_EQ(dc().highscore(), 500);
    EXPECT_EQ(dc().highscoreForSpeed(), 240);
    EXPECT_EQ(dc().highscoreForMaxDistance(), 1200.5f);
}

TEST_F(DataControllerTest, WinsAreStoredBeforeTheAchievementHookSeesThem) {
    std::vector<int32_t> seen;
    // The hook runs on every write, even when the number of wins is unchanged, so whatever is
    // attached must cope with seeing 3 twice.
    DataController::onWinsWritten = [&](int32_t v) {
        EXPECT_EQ(prefs().getInt("wins"), v);
        seen.push_back(v);
    };
    dc().setWins(3);
    dc().setWins(3);
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 3}));
}

TEST_F(DataControllerTest, ThePasswordIsKeptOnlyInProtectedStorage) {
    const std::string secret = "x9!Vantoria-secret";
    // Empties the log first, so the scan at the end covers only lines written during this test.
    engine::Debug::clear();
    dc().setUser_id(77);
    dc().setPass(secret);
    EXPECT_EQ(dc().pass(), secret);
    EXPECT_EQ(prefs().getProtectedString("pass"), secret);
    // Reading the key as an ordinary string must return the fallback, which shows that the
    // password was not also written in the open.
    EXPECT_EQ(prefs().getString("pass", "<none>"), "<none>");  // no plain text under the key
    // Drops the kept copy, so the next read has to recover the password from protected storage.
    DataController::resetInstance();
    EXPECT_EQ(dc().pass(), secret);
    for (const auto& line : engine::Debug::lines()) EXPECT_EQ(line.text.find(secret), std::string::npos);
}

// The local clock is three hours ahead of UTC, so the result is 10800 seconds more than kFixedUtc.
// It must not be mixed with the install time, which is plain UTC.
TEST_F(DataControllerTest, LocalTimestampIsTheLocalWallTimeReadAsUtc) {
    EXPECT_EQ(DataController::currentTimestamp(), kFixedUtc + 3 * 3600);
}

// ---- The store object in scenes

class DataControllerSceneTest : public DataControllerFixture {
protected:
    // Scene tests load files they write themselves, so the scratch assets are set up once the base
    // fixture is ready.
    void SetUp() override {
        DataControllerFixture::SetUp();
        useScratchAssets();
    }
};

TEST_F(DataControllerSceneTest, TheSceneObjectRegistersAndTakesTheSceneThresholds) {
    writeAsset("scenes/boot.json", R"({"objects":[
        {"name":"Data","components":[{"type":"DataController","vipLevelPoints":[5,20,40,80,160]}]}]})");
    // Asserted rather than expected, because the checks below use the object this load creates.
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("boot"));
    DataController* d = DataController::instance();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->gameObject()->name, "Data");
    EXPECT_EQ(d->vipLevelPoints, (std::array<int32_t, 5>{5, 20, 40, 80, 160}));
    EXPECT_EQ(prefs().getInt("installTimeStamp", -1), kFixedUtc);
    // With the scene's thresholds 40 points reach 5, 20 and 40 and give level 3. The defaults
    // would give only 1, so this proves the loaded thresholds are the ones in use.
    d->setVipPoint(40);
    EXPECT_EQ(d->playerVipLevel(), 3);
}

// The thresholds must be exactly five and strictly rising. The first scene repeats 50 and the
// second lists only two values, and either mistake makes the whole load return false.
TEST_F(DataControllerSceneTest, ThresholdsThatDoNotClimbAreALoadError) {
    writeAsset("scenes/flat.json", R"({"objects":[
        {"name":"Data","components":[{"type":"DataController","vipLevelPoints":[10,50,50,250,500]}]}]})");
    writeAsset("scenes/short.json", R"({"objects":[
        {"name":"Data","components":[{"type":"DataController","vipLevelPoints":[10,50]}]}]})");
    EXPECT_FALSE(engine::SceneManager::loadSceneNow("flat"));
    EXPECT_FALSE(engine::SceneManager::loadSceneNow("short"));
}

// The newest object takes over as the instance without removing the older one. Once it is
// destroyed, the very next call to instance() must find the first again, with no frame run in
// between.
TEST_F(DataControllerSceneTest, ALaterStoreObjectReplacesTheEarlierAndTheFirstIsFoundAgain) {
    auto* first = engine::GameObject::create("First")->AddComponent<DataController>();
    auto* later = engine::GameObject::create("Later")->AddComponent<DataController>();
    EXPECT_EQ(DataController::instance(), later);
    engine::Destroy(later->gameObject());
    EXPECT_EQ(DataController::instance(), first);
}

}  // namespace
