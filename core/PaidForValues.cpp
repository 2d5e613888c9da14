/*
 * Copies a chosen set of stored values into memory and later writes them back under the same keys.
 * Taking walks the catalogue's bikes, then each map and weather pair, then a fixed list of account
 * and settings keys, and adds an entry for each key found. The type held in an entry is what
 * selects the setter when it is written back, so take must run before the store is overwritten and
 * putBack after it.
 */
#include "core/PaidForValues.h"

#include <type_traits>

#include "core/ApplicationData.h"
#include "core/GarageItem.h"
#include "core/PlayerKeys.h"

using PlayerKeys::keyText;
using PlayerKeys::prefs;

// The presence test means the 0 passed to getInt is never what gets recorded as a saved value. The
// other take methods follow the same pattern.
void PaidForValues::takeInt(const std::string& key) {
    if (prefs().hasKey(key)) entries_.push_back({key, prefs().getInt(key, 0)});
}
void PaidForValues::takeFloat(const std::string& key) {
    if (prefs().hasKey(key)) entries_.push_back({key, prefs().getFloat(key, 0.0f)});
}
void PaidForValues::takeBool(const std::string& key) {
    if (prefs().hasKey(key)) entries_.push_back({key, prefs().getBool(key, false)});
}
void PaidForValues::takeText(const std::string& key) {
    if (prefs().hasKey(key)) entries_.push_back({key, prefs().getString(key, "")});
}
void PaidForValues::takeList(const std::string& key) {
    if (prefs().hasKey(key)) entries_.push_back({key, prefs().getIntList(key)});
}

PaidForValues PaidForValues::take() {
    PaidForValues kept;
    // Without application data the bike keys are skipped, as their names need the models, but
    // everything below is still taken.
    if (const ApplicationData* app = ApplicationData::instance()) {
        // These texts become the last part of the item list keys, so they have to equal the ones
        // used when the lists were saved.
        const std::string kinds[] = {CarColor().type(), CarDecal().type(), CarTire().type()};
        for (const CarData& car : app->cars) {
            kept.takeInt(PlayerKeys::carMaxSpeed(car.model).key);
            kept.takeInt(PlayerKeys::carBrakingSpeed(car.model).key);
            kept.takeInt(PlayerKeys::carStrafeSpeed(car.model).key);
            kept.takeInt(PlayerKeys::carAcceleration(car.model).key);
            kept.takeInt(PlayerKeys::carNitro(car.model).key);
            for (const std::string& kind : kinds) kept.takeList(PlayerKeys::carItems(car.model, kind).key);
        }
    }
    for (const auto& map : EnumTraits<LevelType>::entries)
        for (const auto& weather : EnumTraits<WeatherType>::entries)
            kept.takeBool(PlayerKeys::weatherUnlocked(map.value, weather.value).key);
    // Fixed entries hold a string_view and need keyText to become a std::string; the built keys
    // above already are one.
    kept.takeBool(keyText(PlayerKeys::adFree.key));
    kept.takeText(keyText(PlayerKeys::purchasedSKUS.key));
    // Enum settings stored by number are taken as raw ints, with no check that a member has that
    // value, so they return exactly as found.
    kept.takeInt(keyText(PlayerKeys::controlMode.key));
    kept.takeInt(keyText(PlayerKeys::accelerationMode.key));
    kept.takeInt(keyText(PlayerKeys::cameraMode.key));
    kept.takeInt(keyText(PlayerKeys::qualityLevel.key));
    kept.takeBool(keyText(PlayerKeys::trafficDirRight.key));
    kept.takeBool(keyText(PlayerKeys::speedUnitKMH.key));
    kept.takeFloat(keyText(PlayerKeys::sfxVolume.key));
    kept.takeFloat(keyText(PlayerKeys::musicVolume.key));
    kept.takeFloat(keyText(PlayerKeys::sensitivity.key));
    kept.takeInt(keyText(PlayerKeys::installTimeStamp.key));
    return kept;
}

// Changes no entry, so it can be repeated. A key that was absent at the time of taking has no
// entry and is neither written nor deleted here.
void PaidForValues::putBack() const {
    for (const Entry& e : entries_) {
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // The match is on the exact type, since a bool would also convert to int. decay_t
                // strips the const reference, without which no branch would match. The last branch
                // is for the int list, so a new alternative in Value needs its own branch before
                // it.
                if constexpr (std::is_same_v<V, int32_t>) prefs().setInt(e.key, v);
                else if constexpr (std::is_same_v<V, float>) prefs().setFloat(e.key, v);
                else if constexpr (std::is_same_v<V, bool>) prefs().setBool(e.key, v);
                else if constexpr (std::is_same_v<V, std::string>) prefs().setString(e.key, v);
                else prefs().setIntList(e.key, v);
            },
            e.value);
    }
}
