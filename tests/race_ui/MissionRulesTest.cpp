/*
 * Checks how a mission's rule string becomes a list of targets, how the status follows from it,
 * and how targets are put into the title. A string holds kind:target pairs separated by
 * semicolons, the kind being a RuleType number. Tests build a Mission from such a string, feed
 * figures in through the setters of its rules or through static counters of GameController, and
 * ask for the status. Failures are weighed before targets, so a broken limit beats a reached goal.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/ApplicationData.h"
#include "platform/Log.h"
#include "race/GameController.h"
#include "race_ui/Mission.h"
#include "support/EngineFixture.h"

namespace {
using RuleType = MissionsManager::RuleType;
using MissionStatus = MissionsManager::MissionStatus;
using MissionType = MissionsManager::MissionType;
using RuleList = MissionRules::RuleList;

// Rules and title are the parts that matter here; number, type, level and prize are fixed fillers.
Mission makeMission(const std::string& rules, const std::string& title = "t") {
    return Mission(1, MissionType::Mission1, LevelType::Village, title, PrizeTypes::Coin, 100, rules);
}

class MissionRulesTest : public testsupport::EngineFixture {};

struct ParseCase {
    const char* rules;
    RuleList expected;
    // Tells the two ways of dropping an item apart: some are skipped silently, others leave a line
    // in the log.
    bool logsError;
};

TEST_F(MissionRulesTest, RuleStringsParseInOrderAndBadItemsAreSkipped) {
    // An item that does not split into exactly two parts, such as 5 or 5:1:2, is dropped silently.
    // One with two parts is logged when a part is no number, the kind lies outside 0 to 11, the
    // target does not fit 32 bits, or the kind was already given, in which case the first target
    // stays. Spaces around a number are accepted, and so is a negative target.
    const std::vector<ParseCase> cases{
        {"2:1;0:5000;3:1", {{RuleType::TimeLeft, 1}, {RuleType::Score, 5000}, {RuleType::NitroCheck, 1}}, false},
        {"5:1", {{RuleType::Distance, 1}}, false},
        {"11:10", {{RuleType::NearPassWhileWheelie, 10}}, false},
        {"", {}, false},
        {"5", {}, false},
        {"5:1:2", {}, false},
        {"5:1;;7:4;", {{RuleType::Distance, 1}, {RuleType::TotalNearPassCount, 4}}, false},
        {"7:4;5;6:2:1;0:900", {{RuleType::TotalNearPassCount, 4}, {RuleType::Score, 900}}, false},
        {"x:1;5:2", {{RuleType::Distance, 2}}, true},
        {"5:abc", {}, true},
        {"5:", {}, true},
        {" 5 : 3 ", {{RuleType::Distance, 3}}, false},
        {"5:3 4", {}, true},
        {"12:1", {}, true},
        {"-1:1", {}, true},
        {"0:99999999999", {}, true},
        {"5:1;5:2", {{RuleType::Distance, 1}}, true},
        {"0:-5", {{RuleType::Score, -5}}, false},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string("rules \"") + c.rules + "\"");
        // The log is emptied for each string, so a line found afterwards belongs to this one and
        // not to an earlier case.
        engine::Debug::clear();
        Mission m = makeMission(c.rules);
        EXPECT_EQ(m.GetRules().GetRulesArray(), c.expected);
        EXPECT_EQ(!engine::Debug::lines().empty(), c.logsError);
    }
}

TEST_F(MissionRulesTest, RuleValueAndPresenceQueries) {
    Mission m = makeMission("2:1;0:5000;3:1");
    const MissionRules& r = m.GetRules();
    EXPECT_EQ(r.GetRuleValue(RuleType::Score), 5000);
    EXPECT_EQ(r.GetRuleValue(RuleType::TimeLeft), 1);
    // A rule that is not in the string reads as 0. Since 0 can also be written as a target,
    // IsRuleExist() is the way to tell the two apart.
    EXPECT_EQ(r.GetRuleValue(RuleType::Distance), 0);
    EXPECT_TRUE(r.IsRuleExist(RuleType::NitroCheck));
    EXPECT_FALSE(r.IsRuleExist(RuleType::WrongLaneTime));
    EXPECT_FALSE(r.IsRuleExist(RuleType::BrakeCheck));
}

TEST_F(MissionRulesTest, EmptyRuleStringIsFinishedAtOnce) {
    Mission m = makeMission("");
    // With no rules there is nothing to fail and nothing left to reach, so the status is Finished
    // before any figure has been set.
    EXPECT_EQ(m.GetRules().GetMissionsStatus(), MissionStatus::Finished);
}

// One rule, one figure: the status at the target, just under and just over it.
struct ThresholdCase {
    const char* name;
    const char* rules;
    // Puts the figure where the rule reads it, either through a setter of the given rules or into
    // a static counter, in which case the rules argument goes unused.
    std::function<void(MissionRules&, int32_t)> set;
    // Given in the counter's unit, which can be smaller than the target's: seconds against
    // minutes, metres against kilometres.
    int32_t value;
    MissionStatus expected;
};
void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }

// This figure and the wheelie count live in the race and not in the rules, so the function writes
// the static field. It has the same signature as the setters' wrappers, which lets one table hold
// both sorts.
void setPolice(MissionRules&, int32_t v) { GameController::eliminatedPolice = v; }
void setWheelie(MissionRules&, int32_t v) { GameController::nearPassWhileWheelieCount = v; }

std::vector<ThresholdCase> thresholdCases() {
    using S = MissionStatus;
    auto score = [](MissionRules& r, int32_t v) { r.SetScore(v); };
    auto elapsed = [](MissionRules& r, int32_t v) { r.SetElapsedTime(v); };
    auto timeLeft = [](MissionRules& r, int32_t v) { r.SetTimeLeft(v); };
    auto nitro = [](MissionRules& r, int32_t v) { r.SetNitroUsed(v); };
    auto brake = [](MissionRules& r, int32_t v) { r.SetBrakeUsed(v); };
    auto distance = [](MissionRules& r, int32_t v) { r.SetDistance(v); };
    auto wrongLane = [](MissionRules& r, int32_t v) { r.SetWrongLaneTime(v); };
    auto nearPass = [](MissionRules& r, int32_t v) { r.SetTotalNearPassCount(v); };
    auto bus = [](MissionRules& r, int32_t v) { r.SetNearPassBusCount(v); };
    auto truck = [](MissionRules& r, int32_t v) { r.SetNearPassTruckCount(v); };
    // Minute and kilometre targets are scaled before comparing: 1:3 needs 3 * 60 = 180 seconds,
    // and 5:3 needs 3 * 1000 = 3000 metres. Wrong-lane time is in seconds on both sides. Goals are
    // met at the target itself, not just above it. A time limit fails only below zero, so 0
    // seconds left still counts as in time, and the nitro and brake rules fail on the first use.
    return {
        {"Score_under", "0:5000", score, 4999, S::Unfinished},
        {"Score_at", "0:5000", score, 5000, S::Finished},
        {"Score_over", "0:5000", score, 5001, S::Finished},
        {"ElapsedMinutes_under", "1:1", elapsed, 59, S::Unfinished},
        {"ElapsedMinutes_at", "1:1", elapsed, 60, S::Finished},
        {"ElapsedMinutes_over", "1:1", elapsed, 61, S::Finished},
        {"ElapsedThreeMinutes_under", "1:3", elapsed, 179, S::Unfinished},
        {"ElapsedThreeMinutes_at", "1:3", elapsed, 180, S::Finished},
        {"TimeLeft_over", "2:1", timeLeft, 1, S::Finished},
        {"TimeLeft_at", "2:1", timeLeft, 0, S::Finished},
        {"TimeLeft_under", "2:1", timeLeft, -1, S::Failed},
        {"Nitro_unused", "3:1", nitro, 0, S::Finished},
        {"Nitro_used", "3:1", nitro, 1, S::Failed},
        {"Brake_unused", "4:1", brake, 0, S::Finished},
        {"Brake_used", "4:1", brake, 1, S::Failed},
        {"DistanceKm_under", "5:3", distance, 2999, S::Unfinished},
        {"DistanceKm_at", "5:3", distance, 3000, S::Finished},
        {"DistanceKm_over", "5:3", distance, 3001, S::Finished},
        {"WrongLaneSeconds_under", "6:4", wrongLane, 3, S::Unfinished},
        {"WrongLaneSeconds_at", "6:4", wrongLane, 4, S::Finished},
        {"WrongLaneSeconds_over", "6:4", wrongLane, 5, S::Finished},
        {"NearPass_under", "7:4", nearPass, 3, S::Unfinished},
        {"NearPass_at", "7:4", nearPass, 4, S::Finished},
        {"NearPass_over", "7:4", nearPass, 5, S::Finished},
        {"Bus_under", "8:2", bus, 1, S::Unfinished},
        {"Bus_at", "8:2", bus, 2, S::Finished},
        {"Bus_over", "8:2", bus, 3, S::Finished},
        {"PoliceByTruckCounter_under", "9:3", truck, 2, S::Unfinished},
        {"PoliceByTruckCounter_at", "9:3", truck, 3, S::Finished},
        {"PoliceByTruckCounter_over", "9:3", truck, 4, S::Finished},
        {"EliminatePolice_under", "10:2", setPolice, 1, S::Unfinished},
        {"EliminatePolice_at", "10:2", setPolice, 2, S::Finished},
        {"EliminatePolice_over", "10:2", setPolice, 3, S::Finished},
        {"Wheelie_under", "11:2", setWheelie, 1, S::Unfinished},
        {"Wheelie_at", "11:2", setWheelie, 2, S::Finished},
        {"Wheelie_over", "11:2", setWheelie, 3, S::Finished},
        // Targets of 0 or below are ignored in both passes.
        {"ZeroScoreTarget", "0:0", score, -10, S::Finished},
        {"ZeroNitroTarget", "3:0", nitro, 1, S::Finished},
        {"NegativeTimeLimit", "2:-1", timeLeft, -100, S::Finished},
        {"NegativeDistance", "5:-2", distance, 0, S::Finished},
    };
}

class MissionThresholdTest : public testsupport::EngineFixture, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(MissionThresholdTest, StatusAtTheTarget) {
    const ThresholdCase& c = GetParam();
    Mission m = makeMission(c.rules);
    MissionRules& r = m.GetRules();
    c.set(r, c.value);
    EXPECT_EQ(r.GetMissionsStatus(), c.expected);
}

// The names end up in the test names, so each must be unique and made of letters, digits and
// underscores, as googletest demands.
INSTANTIATE_TEST_SUITE_P(EachRuleKind, MissionThresholdTest, ::testing::ValuesIn(thresholdCases()),
                         [](const ::testing::TestParamInfo<ThresholdCase>& info) { return std::string(info.param.name); });

TEST_F(MissionRulesTest, PoliceNearPassesAreTheTruckCounterNotAnyOther) {
    Mission m = makeMission("9:1");
    MissionRules& r = m.GetRules();
    // The related counters are pushed far over the target of 1. If rule 9 read any of them, the
    // status would already be Finished at the first check.
    r.SetTotalNearPassCount(50);
    r.SetNearPassBusCount(50);
    GameController::eliminatedPolice = 50;
    EXPECT_EQ(r.GetMissionsStatus(), MissionStatus::Unfinished);
    r.SetNearPassTruckCount(1);
    EXPECT_EQ(r.GetMissionsStatus(), MissionStatus::Finished);
}

TEST_F(MissionRulesTest, EliminatePoliceReadsTheRaceNotTheUnsetCounter) {
    Mission m = makeMission("10:1");
    MissionRules& r = m.GetRules();
    // The member is set directly to 5, well over the target of 1, and must have no effect. The
    // first check also needs the race's own count to start at 0.
    r.eliminateCopCount = 5;
    EXPECT_EQ(r.GetMissionsStatus(), MissionStatus::Unfinished);
    GameController::eliminatedPolice = 1;
    EXPECT_EQ(r.GetMissionsStatus(), MissionStatus::Finished);
}

// Mission 6's rules: a one-minute limit, 5000 points, no nitro.
struct TimedScoreCase {
    const char* name;
    int32_t score;
    int32_t timeLeft;
    int32_t nitroUsed;
    MissionStatus expected;
};

TEST_F(MissionRulesTest, FailuresAreTestedBeforeTargets) {
    const std::vector<TimedScoreCase> cases{
        {"score reached in time without nitro", 5000, 10, 0, MissionStatus::Finished},
        {"score reached on the last second", 5000, 0, 0, MissionStatus::Finished},
        {"score missing", 4999, 10, 0, MissionStatus::Unfinished},
        {"nitro used before the score", 100, 30, 1, MissionStatus::Failed},
        {"nitro used in the frame the score came", 5000, 10, 1, MissionStatus::Failed},
        {"time out in the frame the score came", 5000, -1, 0, MissionStatus::Failed},
        {"time out without the score", 10, -1, 0, MissionStatus::Failed},
    };
    for (const TimedScoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new mission, so no figure carries over from the one before.
        Mission m = makeMission("2:1;0:5000;3:1");
        MissionRules& r = m.GetRules();
        r.SetScore(c.score);
        r.SetTimeLeft(c.timeLeft);
        r.SetNitroUsed(c.nitroUsed);
        // With 5000 points and nitro used, the goal is reached and a limit is broken at once, and
        // Failed must win. The same holds for -1 seconds left, while 0 seconds with 5000 points
        // still finishes.
        EXPECT_EQ(r.GetMissionsStatus(), c.expected);
    }
}

TEST_F(MissionRulesTest, NoBrakeMissionNeedsItsNearPassesAndFailsOnTheBrake) {
    Mission m = makeMission("2:1;7:5;4:1");
    MissionRules& r = m.GetRules();
    r.SetTimeLeft(20);
    r.SetTotalNearPassCount(4);
    EXPECT_EQ(r.GetMissionsStatus(), MissionStatus::Unfinished);
    r.SetTotalNearPassCount(5);
    EXPECT_EQ(r.GetMissionsStatus(), MissionStatus::Finished);
    // The status is worked out anew on each call and not remembered, so braking after the goal
    // turns Finished into Failed.
    r.SetBrakeUsed(1);
    EXPECT_EQ(r.GetMissionsStatus(), MissionStatus::Failed);
}

TEST_F(MissionRulesTest, HugeTargetsDoNotOverflow) {
    Mission km = makeMission("5:2147483647");
    // In 32 bits 2147483647 * 1000 would wrap round to -1000, which any distance exceeds, and the
    // mission would count as done. The scaled target therefore needs a wider type.
    km.GetRules().SetDistance(2147483647);
    EXPECT_EQ(km.GetRules().GetMissionsStatus(), MissionStatus::Unfinished);
    // 40000000 minutes are 2400000000 seconds, just past the 32-bit limit of 2147483647, so even
    // the largest elapsed time stays short of the target.
    Mission minutes = makeMission("1:40000000");
    minutes.GetRules().SetElapsedTime(2147483647);
    EXPECT_EQ(minutes.GetRules().GetMissionsStatus(), MissionStatus::Unfinished);
}

struct TitleCase {
    const char* title;
    const char* rules;
    const char* expected;
};

TEST_F(MissionRulesTest, TitlePlaceholdersTakeTheTargets) {
    // No texts at all, so the fallback title is the one filled in.
    useScratchAssets();
    // The number in braces is the rule's kind, not its place in the string: {0} takes the score
    // and {2} the time limit, although the limit is written first. A placeholder may occur twice,
    // and one whose kind has no rule stays as it is, like {1} beside a lone 10:2.
    const std::vector<TitleCase> cases{
        {"Reach {0} score points in {2} minutes without using nitro", "2:1;0:5000;3:1",
         "Reach 5000 score points in 1 minutes without using nitro"},
        {"Ride {5} km", "5:3", "Ride 3 km"},
        {"{7} and {7} again", "7:4", "4 and 4 again"},
        {"Eliminate {10} police cars, not {1}", "10:2", "Eliminate 2 police cars, not {1}"},
        {"Near miss {11} vehicles while on wheelie", "11:1", "Near miss 1 vehicles while on wheelie"},
        {"No rules {0}", "", "No rules {0}"},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.title);
        // The title is read straight after construction, with no figures set, because it is filled
        // from the targets and not from progress.
        EXPECT_EQ(makeMission(c.rules, c.title).title, c.expected);
    }
}

}  // namespace
