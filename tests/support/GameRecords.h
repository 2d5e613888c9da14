#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/DataController.h"
#include "services/Analytics.h"

// What the game wrote down, as tests read it back.

// The analytics records of one event, oldest first, as the client keeps them.
inline std::vector<nlohmann::json> analyticsRecords(const std::string& type) {
    std::vector<nlohmann::json> out;
    for (const std::string& text : Kestrona::Analytics::Analytics::eventLog()) {
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_object() && j.value("type", "") == type) out.push_back(std::move(j));
    }
    return out;
}

// The newest entry of the player's coin transaction log, or null.
inline nlohmann::json lastCoinTransaction() {
    const auto log = nlohmann::json::parse(DataController::instance()->latestCointransactions(), nullptr, false);
    return log.is_array() && !log.empty() ? log.back() : nlohmann::json();
}
