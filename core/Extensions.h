#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/EnumNames.h"
#include "platform/Culture.h"
#include "platform/Random.h"

enum class DayOfWeek : int32_t { Sunday = 0, Monday = 1, Tuesday = 2, Wednesday = 3, Thursday = 4, Friday = 5, Saturday = 6 };
template <> struct EnumTraits<DayOfWeek> {
    static constexpr std::array<EnumEntry<DayOfWeek>, 7> entries{{{DayOfWeek::Sunday, "Sunday"}, {DayOfWeek::Monday, "Monday"}, {DayOfWeek::Tuesday, "Tuesday"}, {DayOfWeek::Wednesday, "Wednesday"}, {DayOfWeek::Thursday, "Thursday"}, {DayOfWeek::Friday, "Friday"}, {DayOfWeek::Saturday, "Saturday"}}};
};

class Extensions {
public:
    // The first date after `date` on `dayOfWeek`, a whole week on when it already is that day;
    // the time of day is kept.
    static engine::DateTime Next(const engine::DateTime& date, DayOfWeek dayOfWeek);

    static DayOfWeek dayOfWeek(const engine::DateTime& date);

    // The members of a JSON object with their JSON kinds; nothing when the text is not one.
    static std::optional<std::map<std::string, nlohmann::json>> dictionaryFromJson(const std::string& json);

    // In place, from the last element down; each call takes a fresh generator.
    template <typename T>
    static void Shuffle(std::vector<T>& list) {
        std::random_device device;
        Shuffle(list, device());
    }
    template <typename T>
    static void Shuffle(std::vector<T>& list, uint32_t seed) {
        // Its own instance: the shared generator must stay in step between online riders.
        engine::RandomGenerator random(seed);
        for (size_t n = list.size(); n > 1; --n) {
            size_t k = static_cast<size_t>(random.range(0, static_cast<int>(n)));
            using std::swap;
            swap(list[k], list[n - 1]);
        }
    }
};
