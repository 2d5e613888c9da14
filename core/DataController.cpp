/*
 * Keeps the player's state in the preference store, with an in-memory copy of the values that are
 * kept after a first read. A getter for such a value reads the store only while its field holds an
 * unread marker; a setter updates the field, writes the store and then raises its event, so
 * handlers see the new value in both. Values without a field go to the store each time. The VIP
 * level is worked out from the points and overrides the stored lock and ad flags. Resetting puts
 * the markers back, which makes the next reads fresh.
 */
#include "core/DataController.h"

#include <algorithm>
#include <cmath>

#include "core/Utilities.h"
#include "platform/Clock.h"
#include "platform/Engine.h"
#include "platform/Scene.h"

VANTORIA_REGISTER_COMPONENT(DataController);

using PlayerKeys::read;
using PlayerKeys::write;

engine::InstanceSlot<DataController> DataController::_instance;

namespace {
// The getters below keep these values in memory; the key table must say so too.
static_assert(PlayerKeys::coins.cache == PlayerKeys::PrefCache::Object);
static_assert(PlayerKeys::tickets.cache == PlayerKeys::PrefCache::Object);
static_assert(PlayerKeys::level.cache == PlayerKeys::PrefCache::Object);
static_assert(PlayerKeys::vipPoint.cache == PlayerKeys::PrefCache::Object);
static_assert(PlayerKeys::cameraMode.cache == PlayerKeys::PrefCache::Object);
static_assert(PlayerKeys::qualityLevel.cache == PlayerKeys::PrefCache::Object);
static_assert(PlayerKeys::trafficDirRight.cache == PlayerKeys::PrefCache::Object);
static_assert(PlayerKeys::speedUnitKMH.cache == PlayerKeys::PrefCache::Object);
static_assert(PlayerKeys::sfxVolume.cache == PlayerKeys::PrefCache::Object);
static_assert(PlayerKeys::musicVolume.cache == PlayerKeys::PrefCache::Object);
static_assert(PlayerKeys::sensitivity.cache == PlayerKeys::PrefCache::Object);
static_assert(PlayerKeys::pushToken.cache == PlayerKeys::PrefCache::Object);
static_assert(PlayerKeys::installTimeStamp.cache == PlayerKeys::PrefCache::Object);
static_assert(PlayerKeys::lastInterstitialDisplayTime.cache == PlayerKeys::PrefCache::Object);
static_assert(PlayerKeys::launchCount.cache == PlayerKeys::PrefCache::ClassWide);
static_assert(PlayerKeys::playCount.cache == PlayerKeys::PrefCache::ClassWide);

// Process-wide, because awake() runs for each new store object while the reset hook must be added
// only once.
bool g_resetHookAdded = false;
}  // namespace

// ---- Object access and lifecycle

DataController* DataController::instance() {
    if (DataController* d = _instance.get()) return d;
    engine::GameObject* holder = engine::GameObject::create("DataController");
    engine::DontDestroyOnLoad(holder);
    DataController* d = holder->AddComponent<DataController>();
    // awake() registers the object itself; this covers the case where it has not yet run when
    // AddComponent returns.
    if (_instance.peek() != d) _instance.set(d);
    return d;
}

// The kept values are cleared first, so that the install time read afterwards comes from the
// present preference store. When no store object is registered, only the class-wide counts are
// cleared and no object is made.
void DataController::resetInstance() {
    resetClassCaches();
    if (DataController* d = _instance.peek()) {
        d->resetCaches();
        d->installTimeStamp();
    }
}

void DataController::awake() {
    // A later store object replaces an earlier one.
    _instance.set(this);
    if (!g_resetHookAdded) {
        // A torn-down game starts its next run like a new process: class-wide counts unread.
        g_resetHookAdded = true;
        engine::Engine::beforeReset().add([] { resetClassCaches(); });
    }
    // The first run stores its install time at once.
    installTimeStamp();
}

void DataController::readFields(engine::FieldReader& r) {
    std::vector<int32_t> points;
    // Without the field in the scene data, the default thresholds stay.
    if (!r.read("vipLevelPoints", points)) return;
    // The VIP bar divides by each step, so the thresholds must climb from above zero.
    bool ascending = points.size() == vipLevelPoints.size() && points[0] > 0;
    for (size_t i = 1; ascending && i < points.size(); ++i) ascending = points[i] > points[i - 1];
    if (!ascending) r.fail("vipLevelPoints", "expected five ascending point counts above 0");
    std::copy(points.begin(), points.end(), vipLevelPoints.begin());
}

