/*
 * Turns a progress record into JSON text or UTF-16 bytes and back. Writing fills an ordered JSON
 * object field by field and dumps it as text. Reading checks the size, parses, and then passes the
 * members through one reader that keeps the first error it meets; after that error the remaining
 * reads do nothing. The record being filled is a local, handed out only if the reader ends without
 * an error, so a rejected text never yields a half-filled record. The byte forms wrap the text
 * forms.
 */
#include "core/SnapshotData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/TextEncoding.h"

namespace {
// This is 65536. fromJson compares it with the length of the text in bytes, and fromBytes doubles
// it to 131072 because a UTF-16 code unit takes two bytes.
constexpr size_t kMaxTextBytes = 64 * 1024;
constexpr std::string_view kBonusEnding = "_bonus";

// Applying it twice changes nothing: "x_race3" becomes "x_race3_bonus", and that key comes back as
// it is. The size test must come first, because for a shorter key the subtraction would wrap round
// to a huge offset and substr would throw.
std::string withBonusEnding(const std::string& key) {
    const bool ends = key.size() >= kBonusEnding.size() &&
                      std::string_view(key).substr(key.size() - kBonusEnding.size()) == kBonusEnding;
    return ends ? key : key + std::string(kBonusEnding);
}

// Ordered both ways: the bikes come in catalogue order and go back out in it.
using Json = nlohmann::ordered_json;

// Through the float's shortest text, so 2.1f is written 2.1 and reads back as the same float.
double shortestDouble(float value) {
    char buf[64];
    // The shortest form of a float fits easily in 64 characters, so the result needs no error
    // check.
    auto printed = std::to_chars(buf, buf + sizeof buf, value);
    // A plain cast of 2.1f gives about 2.0999999046325684, and the JSON would show all of it.
    // Parsing the text "2.1" as a double gives the double nearest to 2.1 instead. The cast value
    // stays only if from_chars cannot read the text.
    double out = static_cast<double>(value);
    std::from_chars(buf, printed.ptr, out);
    return out;
}

// Supplies the "got ..." half of the error messages, in the same words that the reader uses for
// the expected kind.
std::string kindOf(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::object: return "object";
        case Json::value_t::array: return "array";
        case Json::value_t::string: return "text";
        case Json::value_t::boolean: return "bool";
        // The parser stores a non-negative whole number as unsigned and a negative one as signed,
        // so both must answer the same word.
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer";
        case Json::value_t::number_float: return "number";
        default: return "nothing";
    }
}

// A map key written as a whole number: decimal digits, no sign, no leading zeros.
std::optional<int32_t> parseKeyNumber(std::string_view key) {
    // Lets "0" through but refuses "07", which would otherwise land on the same entry as "7".
    if (key.empty() || (key.size() > 1 && key[0] == '0')) return std::nullopt;
    int32_t out = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), out);
    // from_chars stops at the first character it cannot use, so "12a" is caught by the end test,
    // while "2147483648" is one too large for int32_t and is caught by the error code.
    if (ec != std::errc() || end != key.data() + key.size() || out < 0) return std::nullopt;
    return out;
}

// Reads typed members out of one JSON object and remembers the first error. A value that fails its
// check leaves the output argument as it was. The object is held by reference, so it must outlive
// the reader.
class Reader {
public:
    explicit Reader(const Json& object) : object_(object) {}

    const std::string& error() const { return error_; }
    // An empty text stands for "no error". A recorded error is never empty, because fail puts at
    // least the separator into it.
    bool ok() const { return error_.empty(); }

    void integer(const char* name, int32_t& out) {
        if (const Json* v = member(name)) integer(*v, name, out);
    }
    // Takes a value already in hand, which is how the map callbacks use it; the form above looks
    // the member up by name first. The second argument only serves the error message.
    void integer(const Json& v, const std::string& where, int32_t& out) {
        // True for both signed and unsigned storage. A number written 5.0 is parsed as a float and
        // is refused here, even though its value is whole.
        if (!v.is_number_integer()) return wrongKind(where, "integer", v);
        // An unsigned value is compared as uint64_t, since one above the int64_t maximum would
        // turn negative if read as signed and could slip past the test. 2147483647 fits,
        // 2147483648 does not.
        const bool fits = v.is_number_unsigned()
                              ? v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                              : v.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                    v.get<int64_t>() <= std::numeric_limits<int32_t>::max();
        if (!fits) return fail(where, "integer out of range");
        out = static_cast<int32_t>(v.get<int64_t>());
    }

