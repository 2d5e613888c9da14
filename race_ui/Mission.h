#pragma once
#include <cstdint>
#include <string>

#include "core/Enums.h"
#include "core/PlayerKeys.h"
#include "race_ui/MissionRules.h"
#include "race_ui/MissionsManager.h"

// One mission of the chain: what to ride, where, its prize and its rules.
class Mission {
public:
    using MissionType = MissionsManager::MissionType;

    // Kept by the missions in the player's store, beside the data store's own keys.
    struct Keys {
        static PlayerKeys::Built<bool> collected(int32_t missionId) { return PlayerKeys::missCollect(missionId); }
    };

    // Stores the fields, then parses the rule string and translates the title; Title is the
    // fallback text with its "{n}" placeholders.
    Mission(int32_t Id, MissionType Type, LevelType MapType, const std::string& Title, PrizeTypes PrizeType,
            int32_t PrizeValue, const std::string& Rules);

    int32_t id = 0;
    int32_t level = 0;  // never set
    MissionType type = MissionType::Mission1;
    LevelType mapType = LevelType::Village;
    std::string title;
    PrizeTypes prizeType = PrizeTypes::Coin;
    int32_t prizeValue = 0;
    MissionRules rules;

    // Items "type:target" separated by ";"; an item without exactly two parts is skipped, one
    // that does not parse is skipped with a log line.
    void ParseRules(const std::string& text);
    // The term "mission" + type number in the current language, else the fallback text, with
    // every "{type}" placeholder replaced by that rule's target.
    void TranslateTitle();
    MissionRules& GetRules() { return rules; }
    const MissionRules& GetRules() const { return rules; }

    bool isCollected() const;
    void setIsCollected(bool value);

    const std::string& fallbackTitle() const { return fallbackTitle_; }

private:
    // Kept apart from title, so a language without the term shows the fallback and not the
    // previous language's text.
    std::string fallbackTitle_;
};
