#include "online/MultiplayerData.h"

#include <algorithm>

#include "platform/Base64.h"

namespace {

// Base64 text of a stream, decoded and capped; the error names the key.
bool readStream(const nlohmann::json& v, const char* key, std::vector<uint8_t>& out, std::string& error) {
    if (!v.is_string()) {
        error = std::string(key) + ": expected Base64 text";
        return false;
    }
    const auto& text = v.get_ref<const std::string&>();
    // Four characters per three bytes, with room for the line breaks kits put in.
    if (text.size() > MultiplayerData::kMaxStreamBytes / 3 * 4 * 2) {
        error = std::string(key) + ": " + std::to_string(text.size()) + " characters is over the size limit";
        return false;
    }
    auto bytes = engine::Base64::decode(text);
    if (!bytes) {
        error = std::string(key) + ": not Base64 text";
        return false;
    }
    if (bytes->size() > MultiplayerData::kMaxStreamBytes) {
        error = std::string(key) + ": " + std::to_string(bytes->size()) + " bytes is over the size limit";
        return false;
    }
    out = std::move(*bytes);
    return true;
}

}  // namespace

MultiplayerData::MultiplayerData(std::vector<uint8_t> opponentPositions, std::optional<std::vector<uint8_t>> ingameData)
    : OpponentPositions(std::move(opponentPositions)), IngameData(std::move(ingameData)) {}

void MultiplayerData::ResetIndexes() {
    OpponentPositionsIndex = 0;
    IngameDataIndex = 0;
}

bool MultiplayerData::HasPositionDataLeft() const {
    return OpponentPositionsIndex + CarPositionData::LENGTH <= OpponentPositions.size();
}

std::shared_ptr<CarPositionData> MultiplayerData::GetNextOppponentPosition() {
    if (!HasPositionDataLeft()) return nullptr;
    std::array<uint8_t, CarPositionData::LENGTH> sample{};
    std::copy_n(OpponentPositions.begin() + static_cast<std::ptrdiff_t>(OpponentPositionsIndex), sample.size(),
                sample.begin());
    OpponentPositionsIndex += CarPositionData::LENGTH;
    return std::make_shared<CarPositionData>(sample);
}

bool MultiplayerData::HasIngameDataLeft() const {
    return IngameData && IngameDataIndex + ::IngameData::LENGTH <= IngameData->size();
}

std::shared_ptr<::IngameData> MultiplayerData::GetNextIngameData() {
    if (!HasIngameDataLeft()) return nullptr;
    ::IngameData::Bytes record{};
    std::copy_n(IngameData->begin() + static_cast<std::ptrdiff_t>(IngameDataIndex), record.size(), record.begin());
    IngameDataIndex += ::IngameData::LENGTH;
    return ::IngameData::Deserialize(record);
}

nlohmann::ordered_json MultiplayerData::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["OpponentPositions"] = engine::Base64::encode(OpponentPositions);
    j["IngameData"] = IngameData ? nlohmann::ordered_json(engine::Base64::encode(*IngameData)) : nullptr;
    return j;
}

bool MultiplayerData::fromJson(const nlohmann::json& j, MultiplayerData& out, std::string& error) {
    if (!j.is_object()) {
        error = "expected an object";
        return false;
    }
    std::vector<uint8_t> positions;
    if (auto it = j.find("OpponentPositions"); it != j.end() && !it->is_null()) {
        if (!readStream(*it, "OpponentPositions", positions, error)) return false;
        if (auto problem = CarPositionData::check(positions)) {
            error = "OpponentPositions: " + *problem;
            return false;
        }
    }
    std::optional<std::vector<uint8_t>> events;
    if (auto it = j.find("IngameData"); it != j.end() && !it->is_null()) {
        events.emplace();
        if (!readStream(*it, "IngameData", *events, error)) return false;
        if (auto problem = ::IngameData::check(*events)) {
            error = "IngameData: " + *problem;
            return false;
        }
    }
    out = MultiplayerData(std::move(positions), std::move(events));
    return true;
}
