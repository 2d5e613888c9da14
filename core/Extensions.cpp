/*
 * Works out weekdays and later dates from a day number, and turns the text of a JSON object into a
 * map of its members.
 */
#include "core/Extensions.h"

#include <chrono>

DayOfWeek Extensions::dayOfWeek(const engine::DateTime& date) {
    using namespace std::chrono;
    // Day 0 is taken as 1970-01-01, a Thursday (4). c_encoding counts Sunday as 0 to Saturday as
    // 6, as the enum does.
    return static_cast<DayOfWeek>(weekday{sys_days{days{date.dayNumber()}}}.c_encoding());
}

engine::DateTime Extensions::Next(const engine::DateTime& date, DayOfWeek weekday) {
    int diff = static_cast<int>(weekday) - static_cast<int>(dayOfWeek(date));
    // From Wednesday (3) to Monday (1) diff is -2, so 5 days are added.
    return date.addDays(diff > 0 ? diff : diff + 7);
}

std::optional<std::map<std::string, nlohmann::json>> Extensions::dictionaryFromJson(const std::string& json) {
    try {
        nlohmann::json parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
        if (!parsed.is_object()) return std::nullopt;  // also the discarded value of a parse error
        std::map<std::string, nlohmann::json> out;
        for (auto it = parsed.begin(); it != parsed.end(); ++it) out.emplace(it.key(), std::move(it.value()));
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
