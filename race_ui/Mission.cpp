/*
 * Turns a mission's rule string and fallback title into stored targets and shown text. The
 * constructor parses the rules first and then builds the title, since the title's placeholders are
 * filled from the parsed targets. The title can be rebuilt later from the untouched fallback,
 * while the collected flag lives in the player's store under a key made from the mission id.
 */
#include "race_ui/Mission.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "core/ApplicationData.h"
#include "platform/Log.h"

namespace {
// Empty parts are kept, so "2:1;" gives "2:1" and "", and empty text gives one empty part. The
// views point into the caller's text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(sep, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

// Decimal; blanks around the number are allowed.
std::optional<int32_t> parseInt(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The number must fill the trimmed text: "5x" and a value beyond int32_t both give nothing.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// The search resumes behind the inserted text, so a replacement is not scanned again. The pattern
// must not be empty.
void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}
}  // namespace

Mission::Mission(int32_t Id, MissionType Type, LevelType MapType, const std::string& Title, PrizeTypes PrizeType,
                 int32_t PrizeValue, const std::string& Rules)
    : id(Id), type(Type), mapType(MapType), title(Title), prizeType(PrizeType), prizeValue(PrizeValue),
      fallbackTitle_(Title) {
    ParseRules(Rules);
    TranslateTitle();
}

void Mission::ParseRules(const std::string& text) {
    for (std::string_view item : split(text, ';')) {
        std::vector<std::string_view> parts = split(item, ':');
        if (parts.size() != 2) continue;
        std::optional<int32_t> number = parseInt(parts[0]);
        std::optional<int32_t> target = parseInt(parts[1]);
        std::optional<MissionRules::RuleType> ruleType =
            number ? enumFromInt<MissionRules::RuleType>(*number) : std::nullopt;
        if (!ruleType || !target) {
            engine::Debug::LogError("Mission " + std::to_string(id) + ": rule item '" + std::string(item) +
                                    "' is not a rule number and a whole target; skipped");
            continue;
        }
        rules.AddRule(*ruleType, *target);
    }
}

void Mission::TranslateTitle() {
    const std::string term = "mission" + std::to_string(toInt(type));
    std::string text = ApplicationData::term(term);
    // A look-up that answers the term itself has no text for it either.
    if (text.empty() || text == term) text = fallbackTitle_;
    // With the rule "5:3", "Ride {5} km" becomes "Ride 3 km". The braces keep type 1 from matching
    // inside "{10}".
    for (const auto& [ruleType, target] : rules.GetRulesArray())
        replaceAll(text, "{" + std::to_string(toInt(ruleType)) + "}", std::to_string(target));
    title = text;
}

bool Mission::isCollected() const { return PlayerKeys::read(Keys::collected(id)); }

void Mission::setIsCollected(bool value) { PlayerKeys::write(Keys::collected(id), value); }
