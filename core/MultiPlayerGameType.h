#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "core/Enums.h"
#include "platform/JsonFields.h"

// A colour of four bytes, as the game server writes it: {"r": 0-255, "g", "b", "a"}.
struct Color32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    bool operator==(const Color32&) const = default;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("r", s.r);
        v("g", s.g);
        v("b", s.b);
        v("a", s.a);
    }
};

// One online room, an entry of the synced settings' `gameTypes`.
struct MultiPlayerGameType {
    int32_t RoomID = 0;
    std::string Name;
    LevelType Level = LevelType::Village;
    int32_t VipLevel = 0;
    int32_t TargetPoint = 0;
    int32_t TargetDistance = 0;  // kilometres; 0 or less races to TargetPoint
    int32_t Bet = 0;
    Color32 Color;
    int32_t Online = 0;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("RoomID", s.RoomID);
        v("Name", s.Name);
        v("Level", s.Level);
        v("VipLevel", s.VipLevel);
        v("TargetPoint", s.TargetPoint);
        v("TargetDistance", s.TargetDistance);
        v("Bet", s.Bet);
        v("Color", s.Color);
        v("Online", s.Online);
    }
    static bool fromJson(const nlohmann::json& j, MultiPlayerGameType& out, std::string& error) {
        return engine::JsonFields::read(j, out, error);
    }
};
