#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "online/GameData.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

// Online wins per map in a season of three days, with three reward tiers a player collects once
// per season each. Only the four online maps keep a season count.
namespace OnlineSeason {
// The map's counter slot (Village 0, Desert 1, Winter 2, City 3), or none for other maps.
std::optional<int32_t> counterOf(LevelType map);
int32_t winsOn(LevelType map);
// One more season win on the map; other maps count none.
void addWin(LevelType map);
// The track's fill for w wins with tiers at f1 < f2 < f3: the marker gaps are jumped over.
float trackFill(int32_t wins, int32_t f1, int32_t f2, int32_t f3);
// "hh:mm:ss" with the whole hours, as the countdown shows the time left.
std::string countdown(int64_t seconds);
// The reward flag's name: the map value and the tier, "2_1".
std::string rewardName(LevelType map, int32_t tier);
}  // namespace OnlineSeason

// The season panel of the online lobby and of the map's room: the countdown, the filled track,
// the three tier markers and their collect buttons. The owner reads its widgets from its own
// fields, binds the buttons in awake and unbinds them in onDestroy.
class SeasonPanel {
public:
    static constexpr size_t kTiers = 3;
    static constexpr size_t kRewardCount = 12;

    engine::Handle<engine::Text> remainingTimeText;
    engine::Handle<engine::Image> rewardLine;
    std::array<engine::Handle<engine::GameObject>, kTiers> rewardPoints;
    std::array<engine::Handle<engine::Button>, kTiers> rewardButtons;
    // Entry tier + 3 x the map's value.
    std::vector<MultiPlayerReward> multiplayerRewards;
    int32_t firstRewardCount = 10;
    int32_t secondRewardCount = 25;
    int32_t thirdRewardCount = 50;
    int32_t currentMapWinCount = 0;

    // "remainingTimeText", "rewardLine", "rewardPoint1".."3", "rewardButton1".."3", "multiplayerRewards".
    void readFields(engine::FieldReader& r, const std::string& owner);
    void bind();
    void unbind();

    void calculateReset();
    void updateResetTimeLeft();
    void SetMultiplayerInformation();
    void CollectReward(int32_t tier);
    // Each marker's "active/Text" shows its tier's win count.
    void writeTierLabels();

private:
    int32_t tierCount(size_t tier) const;
    std::vector<uint64_t> clickIds_;
};