// Puts every per-object field back to its unread marker. A newly added kept value needs a line
// here too, or it would survive a reset.
void DataController::resetCaches() {
    _coins = -1;
    _tickets = -1;
    _level = -1;
    _vipPoint = -1;
    _installTimeStamp = -1;
    _lastInterstitialDisplayTime = -1;
    _pushToken.reset();
    _pushID.fill(-1);
    _qualityLevel = -1;
    _cameraMode = CameraMode::NONE;
    _trafficDirFirstRead = false;
    _trafficDirRight = true;
    _speedUnitFirstRead = false;
    _speedUnitKMH = true;
    _sfxVolume = -1;
    _sensitivity = -1;
    _musicVolume = -1;
}

// Separate from resetCaches() and static, because the engine's reset hook calls it without a store
// object.
void DataController::resetClassCaches() {
    _launchCount = -1;
    _playCount = -1;
}

int32_t DataController::currentTimestamp() { return static_cast<int32_t>(engine::Clock::localNow()); }

// ---- Currency, level, VIP and records

int32_t DataController::coins() {
    // Any negative number counts as unread, so a negative balance would be read from the store
    // again at each call.
    if (_coins < 0) _coins = read(PlayerKeys::coins);
    return _coins;
}

void DataController::writeCoins(int32_t value) {
    _coins = value;
    write(PlayerKeys::coins, value);
}

int32_t DataController::tickets() {
    if (_tickets < 0) _tickets = read(PlayerKeys::tickets);
    return _tickets;
}

// Raises the event even when the number is unchanged, unlike the volume setters.
void DataController::setTickets(int32_t value) {
    _tickets = value;
    write(PlayerKeys::tickets, value);
    ticketsChanged();
}

float DataController::level() {
    if (_level < 0) _level = read(PlayerKeys::level);
    return _level;
}

// The comparison must come before the field is overwritten, because playerLevel() reads that
// field. From a held 3.4, both 3.5 and 3.2 raise the event, being above 3, while 3.0 does not.
void DataController::setLevel(float value) {
    // Any gain past the whole level held before counts, not only a level-up.
    bool raise = std::fabs(value) > static_cast<float>(playerLevel());
    _level = value;
    write(PlayerKeys::level, value);
    if (raise) levelChanged();
}

int32_t DataController::playerLevel() { return static_cast<int32_t>(std::floor(level())); }

// The share of the current level already earned, from 0 to just under 1: level 7.25 gives 0.25.
float DataController::xpPercent() {
    float l = level();
    return l - static_cast<float>(static_cast<int32_t>(std::floor(l)));
}

int32_t DataController::vipPoint() {
    if (_vipPoint < 0) _vipPoint = read(PlayerKeys::vipPoint);
    return _vipPoint;
}

void DataController::setVipPoint(int32_t value) {
    _vipPoint = value;
    write(PlayerKeys::vipPoint, value);
}

// Searches from the highest threshold down and takes the first one reached, which needs ascending
// thresholds. With 10, 50, 100, 250, 500, 120 points give level 3, exactly 50 give level 2, and 9
// give 0.
int32_t DataController::thresholdVipLevel(int32_t vipPoints, const std::array<int32_t, 5>& thresholds) {
    for (size_t i = thresholds.size(); i > 0; --i)
        if (vipPoints >= thresholds[i - 1]) return static_cast<int32_t>(i);
    return 0;
}

int32_t DataController::playerVipLevel() {
    int32_t points = vipPoint();
    // An emptied formula falls back to the thresholds, so calling it cannot fail for lack of a
    // target.
    return vipLevelFormula ? vipLevelFormula(points, vipLevelPoints) : thresholdVipLevel(points, vipLevelPoints);
}

void DataController::setWins(int32_t value) {
    write(PlayerKeys::wins, value);
    // The report runs after the write, so a callback that reads the wins gets the new number.
    if (onWinsWritten) onWinsWritten(value);
}

// Records only rise: with 900 stored, a score of 700 writes 900 again. The speed and distance
// records below work the same way.
void DataController::setHighscore(int32_t value) {
    write(PlayerKeys::highscore, std::max(value, read(PlayerKeys::highscore)));
}

void DataController::setHighscoreForSpeed(int32_t value) {
    write(PlayerKeys::highscoreForSpeed, std::max(value, read(PlayerKeys::highscoreForSpeed)));
}

void DataController::setHighscoreForMaxDistance(float value) {
    write(PlayerKeys::highscoreForMaxDistance, std::max(value, read(PlayerKeys::highscoreForMaxDistance)));
}

// ---- Selections and the custom race

void DataController::setLastSelectedCarModel(const std::string& model) {
    write(PlayerKeys::lastSelectedCarModel, model);
    carChanged(model);
}

// From VIP level 5 the stored flag is not consulted, nor is it changed, so the lock would show
// again if the VIP level dropped.
bool DataController::customizableModeLocked() {
    return playerVipLevel() < 5 && read(PlayerKeys::customizableModeLocked);
}

// ---- Settings

void DataController::setControlMode(ControlMode value) {
    write(PlayerKeys::controlMode, value);
    controlChanged();
}

void DataController::setAccelerationMode(AccelerationMode value) {
    write(PlayerKeys::accelerationMode, value);
    accelerationChanged();
}

