#include "online/GameData.h"

#include <cmath>

#include "core/JsonFields.h"
#include "platform/Culture.h"
#include "platform/Scene.h"

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A float goes out as its shortest text ("1.1", not 1.100000023841858), which reads back
// as the same float.
OrderedJson floatJson(float value) {
    if (!std::isfinite(value)) return nullptr;
    auto shortest = engine::Culture::parseNumber(engine::Culture::number(value));
    return shortest ? OrderedJson(*shortest) : OrderedJson(static_cast<double>(value));
}

// Reads the fields of one server object: kinds checked, a missing key or null keeps the default.
struct ServerObject {
    const Json& object;
    std::string path;
    std::string& error;
    bool ok = true;

    std::string at(const char* key) const { return path.empty() ? key : path + "." + key; }

    const Json* find(const char* key) const {
        auto it = object.find(key);
        return it == object.end() || it->is_null() ? nullptr : &*it;
    }

    template <class T>
    void field(const char* key, T& out) {
        if (!ok) return;
        if (const Json* v = find(key)) ok = json_fields_detail::readValue(*v, out, at(key), UnknownKeys::Ignore, error);
    }

    template <class R>
    void record(const char* key, std::shared_ptr<R>& out) {
        if (!ok) return;
        const Json* v = find(key);
        if (!v) return;
        if (!v->is_object()) {
            error = at(key) + ": expected an object, got " + json_fields_detail::kindOf(*v);
            ok = false;
            return;
        }
        auto made = std::make_shared<R>();
        std::string inner;
        if (!R::fromJson(*v, *made, inner)) {
            error = at(key) + "." + inner;
            ok = false;
            return;
        }
        out = std::move(made);
    }
};

bool notAnObject(const Json& j, std::string& error) {
    if (j.is_object()) return false;
    error = "expected an object, got " + json_fields_detail::kindOf(j);
    return true;
}

bool blank(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

}  // namespace

MultiPlayerCarData::MultiPlayerCarData(std::string carModel, int32_t carPr, int32_t color, int32_t decalId,
                                       int32_t tireId, float maxSpeed, float braking, float handling,
                                       float acceleration, float nitro)
    : CarModel(std::move(carModel)),
      CarPR(carPr),
      ColorID(color),
      DecalID(decalId),
      TireID(tireId),
      MaxSpeed(maxSpeed),
      Braking(braking),
      Handling(handling),
      Acceleration(acceleration),
      Nitro(nitro) {}

OrderedJson MultiPlayerCarData::toJson() const {
    OrderedJson j = OrderedJson::object();
    j["CarModel"] = CarModel;
    j["CarPR"] = CarPR;
    j["ColorID"] = ColorID;
    j["DecalID"] = DecalID;
    j["TireID"] = TireID;
    j["MaxSpeed"] = floatJson(MaxSpeed);
    j["Braking"] = floatJson(Braking);
    j["Handling"] = floatJson(Handling);
    j["Acceleration"] = floatJson(Acceleration);
    j["Nitro"] = floatJson(Nitro);
    return j;
}

bool MultiPlayerCarData::isPlainModel(std::string_view model) {
    if (model.size() > kMaxModelLength) return false;
    for (char c : model) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

bool MultiPlayerCarData::fromJson(const Json& j, MultiPlayerCarData& out, std::string& error) {
    if (notAnObject(j, error)) return false;
    MultiPlayerCarData read;
    ServerObject o{j, "", error};
    o.field("CarModel", read.CarModel);
    o.field("CarPR", read.CarPR);
    o.field("ColorID", read.ColorID);
    o.field("DecalID", read.DecalID);
    o.field("TireID", read.TireID);
    o.field("MaxSpeed", read.MaxSpeed);
    o.field("Braking", read.Braking);
    o.field("Handling", read.Handling);
    o.field("Acceleration", read.Acceleration);
    o.field("Nitro", read.Nitro);
    if (!o.ok) return false;
    if (!isPlainModel(read.CarModel)) {
        error = "CarModel: not a plain model name";
        return false;
    }
    out = std::move(read);
    return true;
}

OrderedJson GameUserData::toJson() const {
    OrderedJson j = OrderedJson::object();
    j["UserID"] = UserID;
    j["Name"] = Name;
    j["Country"] = Country;
    j["Level"] = Level;
    j["Wins"] = Wins;
    j["PictureURL"] = PictureURL;
    j["CarData"] = CarData ? CarData->toJson() : OrderedJson(nullptr);
    return j;
}

bool GameUserData::fromJson(const Json& j, GameUserData& out, std::string& error) {
    if (notAnObject(j, error)) return false;
    GameUserData read;
    ServerObject o{j, "", error};
    o.field("UserID", read.UserID);
    o.field("Name", read.Name);
    o.field("Country", read.Country);
    o.field("Level", read.Level);
    o.field("Wins", read.Wins);
    o.field("PictureURL", read.PictureURL);
    o.record("CarData", read.CarData);
    if (!o.ok) return false;
    out = std::move(read);
    return true;
}

OrderedJson GameData::toJson() const {
    OrderedJson j = OrderedJson::object();
    j["GameID"] = GameID;
    j["RoomID"] = RoomID;
    j["IsPlayer1"] = IsPlayer1;
    j["Opponent"] = Opponent ? Opponent->toJson() : OrderedJson(nullptr);
    j["MultiplayerData"] = MultiplayerData ? MultiplayerData->toJson() : OrderedJson(nullptr);
    j["Seed"] = Seed;
    j["Speed"] = floatJson(Speed);
    return j;
}

bool GameData::fromJson(const Json& j, GameData& out, std::string& error) {
    if (notAnObject(j, error)) return false;
    GameData read;
    ServerObject o{j, "", error};
    o.field("GameID", read.GameID);
    o.field("RoomID", read.RoomID);
    o.field("IsPlayer1", read.IsPlayer1);
    o.record("Opponent", read.Opponent);
    o.record("MultiplayerData", read.MultiplayerData);
    o.field("Seed", read.Seed);
    o.field("Speed", read.Speed);
    if (!o.ok) return false;
    out = std::move(read);
    return true;
}

GameData::Read GameData::readAnswer(std::string_view text, std::shared_ptr<GameData>& out, std::string& error) {
    if (blank(text)) return Read::Nothing;
    if (text.size() > kMaxAnswerBytes) {
        error = "answer of " + std::to_string(text.size()) + " bytes is over the size limit";
        return Read::Invalid;
    }
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "answer is not JSON";
        return Read::Invalid;
    }
    if (j.is_null()) return Read::Nothing;
    auto match = std::make_shared<GameData>();
    if (!fromJson(j, *match, error)) return Read::Invalid;
    if (!match->MultiplayerData) {
        error = "the match has no ride";
        return Read::Invalid;
    }
    if (!match->Opponent) {
        error = "the match has no opponent";
        return Read::Invalid;
    }
    if (!match->Opponent->CarData || match->Opponent->CarData->CarModel.empty()) {
        error = "the opponent has no bike";
        return Read::Invalid;
    }
    out = std::move(match);
    return Read::Match;
}

void MultiPlayerReward::readFields(engine::FieldReader& r) {
    r.read("type", type);
    r.read("count", count);
}
