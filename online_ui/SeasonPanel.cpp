/*
 * Keeps the season of online wins: a stored win counter for each online map, and the panel that
 * shows the current map's progress and pays its tiers. Counters, collected flags and dates live in
 * DataController, and the map shown is ApplicationData::currentLevelType, so the panel holds
 * little beyond its widgets and the last count read. SetMultiplayerInformation redraws the track
 * and tiers from that stored state, and both a collected tier and a season reset end by calling
 * it. updateResetTimeLeft moves the countdown and also starts the new season when the old one is
 * over.
 */
#include "online_ui/SeasonPanel.h"

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "economy/MiniGameController.h"
#include "menus/ScreenParts.h"
#include "platform/Clock.h"
#include "platform/Culture.h"
#include "platform/Log.h"
#include "platform/UI.h"

namespace OnlineSeason {

std::optional<int32_t> counterOf(LevelType map) {
    switch (map) {
        case LevelType::Village: return 0;
        case LevelType::Desert: return 1;
        case LevelType::Winter: return 2;
        case LevelType::City: return 3;
        default: return std::nullopt;
    }
}

// A map without a counter becomes -1 and falls to the default, so it reads as zero wins.
int32_t winsOn(LevelType map) {
    DataController& d = *DataController::instance();
    switch (counterOf(map).value_or(-1)) {
        case 0: return d.multiplayerMap1WonCount();
        case 1: return d.multiplayerMap2WonCount();
        case 2: return d.multiplayerMap3WonCount();
        case 3: return d.multiplayerMap4WonCount();
        default: return 0;
    }
}

// Only the stored counter changes; a panel on screen keeps its old count until
// SetMultiplayerInformation runs again.
void addWin(LevelType map) {
    DataController& d = *DataController::instance();
    switch (counterOf(map).value_or(-1)) {
        case 0: d.setMultiplayerMap1WonCount(d.multiplayerMap1WonCount() + 1); break;
        case 1: d.setMultiplayerMap2WonCount(d.multiplayerMap2WonCount() + 1); break;
        case 2: d.setMultiplayerMap3WonCount(d.multiplayerMap3WonCount() + 1); break;
        case 3: d.setMultiplayerMap4WonCount(d.multiplayerMap4WonCount() + 1); break;
        default: break;
    }
}

// With tiers at 10, 25 and 50, 5 wins give 0.0535, 10 give 0.107, 11 jump to about 0.291, 25 give
// 0.54, 26 jump to about 0.710 and 50 give 1. The tiers must rise strictly from above zero,
// because the first one and the differences are divisors. Wins past the last tier give more than
// 1.
float trackFill(int32_t wins, int32_t f1, int32_t f2, int32_t f3) {
    const float w = static_cast<float>(wins);
    if (w / static_cast<float>(f1) <= 1) return w / static_cast<float>(f1) * 0.107f;
    const float v = (w - static_cast<float>(f1)) / static_cast<float>(f2 - f1);
    if (v <= 1) return 0.273f + v * 0.267f;
    return 0.698f + (w - static_cast<float>(f2)) / static_cast<float>(f3 - f2) * 0.302f;
}

// Hours are not wrapped into days: 90061 seconds give "25:01:01". Negative time counts as zero, so
// a season already over shows no minus sign.
std::string countdown(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    return engine::Culture::twoDigits(seconds / 3600) + ":" + engine::Culture::twoDigits(seconds / 60 % 60) + ":" +
           engine::Culture::twoDigits(seconds % 60);
}

// The same name checks, marks and clears a collected flag, so a change of format would lose track
// of flags already stored.
std::string rewardName(LevelType map, int32_t tier) {
    return std::to_string(static_cast<int32_t>(map)) + "_" + std::to_string(tier);
}

}  // namespace OnlineSeason

namespace {
engine::DateTime localNow() { return engine::DateTime::fromSeconds(engine::Clock::localNow()); }

void setAlpha(engine::Image* image, float alpha) {
    if (image) image->color.a = alpha;
}
}  // namespace

void SeasonPanel::readFields(engine::FieldReader& r, const std::string& owner) {
    r.read("remainingTimeText", remainingTimeText);
    r.read("rewardLine", rewardLine);
    r.read("rewardPoint1", rewardPoints[0]);
    r.read("rewardPoint2", rewardPoints[1]);
    r.read("rewardPoint3", rewardPoints[2]);
    r.read("rewardButton1", rewardButtons[0]);
    r.read("rewardButton2", rewardButtons[1]);
    r.read("rewardButton3", rewardButtons[2]);
    r.read("multiplayerRewards", multiplayerRewards);
    if (!multiplayerRewards.empty() && multiplayerRewards.size() != kRewardCount)
        engine::Debug::LogWarning(owner + ": " + std::to_string(multiplayerRewards.size()) +
                                  " season rewards where 12 are expected; tiers without one pay nothing");
}

// Unbinding first keeps a repeated bind from adding a second handler to each button. The handlers
// capture this panel's address, so it must not move or go away while bound.
void SeasonPanel::bind() {
    unbind();
    for (size_t tier = 0; tier < kTiers; ++tier) {
        engine::Button* b = rewardButtons[tier].get();
        // A missing button still gets an entry of 0, which keeps clickIds_ indexed by tier for
        // unbind.
        clickIds_.push_back(b ? b->onClick.add([this, tier] { CollectReward(static_cast<int32_t>(tier)); }) : 0);
    }
}

void SeasonPanel::unbind() {
    for (size_t tier = 0; tier < clickIds_.size() && tier < kTiers; ++tier)
        if (engine::Button* b = rewardButtons[tier].get()) b->onClick.remove(clickIds_[tier]);
    clickIds_.clear();
}

