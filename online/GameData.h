#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "online/MultiplayerData.h"
#include "platform/EnumNames.h"
#include "platform/JsonFields.h"

namespace engine {
class RenderTexture;
}  // namespace engine

// The records of an online match. In JSON the keys are the field names, written in the order
// below; enums are their numbers and byte arrays Base64 text. Reading the server's answers
// checks every value's kind; a missing key or a null keeps the field's default (nested records
// stay absent) and keys that match no field are ignored.

// A bike as the two sides describe it to each other: the looks the race builds the opponent
// from, and the upgraded stats carried for the server.
struct MultiPlayerCarData {
    // A model names a template ("Cars/" + model), so only plain names are taken from outside.
    static constexpr size_t kMaxModelLength = 64;

    std::string CarModel;
    int32_t CarPR = 0;
    int32_t ColorID = 0;
    int32_t DecalID = 0;
    int32_t TireID = 0;
    float MaxSpeed = 0;
    float Braking = 0;
    float Handling = 0;
    float Acceleration = 0;
    float Nitro = 0;

    MultiPlayerCarData() = default;
    MultiPlayerCarData(std::string carModel, int32_t carPr, int32_t color, int32_t decalId, int32_t tireId,
                       float maxSpeed, float braking, float handling, float acceleration, float nitro);

    bool operator==(const MultiPlayerCarData&) const = default;

    // Floats go out in their shortest text.
    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("CarModel", s.CarModel);
        v("CarPR", s.CarPR);
        v("ColorID", s.ColorID);
        v("DecalID", s.DecalID);
        v("TireID", s.TireID);
        v("MaxSpeed", engine::as<engine::ShortestFloat>(s.MaxSpeed));
        v("Braking", engine::as<engine::ShortestFloat>(s.Braking));
        v("Handling", engine::as<engine::ShortestFloat>(s.Handling));
        v("Acceleration", engine::as<engine::ShortestFloat>(s.Acceleration));
        v("Nitro", engine::as<engine::ShortestFloat>(s.Nitro));
    }
    // Refuses a model that is not plain.
    void fieldsRead(engine::FieldCheck& check) const;

    // Exactly the ten keys from "CarModel" to "Nitro".
    nlohmann::ordered_json toJson() const;
    std::string toJsonText() const { return toJson().dump(); }
    // On failure `out` is left as it was and `error` names the field.
    static bool fromJson(const nlohmann::json& j, MultiPlayerCarData& out, std::string& error);
    // Letters, digits, '_' and '-', at most kMaxModelLength; empty counts as plain too.
    static bool isPlainModel(std::string_view model);
};

// The opponent of a match.
struct GameUserData {
    int32_t UserID = 0;
    std::string Name;
    std::string Country;
    int32_t Level = 0;
    int32_t Wins = 0;
    std::string PictureURL;
    // Held at run time only, never in JSON; a rematch carries it over to the new match.
    std::shared_ptr<engine::RenderTexture> PictureTexture;
    std::shared_ptr<MultiPlayerCarData> CarData;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("UserID", s.UserID);
        v("Name", s.Name);
        v("Country", s.Country);
        v("Level", s.Level);
        v("Wins", s.Wins);
        v("PictureURL", s.PictureURL);
        v("CarData", s.CarData);
    }

    nlohmann::ordered_json toJson() const;
    static bool fromJson(const nlohmann::json& j, GameUserData& out, std::string& error);
};

// One online match as the game server hands it out.
struct GameData {
    // A whole answer beyond this is refused before it is parsed: two capped streams in Base64
    // and the small fields fit well inside.
    static constexpr size_t kMaxAnswerBytes = size_t{16} << 20;

    int32_t GameID = 0;
    int32_t RoomID = 0;
    bool IsPlayer1 = false;
    std::shared_ptr<GameUserData> Opponent;
    std::shared_ptr<::MultiplayerData> MultiplayerData;
    int32_t Seed = 0;
    float Speed = 0;
    // Set by the race when the player passes the target; never read from or written to JSON,
    // so no answer can finish the player's race for them.
    bool SelfFinished = false;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("GameID", s.GameID);
        v("RoomID", s.RoomID);
        v("IsPlayer1", s.IsPlayer1);
        v("Opponent", s.Opponent);
        v("MultiplayerData", s.MultiplayerData);
        v("Seed", s.Seed);
        v("Speed", engine::as<engine::ShortestFloat>(s.Speed));
    }

    nlohmann::ordered_json toJson() const;
    static bool fromJson(const nlohmann::json& j, GameData& out, std::string& error);

    enum class Read { Nothing, Match, Invalid };
    // A find-game or rematch answer: empty text or JSON null is no match. A match must come
    // with an opponent riding a named bike and with a ride; anything else is Invalid with the
    // reason in `error`. `out` is set only for Match.
    static Read readAnswer(std::string_view text, std::shared_ptr<GameData>& out, std::string& error);
};

// A season tier reward, set on the season panels in the scene.
enum class MultiPlayerRewardTypes : int32_t { COIN = 0, SILVER_CASE = 1, GOLD_CASE = 2 };
template <> struct EnumTraits<MultiPlayerRewardTypes> {
    static constexpr std::array<EnumEntry<MultiPlayerRewardTypes>, 3> entries{
        {{MultiPlayerRewardTypes::COIN, "COIN"},
         {MultiPlayerRewardTypes::SILVER_CASE, "SILVER_CASE"},
         {MultiPlayerRewardTypes::GOLD_CASE, "GOLD_CASE"}}};
};

struct MultiPlayerReward {
    MultiPlayerRewardTypes type = MultiPlayerRewardTypes::COIN;
    int32_t count = 0;  // coins of a COIN reward; not read for the cases

    bool operator==(const MultiPlayerReward&) const = default;
    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("type", s.type);
        v("count", s.count);
    }
};
