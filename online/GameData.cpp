/*
 * Converts the online match records to and from JSON and decides whether a server answer holds a
 * usable match. Every fromJson goes through one lenient reader, and toJson writes the fields each
 * record lists. readAnswer adds the checks on the whole answer: size first, then syntax, then the
 * parts a match must have.
 */
#include "online/GameData.h"

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A server answer: kinds checked, a missing key or null keeps the default, other keys ignored.
template <class R>
bool readAnswerRecord(const Json& j, R& out, std::string& error) {
    if (!j.is_object()) {
        error = "expected an object, got " + engine::JsonFields::kindOf(j);
        return false;
    }
    return engine::JsonFields::read(j, out, error, engine::FieldRules::lenient());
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

OrderedJson MultiPlayerCarData::toJson() const { return engine::JsonFields::write(*this); }

// The length is tested before the characters. A slash or a dot fails, so "../x" is refused and a
// model cannot lead to another folder when it becomes part of a template path.
bool MultiPlayerCarData::isPlainModel(std::string_view model) {
    if (model.size() > kMaxModelLength) return false;
    for (char c : model) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

void MultiPlayerCarData::fieldsRead(engine::FieldCheck& check) const {
    if (!isPlainModel(CarModel)) check.fail("CarModel", "not a plain model name");
}

bool MultiPlayerCarData::fromJson(const Json& j, MultiPlayerCarData& out, std::string& error) {
    return readAnswerRecord(j, out, error);
}

OrderedJson GameUserData::toJson() const { return engine::JsonFields::write(*this); }

bool GameUserData::fromJson(const Json& j, GameUserData& out, std::string& error) {
    return readAnswerRecord(j, out, error);
}

OrderedJson GameData::toJson() const { return engine::JsonFields::write(*this); }

bool GameData::fromJson(const Json& j, GameData& out, std::string& error) { return readAnswerRecord(j, out, error); }

GameData::Read GameData::readAnswer(std::string_view text, std::shared_ptr<GameData>& out, std::string& error) {
    // Blank text is tested before the size, so whitespace of any length counts as no match and not
    // as an error.
    if (blank(text)) return Read::Nothing;
    if (text.size() > kMaxAnswerBytes) {
        error = "answer of " + std::to_string(text.size()) + " bytes is over the size limit";
        return Read::Invalid;
    }
    // Parsing without exceptions reports bad syntax as a discarded value, which is distinct from a
    // valid JSON null.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "answer is not JSON";
        return Read::Invalid;
    }
    if (j.is_null()) return Read::Nothing;
    // The match is built in an object of its own and handed over only after the last check, so a
    // refused answer leaves the caller's match untouched.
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
    // An empty model counts as plain when the record is read, so a missing CarModel key gets this
    // far and has to be refused here.
    if (!match->Opponent->CarData || match->Opponent->CarData->CarModel.empty()) {
        error = "the opponent has no bike";
        return Read::Invalid;
    }
    out = std::move(match);
    return Read::Match;
}