int32_t SeasonPanel::tierCount(size_t tier) const {
    switch (tier) {
        case 0: return firstRewardCount;
        case 1: return secondRewardCount;
        default: return thirdRewardCount;
    }
}

// Starts a new season once local time has passed the stored date. Moving that date on to the
// current reset date stops later calls from clearing the wins again before the new date has
// passed.
void SeasonPanel::calculateReset() {
    DataController& d = *DataController::instance();
    if (!(localNow() > d.multiplayerLastParticipateDate())) return;
    d.setMultiplayerMap1WonCount(0);
    d.setMultiplayerMap2WonCount(0);
    d.setMultiplayerMap3WonCount(0);
    d.setMultiplayerMap4WonCount(0);
    currentMapWinCount = 0;
    for (int32_t map = 0; map < 4; ++map)
        for (int32_t tier = 0; tier < static_cast<int32_t>(kTiers); ++tier)
            d.SetMultiPlayerRewardCollected(OnlineSeason::rewardName(static_cast<LevelType>(map), tier), false);
    d.setMultiplayerLastParticipateDate(d.multiplayerResetDate());
    SetMultiplayerInformation();
}

void SeasonPanel::updateResetTimeLeft() {
    const int64_t left = DataController::instance()->multiplayerResetDate().toSeconds() - localNow().toSeconds();
    ScreenParts::setText(remainingTimeText, OnlineSeason::countdown(left));
    calculateReset();
}

// Empties the track and locks every button first, then lights the tiers reached, so nothing
// remains from a map or season shown before.
void SeasonPanel::SetMultiplayerInformation() {
    engine::Image* line = rewardLine.get();
    if (line) line->fillAmount = 0;
    currentMapWinCount = 0;
    for (size_t tier = 0; tier < kTiers; ++tier) {
        if (engine::Button* b = rewardButtons[tier].get()) {
            b->interactable = false;
            setAlpha(b->GetComponent<engine::Image>(), 1);
            setAlpha(ScreenParts::childWidget<engine::Image>(b->gameObject(), "icon"), 1);
        }
        ScreenParts::show(ScreenParts::child(rewardPoints[tier].get(), "active"), false);
    }
    const LevelType map = ApplicationData::currentLevelType;
    currentMapWinCount = OnlineSeason::winsOn(map);
    engine::Debug::Log("currentMapWinCount : " + std::to_string(currentMapWinCount));
    if (line)
        line->fillAmount =
            OnlineSeason::trackFill(currentMapWinCount, firstRewardCount, secondRewardCount, thirdRewardCount);
    DataController& d = *DataController::instance();
    for (size_t tier = 0; tier < kTiers; ++tier) {
        if (currentMapWinCount < tierCount(tier)) continue;
        ScreenParts::show(ScreenParts::child(rewardPoints[tier].get(), "active"), true);
        engine::Button* b = rewardButtons[tier].get();
        if (!b) continue;
        // A collected tier stays clickable and is only faded to half; another click pays nothing,
        // because CollectReward checks the flag.
        b->interactable = true;
        if (d.isMultiPlayerRewardCollected(OnlineSeason::rewardName(map, static_cast<int32_t>(tier)))) {
            setAlpha(b->GetComponent<engine::Image>(), 0.5f);
            setAlpha(ScreenParts::childWidget<engine::Image>(b->gameObject(), "icon"), 0.5f);
        }
    }
}

void SeasonPanel::CollectReward(int32_t tier) {
    if (tier < 0 || tier >= static_cast<int32_t>(kTiers)) return;
    const LevelType map = ApplicationData::currentLevelType;
    const std::optional<int32_t> slot = OnlineSeason::counterOf(map);
    if (!slot) return;
    DataController& d = *DataController::instance();
    const std::string name = OnlineSeason::rewardName(map, tier);
    if (!d.isMultiPlayerRewardCollected(name)) {
        // Rewards lie in groups of three by map value: value 2 with tier 1 reads entry 1 + 3 x 2 =
        // 7. An index past the list pays nothing, yet the tier is still marked as collected below.
        const size_t index = static_cast<size_t>(tier + 3 * static_cast<int32_t>(map));
        if (index >= multiplayerRewards.size()) {
            engine::Debug::LogWarning("SeasonPanel: no season reward " + std::to_string(index) + "; nothing is paid");
        } else {
            const MultiPlayerReward& reward = multiplayerRewards[index];
            MiniGameController* wheel = MiniGameController::instance();
            // A case that cannot be opened here stays to be collected, rather than being marked as paid.
            if (reward.type != MultiPlayerRewardTypes::COIN && !wheel) {
                engine::Debug::LogWarning("SeasonPanel: the case wheel is not in this scene; reward " + name +
                                          " stays to be collected");
                return;
            }
            switch (reward.type) {
                case MultiPlayerRewardTypes::COIN:
                    d.addCoins(reward.count, CoinTransactionType::MULTIPLAYERBET);
                    break;
                case MultiPlayerRewardTypes::SILVER_CASE:
                    wheel->display();
                    wheel->openFremiumCaseFromDailyLoginBonus();
                    break;
                case MultiPlayerRewardTypes::GOLD_CASE:
                    wheel->display();
                    wheel->openPremiumCaseFromDailyLoginBonus();
                    break;
            }
        }
    }
    d.SetMultiPlayerRewardCollected(name, true);
    SetMultiplayerInformation();
}

// The labels are written only here, so call it again after changing any of the three reward
// counts.
void SeasonPanel::writeTierLabels() {
    for (size_t tier = 0; tier < kTiers; ++tier)
        ScreenParts::setText(ScreenParts::childWidget<engine::Text>(rewardPoints[tier].get(), "active/Text"),
                             std::to_string(tierCount(tier)));
}
