#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/EnumNames.h"
#include "platform/Scene.h"

// The kind of a road vehicle. LONG vehicles are ordinary traffic whose heading turns less
// during lane changes.
enum class AIType : int32_t { NORMAL = 0, SPORT = 1, LONG = 2, POLICE = 3, RACER = 4 };
template <> struct EnumTraits<AIType> {
    static constexpr std::array<EnumEntry<AIType>, 5> entries{{{AIType::NORMAL, "NORMAL"}, {AIType::SPORT, "SPORT"}, {AIType::LONG, "LONG"}, {AIType::POLICE, "POLICE"}, {AIType::RACER, "RACER"}}};
};

// One line of the traffic controller's vehicle list: the template "Traffic/" + name, how
// many copies of it the controller makes and the kind they get.
struct TrafficCar {
    std::string name;
    int32_t count = 0;
    AIType type = AIType::NORMAL;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("name", s.name);
        v("count", s.count);
        v("type", s.type);
    }
};
