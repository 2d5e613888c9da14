/*
 * Stores a mission's targets in rule order and judges the race figures against them. The status is
 * reached in two passes over the same list: one looks for a broken limit, the next for a goal not
 * yet reached. Most figures are members pushed in beforehand, but the eliminated police and
 * wheelie counts are read from GameController at the moment of the call.
 */
#include "race_ui/MissionRules.h"

#include <algorithm>
#include <string>

#include "platform/Log.h"
#include "race/GameController.h"

namespace {
using RuleType = MissionRules::RuleType;
using MissionStatus = MissionRules::MissionStatus;

bool failed(const MissionRules& r, RuleType type) {
    switch (type) {
        case RuleType::NitroCheck: return r.nitroUsed == 1;
        case RuleType::BrakeCheck: return r.brakeUsed == 1;
        // Zero is still in time. MissionsManager drops the fraction, so 0.9 seconds over the limit
        // counts as 0 and a full second over fails.
        case RuleType::TimeLeft: return r.timeLeft < 0;
        default: return false;
    }
}

// Widened so that a kilometre or minute target near the int range cannot overflow.
bool unmet(const MissionRules& r, RuleType type, int64_t target) {
    switch (type) {
        case RuleType::Score: return r.score < target;
        // A target of 3 minutes is met at 180 whole seconds.
        case RuleType::ElapsedTime: return r.elapsedTime < target * 60;
        case RuleType::Distance: return r.distance < target * 1000;
        case RuleType::WrongLaneTime: return r.wrongLaneTime < target;
        case RuleType::TotalNearPassCount: return r.totalNearPassCount < target;
        case RuleType::NearPassBusCount: return r.nearPassBusCount < target;
        // Police near passes are counted by the race's truck counter.
        case RuleType::NearPassPoliceCount: return r.nearPassTruckCount < target;
        case RuleType::EliminatePolice: return GameController::eliminatedPolice < target;
        case RuleType::NearPassWhileWheelie: return GameController::getNearPassWhileOnWheelieCount() < target;
        default: return false;
    }
}
}  // namespace

bool MissionRules::AddRule(RuleType type, int32_t value) {
    if (IsRuleExist(type)) {
        engine::Debug::LogError("MissionRules: rule " + enumName(type) + " is already set; " + std::to_string(value) +
                                " ignored");
        return false;
    }
    rules.emplace_back(type, value);
    return true;
}

int32_t MissionRules::GetRuleValue(RuleType type) const {
    for (const auto& [t, v] : rules)
        if (t == type) return v;
    return 0;
}

bool MissionRules::IsRuleExist(RuleType type) const {
    return std::any_of(rules.begin(), rules.end(), [type](const auto& rule) { return rule.first == type; });
}

MissionStatus MissionRules::GetMissionsStatus() const {
    // The whole list is checked for failures first, so a score reached with forbidden nitro fails
    // whatever the order of the rules.
    for (const auto& [type, target] : rules)
        if (target > 0 && failed(*this, type)) return MissionStatus::Failed;
    for (const auto& [type, target] : rules)
        if (target > 0 && unmet(*this, type, target)) return MissionStatus::Unfinished;
    // A list that is empty or has no target above 0 ends here too, and counts as finished.
    return MissionStatus::Finished;
}
