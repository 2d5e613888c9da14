#include "core/Extensions.h"

#include <chrono>

namespace {
// Reads exactly `count` digits.
bool digits(std::string_view text, size_t& pos, size_t count, int32_t& out) {
    if (pos + count > text.size()) return false;
    int32_t v = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    pos += count;
    out = v;
    return true;
}

bool expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}
}  // namespace

DayOfWeek Extensions::dayOfWeek(const engine::DateTime& date) {
    using namespace std::chrono;
    return static_cast<DayOfWeek>(weekday{sys_days{days{date.dayNumber()}}}.c_encoding());
}

engine::DateTime Extensions::Next(const engine::DateTime& date, DayOfWeek weekday) {
    int diff = static_cast<int>(weekday) - static_cast<int>(dayOfWeek(date));
    return date.addDays(diff > 0 ? diff : diff + 7);
}

std::optional<engine::DateTime> Extensions::parseIso8601(std::string_view text) {
    engine::DateTime d;
    size_t pos = 0;
    if (!digits(text, pos, 4, d.year) || !expect(text, pos, '-') || !digits(text, pos, 2, d.month) ||
        !expect(text, pos, '-') || !digits(text, pos, 2, d.day) || !expect(text, pos, 'T') ||
        !digits(text, pos, 2, d.hour) || !expect(text, pos, ':') || !digits(text, pos, 2, d.minute) ||
        !expect(text, pos, ':') || !digits(text, pos, 2, d.second))
        return std::nullopt;
    if (pos < text.size() && text[pos] == '.') {
        size_t start = ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        if (pos == start) return std::nullopt;
    }
    int64_t offset = 0;
    if (pos < text.size()) {
        char c = text[pos++];
        if (c == '+' || c == '-') {
            int32_t oh = 0, om = 0;
            if (!digits(text, pos, 2, oh) || !expect(text, pos, ':') || !digits(text, pos, 2, om) || oh > 23 || om > 59)
                return std::nullopt;
            offset = (c == '+' ? 1 : -1) * (int64_t{oh} * 3600 + om * 60);
        } else if (c != 'Z') {
            return std::nullopt;
        }
    }
    if (pos != text.size() || d.year < 1 || !d.isValid()) return std::nullopt;
    return offset == 0 ? d : d.addSeconds(-offset);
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