    void number(const char* name, float& out) {
        const Json* v = member(name);
        if (!v) return;
        if (!v->is_number()) return wrongKind(name, "number", *v);
        const double d = v->get<double>();
        // The range is tested while the value is still a double, because casting a double beyond
        // the float range is undefined. 1e39 is refused, as the largest float is about 3.4e38.
        // Whole numbers are accepted as well, so a level written as 3 reads as 3.0.
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
            return fail(name, "number out of range");
        out = static_cast<float>(d);
    }

    // With required set to false a missing member is no error and the output keeps its value, so
    // the caller can put a default there beforehand.
    void flag(const char* name, bool& out, bool required = true) {
        if (const Json* v = member(name, required)) flag(*v, name, out);
    }
    void flag(const Json& v, const std::string& where, bool& out) {
        if (!v.is_boolean()) return wrongKind(where, "bool", v);
        out = v.get<bool>();
    }

    // The saving side writes null for a text it does not have.
    void text(const char* name, std::string& out) {
        const Json* v = member(name);
        if (!v) return;
        if (v->is_null()) {
            out.clear();
            return;
        }
        if (!v->is_string()) return wrongKind(name, "text", *v);
        out = v->get<std::string>();
    }

    // A missing or null map reads as empty, except where the caller keeps "none" apart.
    template <typename Entry>
    bool map(const char* name, Entry&& entry) {
        // True means the map was there and all its entries passed. False covers both an error and
        // a missing or null map, so a caller that must tell these apart has to ask ok() as well.
        if (!ok()) return false;
        auto it = object_.find(name);
        if (it == object_.end() || it->is_null()) return false;
        if (!it->is_object()) {
            wrongKind(name, "object", *it);
            return false;
        }
        // The ok() in the condition ends the walk at the first bad entry. Entries before it have
        // already reached the callback, so whatever the callback filled counts only while ok()
        // holds.
        for (auto e = it->begin(); e != it->end() && ok(); ++e) entry(e.key(), e.value());
        return ok();
    }

    // The first error wins and later ones are dropped, so the log names the original cause. A text
    // in place of a number gives "Coins: expected integer, got text".
    void fail(const std::string& where, const std::string& reason) {
        if (ok()) error_ = where + ": " + reason;
    }
    void wrongKind(const std::string& where, const char* expected, const Json& v) {
        fail(where, std::string("expected ") + expected + ", got " + kindOf(v));
    }

private:
    // Answers null after an earlier error as well as for a missing member, so the callers just
    // return. This is what turns the reads by name into no-ops once something has failed.
    const Json* member(const char* name, bool required = true) {
        if (!ok()) return nullptr;
        auto it = object_.find(name);
        if (it == object_.end()) {
            if (required) fail(name, "missing");
            return nullptr;
        }
        return &*it;
    }

    const Json& object_;
    std::string error_;
};
}  // namespace

std::string GameSnapshotData::quoted(std::string_view text) {
    constexpr size_t kShown = 40;
    std::string out = "\"";
    // The cast matters where char is signed: bytes of 0x80 and above would be negative there,
    // count as below 0x20, and turn every non-ASCII letter into question marks.
    for (char c : text.substr(0, kShown)) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return out + (text.size() > kShown ? "...\"" : "\"");
}

