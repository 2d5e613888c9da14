#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "online/IngameData.h"
#include "platform/JsonFields.h"

// One downloaded ride: the opponent's position stream and event stream, with a read cursor
// into each. The race reads samples and records in order, each once.
class MultiplayerData {
public:
    // Far above any real ride (ten minutes at ten samples a second is 120 KB), so a hostile
    // answer cannot make the game hold or decode megabytes of nonsense.
    static constexpr size_t kMaxStreamBytes = size_t{4} << 20;

    std::vector<uint8_t> OpponentPositions;
    // Absent when the ride came without events; reads as empty.
    std::optional<std::vector<uint8_t>> IngameData;

    MultiplayerData() = default;
    MultiplayerData(std::vector<uint8_t> opponentPositions, std::optional<std::vector<uint8_t>> ingameData);

    void ResetIndexes();

    // Only whole samples and records are read; trailing bytes that make none are left alone.
    bool HasPositionDataLeft() const;
    // The next sample and the cursor 20 bytes on; nothing when no whole sample is left.
    std::shared_ptr<CarPositionData> GetNextOppponentPosition();
    bool HasIngameDataLeft() const;
    // The next record, the cursor 11 bytes on even when the record is refused (then nothing).
    std::shared_ptr<::IngameData> GetNextIngameData();

    size_t opponentPositionsIndex() const { return OpponentPositionsIndex; }
    size_t ingameDataIndex() const { return IngameDataIndex; }

    // {"OpponentPositions": Base64, "IngameData": Base64 or null}; the cursors never travel.
    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("OpponentPositions", engine::as<PositionStream>(s.OpponentPositions));
        v("IngameData", engine::as<EventStream>(s.IngameData));
    }
    nlohmann::ordered_json toJson() const;
    // Checks both streams whole (Base64, size cap, whole samples and records, known types,
    // finite numbers) before `out` changes. A missing or null "OpponentPositions" is an
    // empty stream; a missing or null "IngameData" is no event stream; other keys are ignored.
    static bool fromJson(const nlohmann::json& j, MultiplayerData& out, std::string& error);

private:
    // Base64 text, decoded under the size cap and checked whole; the reason names no key.
    struct PositionStream {
        static bool read(const nlohmann::json& v, std::vector<uint8_t>& out, std::string& why,
                         const engine::FieldRules& rules);
        static nlohmann::ordered_json write(const std::vector<uint8_t>& bytes);
    };
    struct EventStream {
        static bool read(const nlohmann::json& v, std::optional<std::vector<uint8_t>>& out, std::string& why,
                         const engine::FieldRules& rules);
        static nlohmann::ordered_json write(const std::optional<std::vector<uint8_t>>& bytes);
    };

    size_t OpponentPositionsIndex = 0;
    size_t IngameDataIndex = 0;
};