CameraMode DataController::cameraMode() {
    // NONE doubles as the unread marker, so it cannot be kept as a real choice: setting it makes
    // the next call read the store.
    if (_cameraMode == CameraMode::NONE) _cameraMode = read(PlayerKeys::cameraMode);
    return _cameraMode;
}

void DataController::setCameraMode(CameraMode value) {
    _cameraMode = value;
    write(PlayerKeys::cameraMode, value);
    cameraChanged();
}

int32_t DataController::qualityLevel() {
    if (_qualityLevel < 0) {
        // The device check stands in for an absent key and is not stored, so the settings panel
        // stays the only writer.
        const std::string key(PlayerKeys::qualityLevel.key);
        _qualityLevel = PlayerKeys::prefs().hasKey(key)
                            ? PlayerKeys::prefs().getInt(key, PlayerKeys::qualityLevel.fallback)
                            : Utilities::calculateDeviceQualityLevel();
    }
    return _qualityLevel;
}

void DataController::setQualityLevel(int32_t value) {
    // Compared with the kept level, which may come from the device check. If that gave 2, setting
    // 2 returns here and the key stays absent.
    if (value == _qualityLevel) return;
    _qualityLevel = value;
    write(PlayerKeys::qualityLevel, value);
    qualityChanged(value);
}

bool DataController::trafficDirRight() {
    // Both true and false are real settings, so a separate flag records whether the value has been
    // read.
    if (!_trafficDirFirstRead) {
        _trafficDirRight = read(PlayerKeys::trafficDirRight);
        _trafficDirFirstRead = true;
    }
    return _trafficDirRight;
}

void DataController::setTrafficDirRight(bool value) {
    _trafficDirRight = value;
    // Marks the value as read, or the next getter would go back to the store for it.
    _trafficDirFirstRead = true;
    write(PlayerKeys::trafficDirRight, value);
}

bool DataController::speedUnitKMH() {
    if (!_speedUnitFirstRead) {
        _speedUnitKMH = read(PlayerKeys::speedUnitKMH);
        _speedUnitFirstRead = true;
    }
    return _speedUnitKMH;
}

void DataController::setSpeedUnitKMH(bool value) {
    _speedUnitKMH = value;
    _speedUnitFirstRead = true;
    write(PlayerKeys::speedUnitKMH, value);
    speedUnitChanged(value);
}

float DataController::sfxVolume() {
    // An exact float comparison works because the marker is assigned as -1 and never computed.
    if (_sfxVolume == -1.0f) _sfxVolume = read(PlayerKeys::sfxVolume);
    return _sfxVolume;
}

void DataController::setSfxVolume(float value) {
    // Compared with the kept value only: while unread (-1) any real volume writes and raises.
    if (value == _sfxVolume) return;
    // Kept before the event is raised, so a handler that sets the same volume again stops at the
    // check above and does not loop.
    _sfxVolume = value;
    write(PlayerKeys::sfxVolume, value);
    sfxVolumeChanged(value);
}

float DataController::musicVolume() {
    if (_musicVolume == -1.0f) _musicVolume = read(PlayerKeys::musicVolume);
    return _musicVolume;
}

void DataController::setMusicVolume(float value) {
    if (value == _musicVolume) return;
    _musicVolume = value;
    write(PlayerKeys::musicVolume, value);
    musicVolumeChanged(value);
}

float DataController::sensitivity() {
    if (_sensitivity == -1.0f) _sensitivity = read(PlayerKeys::sensitivity);
    return _sensitivity;
}

void DataController::setSensitivity(float value) {
    if (value == _sensitivity) return;
    _sensitivity = value;
    write(PlayerKeys::sensitivity, value);
    sensitivityChanged(value);
}

// ---- Identity, account and device

void DataController::setPlayerName(const std::string& name) {
    write(PlayerKeys::playerName, name);
    playerNameChanged();
}

std::string DataController::pushToken() {
    // An optional keeps "not read yet" apart from an empty token, which is a valid stored value.
    if (!_pushToken) _pushToken = read(PlayerKeys::pushToken);
    return *_pushToken;
}

void DataController::setPushToken(const std::string& value) {
    _pushToken = value;
    write(PlayerKeys::pushToken, value);
}

// The index is not checked and must be 0 to 4; the public accessors number the ids from 1 and pass
// one less.
int32_t DataController::pushID(size_t i) {
    if (_pushID[i] < 0) _pushID[i] = read(PlayerKeys::pushIDs[i]);
    return _pushID[i];
}

void DataController::setPushID(size_t i, int32_t value) {
    _pushID[i] = value;
    write(PlayerKeys::pushIDs[i], value);
}

// The first VIP level is enough, 10 points by default; the stored flag only decides at level 0.
bool DataController::adFree() { return playerVipLevel() > 0 || read(PlayerKeys::adFree); }
