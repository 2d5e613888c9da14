/*
 * Turns a ride into JSON and back, and deals its two byte streams out one fixed-size piece at a
 * time. Incoming text passes a size check, decoding, a second size check and a content check of
 * the whole stream before it reaches a field. On the reading side each Get call relies on its Has
 * test to guard the copy, then moves its own cursor. ResetIndexes must run before the same ride is
 * read a second time.
 */
#include "online/MultiplayerData.h"

#include <algorithm>

#include "platform/Base64.h"

namespace {

bool readStream(const nlohmann::json& v, std::vector<uint8_t>& out, std::string& why) {
    if (!v.is_string()) {
        why = "expected Base64 text";
        return false;
    }
    // get_ref binds to the string inside the JSON value without a copy and throws on other types,
    // which the test above rules out. The limit below works out to 4194304 / 3 * 4 * 2 = 11184808
    // characters.
    const auto& text = v.get_ref<const std::string&>();
    // Four characters per three bytes, with room for the line breaks kits put in.
    if (text.size() > MultiplayerData::kMaxStreamBytes / 3 * 4 * 2) {
        why = std::to_string(text.size()) + " characters is over the size limit";
        return false;
    }
    auto bytes = engine::Base64::decode(text);
    if (!bytes) {
        why = "not Base64 text";
        return false;
    }
    // The doubled allowance for line breaks means that text without them could still decode to
    // almost 8 MB, so the bytes are measured again.
    if (bytes->size() > MultiplayerData::kMaxStreamBytes) {
        why = std::to_string(bytes->size()) + " bytes is over the size limit";
        return false;
    }
    out = std::move(*bytes);
    return true;
}

}  // namespace

bool MultiplayerData::PositionStream::read(const nlohmann::json& v, std::vector<uint8_t>& out, std::string& why,
                                           const engine::FieldRules&) {
    // Decoded into a local, so a stream that fails the check leaves `out` as it was.
    std::vector<uint8_t> positions;
    if (!readStream(v, positions, why)) return false;
    if (auto problem = CarPositionData::check(positions)) {
        why = *problem;
        return false;
    }
    out = std::move(positions);
    return true;
}

nlohmann::ordered_json MultiplayerData::PositionStream::write(const std::vector<uint8_t>& bytes) {
    return engine::Base64::encode(bytes);
}

bool MultiplayerData::EventStream::read(const nlohmann::json& v, std::optional<std::vector<uint8_t>>& out,
                                        std::string& why, const engine::FieldRules&) {
    if (v.is_null()) {
        out.reset();
        return true;
    }
    std::vector<uint8_t> events;
    if (!readStream(v, events, why)) return false;
    // The leading :: selects the class; in this scope the plain name is MultiplayerData's data
    // member.
    if (auto problem = ::IngameData::check(events)) {
        why = *problem;
        return false;
    }
    out = std::move(events);
    return true;
}

nlohmann::ordered_json MultiplayerData::EventStream::write(const std::optional<std::vector<uint8_t>>& bytes) {
    return bytes ? nlohmann::ordered_json(engine::Base64::encode(*bytes)) : nullptr;
}

MultiplayerData::MultiplayerData(std::vector<uint8_t> opponentPositions, std::optional<std::vector<uint8_t>> ingameData)
    : OpponentPositions(std::move(opponentPositions)), IngameData(std::move(ingameData)) {}

void MultiplayerData::ResetIndexes() {
    OpponentPositionsIndex = 0;
    IngameDataIndex = 0;
}

bool MultiplayerData::HasPositionDataLeft() const {
    // With 20-byte samples in 50 bytes, cursors 0 and 20 pass and 40 fails, as 60 > 50. Adding on
    // the left avoids the unsigned wrap that size() - LENGTH would give on a short stream.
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
    // Moved before decoding, so a null result can mean a refused record as well as the end. Loop
    // on HasIngameDataLeft, not on the pointer.
    IngameDataIndex += ::IngameData::LENGTH;
    return ::IngameData::Deserialize(record);
}

nlohmann::ordered_json MultiplayerData::toJson() const { return engine::JsonFields::write(*this); }

bool MultiplayerData::fromJson(const nlohmann::json& j, MultiplayerData& out, std::string& error) {
    if (!j.is_object()) {
        error = "expected an object";
        return false;
    }
    return engine::JsonFields::read(j, out, error, engine::FieldRules::lenient());
}