// The order of the assignments is the order in the text. A new field needs a line here and a read
// in fromJson under the same name, and if that read is required, records saved before the field
// existed are rejected.
std::string GameSnapshotData::toJson() const {
    Json j = Json::object();
    j["UserID"] = UserID;
    j["PlayerName"] = PlayerName;
    j["Country"] = Country;
    j["Level"] = shortestDouble(Level);
    j["Coins"] = Coins;
    j["Tickets"] = Tickets;
    j["CurrentMissionID"] = CurrentMissionID;
    j["VipPoint"] = VipPoint;
    j["FirstLaunchVersion"] = FirstLaunchVersion;
    j["OfferRateCompleted"] = OfferRateCompleted;
    j["OfferFacebookCompleted"] = OfferFacebookCompleted;
    j["OfferTwitterCompleted"] = OfferTwitterCompleted;
    j["OfferSigninCompleted"] = OfferSigninCompleted;
    j["OfferAppCompleted"] = OfferAppCompleted;
    j["CustomizableModeLocked"] = CustomizableModeLocked;
    j["LastSelectedCarModel"] = LastSelectedCarModel;
    // The ordered object keeps its members in a vector, so adding another member to j can move the
    // ones already there. Each nested map is therefore filled completely before the next name is
    // added; do not use this reference further down.
    Json& cars = j["purchasedCars"] = Json::object();
    for (const auto& [model, owned] : purchasedCars) cars[model] = owned;
    Json& missions = j["collectedMissions"] = Json::object();
    // JSON member names are texts, so mission 12 is stored under "12", the form that
    // parseKeyNumber accepts.
    for (const auto& [id, collected] : collectedMissions) missions[std::to_string(id)] = collected;
    if (currentRaceIdByLevel) {
        Json& races = j["currentRaceIdByLevel"] = Json::object();
        for (const auto& [map, id] : *currentRaceIdByLevel) races[std::to_string(toInt(map))] = id;
    } else {
        // Null keeps "no map at all" apart from an empty map, which is written as {}. fromJson
        // turns the two back into the same two states.
        j["currentRaceIdByLevel"] = nullptr;
    }
    Json& bonus = j["raceBonusStateByLevel"] = Json::object();
    for (const auto& [key, state] : raceBonusStateByLevel) bonus[key] = state;
    j["shouldDisplayTutorialForControls"] = shouldDisplayTutorialForControls;
    j["shouldDisplayTutorialForHighSpeed"] = shouldDisplayTutorialForHighSpeed;
    j["shouldDisplayTutorialForFrontLift"] = shouldDisplayTutorialForFrontLift;
    j["shouldDisplayTutorialForNitro"] = shouldDisplayTutorialForNitro;
    j["shouldDisplayScenarioVideo"] = shouldDisplayScenarioVideo;
    j["shouldDisplayTrainerForScenario"] = shouldDisplayTrainerForScenario;
    j["shouldDisplayTrainerForFirstMotoBuy"] = shouldDisplayTrainerForFirstMotoBuy;
    j["shouldDisplayFirstRaceFromGarage"] = shouldDisplayFirstRaceFromGarage;
    j["shouldDisplayTrainerForMap"] = shouldDisplayTrainerForMap;
    j["shouldDisplayFirstRaceFromMap"] = shouldDisplayFirstRaceFromMap;
    j["shouldDisplayTrainerForFreeMode"] = shouldDisplayTrainerForFreeMode;
    j["shouldDisplayTrainerForPoliceMode"] = shouldDisplayTrainerForPoliceMode;
    j["shouldDisplayRaceForPoliceMode"] = shouldDisplayRaceForPoliceMode;
    j["shouldDisplayTrainerForCustomizableMode"] = shouldDisplayTrainerForCustomizableMode;
    j["shouldDisplayTrainerForOnlineMode"] = shouldDisplayTrainerForOnlineMode;
    j["shouldDisplayTrainerForCaseOpen"] = shouldDisplayTrainerForCaseOpen;
    j["shouldDisplayTrainerForPolice"] = shouldDisplayTrainerForPolice;
    j["shouldDisplayTrainerForUpgrade"] = shouldDisplayTrainerForUpgrade;
    j["shouldDisplayTrainerForFinalRace"] = shouldDisplayTrainerForFinalRace;
    j["shouldDisplayTrainerForTheEnd"] = shouldDisplayTrainerForTheEnd;
    j["shouldDisplayTutorialForGangSelect"] = shouldDisplayTutorialForGangSelect;
    j["shouldDisplayTrainerForFreeMod"] = shouldDisplayTrainerForFreeMod;
    j["controlTutorialStpes"] = controlTutorialStpes;
    // A damaged stored text must not make the save throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<GameSnapshotData> GameSnapshotData::fromJson(std::string_view text) {
    // Logs the reason and answers the empty optional, so each failing check below ends in a single
    // return and one log line.
    auto reject = [](const std::string& reason) -> std::optional<GameSnapshotData> {
        engine::Debug::LogWarning("Cloud snapshot rejected, nothing restored: " + reason);
        return std::nullopt;
    };
    // A real snapshot is a few kilobytes; the cap keeps a hostile one from costing a long parse.
    if (text.size() > kMaxTextBytes) return reject("text longer than " + std::to_string(kMaxTextBytes) + " bytes");
    // The last argument turns exceptions off: broken syntax gives a discarded value, which the
    // next line tests.
    const Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return reject("not JSON");
    if (!j.is_object()) return reject("expected an object, got " + kindOf(j));

    GameSnapshotData s;
    Reader r(j);
    r.integer("UserID", s.UserID);
    r.text("PlayerName", s.PlayerName);
    r.text("Country", s.Country);
    r.number("Level", s.Level);
    r.integer("Coins", s.Coins);
    r.integer("Tickets", s.Tickets);
    r.integer("CurrentMissionID", s.CurrentMissionID);
    r.integer("VipPoint", s.VipPoint);
    r.text("FirstLaunchVersion", s.FirstLaunchVersion);
    r.flag("OfferRateCompleted", s.OfferRateCompleted);
    r.flag("OfferFacebookCompleted", s.OfferFacebookCompleted);
    r.flag("OfferTwitterCompleted", s.OfferTwitterCompleted);
    r.flag("OfferSigninCompleted", s.OfferSigninCompleted);
    r.text("OfferAppCompleted", s.OfferAppCompleted);
    r.flag("CustomizableModeLocked", s.CustomizableModeLocked);
    r.text("LastSelectedCarModel", s.LastSelectedCarModel);
    r.map("purchasedCars", [&](const std::string& model, const Json& v) {
        bool owned = false;
        r.flag(v, "purchasedCars." + GameSnapshotData::quoted(model), owned);
        // Appending keeps the order of the record. After a wrong kind the entry is still added as
        // false, but the error in the reader then rejects the whole record.
        s.purchasedCars.emplace_back(model, owned);
    });
    r.map("collectedMissions", [&](const std::string& key, const Json& v) {
        const auto id = parseKeyNumber(key);
        if (!id) return r.fail("collectedMissions", "key " + GameSnapshotData::quoted(key) + " is not a mission id");
        // The index operator creates the entry as false before the flag is checked, which does no
        // harm because a failed check discards the record.
        r.flag(v, "collectedMissions." + GameSnapshotData::quoted(key), s.collectedMissions[*id]);
    });
    std::map<LevelType, int32_t> races;
    const bool hasRaces = r.map("currentRaceIdByLevel", [&](const std::string& key, const Json& v) {
        const auto n = parseKeyNumber(key);
        // Two steps can fail here: the key may not be a number, or the number may not belong to a
        // LevelType. Both end in the same message.
        const auto map = n ? enumFromInt<LevelType>(*n) : std::nullopt;
        if (!map) return r.fail("currentRaceIdByLevel", "key " + GameSnapshotData::quoted(key) + " is no map number");
        r.integer(v, "currentRaceIdByLevel." + GameSnapshotData::quoted(key), races[*map]);
    });
    // This check must come before hasRaces is used. Once errors are ruled out, false can only mean
    // that the map was missing or null.
    if (!r.ok()) return reject(r.error());
    // An empty {} still counts as present and gives an empty map. The reset is needed for the
    // other case, because the field starts out holding an empty map, not none.
    if (hasRaces)
        s.currentRaceIdByLevel = std::move(races);
    else
        s.currentRaceIdByLevel.reset();
    r.map("raceBonusStateByLevel", [&](const std::string& key, const Json& v) {
        bool state = false;
        r.flag(v, "raceBonusStateByLevel." + GameSnapshotData::quoted(key), state);
        // The ending is added before the search, so both spellings meet in one entry. With
        // "x_race2" true and then "x_race2_bonus" false, the first adds "x_race2_bonus" as true
        // and the second finds it and leaves it true.
        const std::string written = withBonusEnding(key);
        auto same = std::find_if(s.raceBonusStateByLevel.begin(), s.raceBonusStateByLevel.end(),
                                 [&](const auto& e) { return e.first == written; });
        if (same != s.raceBonusStateByLevel.end())
            same->second = same->second || state;
        else
            s.raceBonusStateByLevel.emplace_back(written, state);
    });
    r.flag("shouldDisplayTutorialForControls", s.shouldDisplayTutorialForControls);
    r.flag("shouldDisplayTutorialForHighSpeed", s.shouldDisplayTutorialForHighSpeed);
    r.flag("shouldDisplayTutorialForFrontLift", s.shouldDisplayTutorialForFrontLift);
    r.flag("shouldDisplayTutorialForNitro", s.shouldDisplayTutorialForNitro);
    r.flag("shouldDisplayScenarioVideo", s.shouldDisplayScenarioVideo);
    r.flag("shouldDisplayTrainerForScenario", s.shouldDisplayTrainerForScenario);
    r.flag("shouldDisplayTrainerForFirstMotoBuy", s.shouldDisplayTrainerForFirstMotoBuy);
    r.flag("shouldDisplayFirstRaceFromGarage", s.shouldDisplayFirstRaceFromGarage);
    r.flag("shouldDisplayTrainerForMap", s.shouldDisplayTrainerForMap);
    r.flag("shouldDisplayFirstRaceFromMap", s.shouldDisplayFirstRaceFromMap);
    r.flag("shouldDisplayTrainerForFreeMode", s.shouldDisplayTrainerForFreeMode);
    r.flag("shouldDisplayTrainerForPoliceMode", s.shouldDisplayTrainerForPoliceMode);
    r.flag("shouldDisplayRaceForPoliceMode", s.shouldDisplayRaceForPoliceMode);
    r.flag("shouldDisplayTrainerForCustomizableMode", s.shouldDisplayTrainerForCustomizableMode);
    r.flag("shouldDisplayTrainerForOnlineMode", s.shouldDisplayTrainerForOnlineMode);
    r.flag("shouldDisplayTrainerForCaseOpen", s.shouldDisplayTrainerForCaseOpen);
    r.flag("shouldDisplayTrainerForPolice", s.shouldDisplayTrainerForPolice);
    r.flag("shouldDisplayTrainerForUpgrade", s.shouldDisplayTrainerForUpgrade);
    r.flag("shouldDisplayTrainerForFinalRace", s.shouldDisplayTrainerForFinalRace);
    r.flag("shouldDisplayTrainerForTheEnd", s.shouldDisplayTrainerForTheEnd);
    r.flag("shouldDisplayTutorialForGangSelect", s.shouldDisplayTutorialForGangSelect);
    // Not read by the restore, so an older record without it is still whole.
    s.shouldDisplayTrainerForFreeMod = s.shouldDisplayTrainerForFreeMode;
    // Passing false lets a missing member keep the value copied just above, so that copy has to
    // come after shouldDisplayTrainerForFreeMode has been read. A member that is present must
    // still be a bool.
    r.flag("shouldDisplayTrainerForFreeMod", s.shouldDisplayTrainerForFreeMod, false);
    r.integer("controlTutorialStpes", s.controlTutorialStpes);
    // Catches errors from the reads since the earlier check; until this point s may be only partly
    // filled.
    if (!r.ok()) return reject(r.error());
    return s;
}

std::vector<uint8_t> GameSnapshotData::toBytes() const { return engine::toUtf16LE(toJson()); }

std::optional<GameSnapshotData> GameSnapshotData::fromBytes(const std::vector<uint8_t>& bytes) {
    // The text cap of fromJson, in code units, before anything is decoded.
    if (bytes.size() > 2 * kMaxTextBytes) {
        engine::Debug::LogWarning("Cloud snapshot rejected, nothing restored: " + std::to_string(bytes.size()) +
                                  " bytes is longer than any snapshot");
        return std::nullopt;
    }
    auto text = engine::fromUtf16LE(bytes);
    if (!text) {
        engine::Debug::LogWarning("Cloud snapshot rejected, nothing restored: " + std::to_string(bytes.size()) +
                                  " bytes are no UTF-16 text");
        return std::nullopt;
    }
    // No log line is needed here, because fromJson writes its own when it rejects the text.
    return fromJson(*text);
}
