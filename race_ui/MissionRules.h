#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "race_ui/MissionsManager.h"

// A mission's targets and the live figures the race pushes into them. The figures hold whatever
// was pushed last; they are not reset between races, since the race pushes all of them every
// frame before it asks for the status.
class MissionRules {
public:
    using RuleType = MissionsManager::RuleType;
    using MissionStatus = MissionsManager::MissionStatus;
    // Targets in the order of the rule string: the race shows them in that order.
    using RuleList = std::vector<std::pair<RuleType, int32_t>>;

    int32_t score = 0;
    int32_t elapsedTime = 0;  // whole seconds
    int32_t timeLeft = 0;     // whole seconds, negative after the limit
    int32_t nitroUsed = 0;
    int32_t brakeUsed = 0;
    int32_t distance = 0;     // whole metres
    int32_t wrongLaneTime = 0;
    int32_t totalNearPassCount = 0;
    int32_t nearPassBusCount = 0;
    int32_t nearPassTruckCount = 0;
    int32_t eliminateCopCount = 0;  // never set; the race controller's count is read instead
    RuleList rules;

    // A type already present keeps its first target; the repeat is refused with a log line.
    bool AddRule(RuleType type, int32_t value);
    // The target, or 0 without such a rule.
    int32_t GetRuleValue(RuleType type) const;
    bool IsRuleExist(RuleType type) const;
    const RuleList& GetRulesArray() const { return rules; }

    void SetScore(int32_t v) { score = v; }
    void SetElapsedTime(int32_t v) { elapsedTime = v; }
    void SetTimeLeft(int32_t v) { timeLeft = v; }
    void SetNitroUsed(int32_t v) { nitroUsed = v; }
    void SetBrakeUsed(int32_t v) { brakeUsed = v; }
    void SetDistance(int32_t v) { distance = v; }
    void SetWrongLaneTime(int32_t v) { wrongLaneTime = v; }
    void SetTotalNearPassCount(int32_t v) { totalNearPassCount = v; }
    void SetNearPassBusCount(int32_t v) { nearPassBusCount = v; }
    void SetNearPassTruckCount(int32_t v) { nearPassTruckCount = v; }

    // Failures first (nitro, brake, time out), then the first unmet target; targets of 0 or
    // below count for neither. EliminatePolice and NearPassWhileWheelie read the race controller.
    MissionStatus GetMissionsStatus() const;
};
