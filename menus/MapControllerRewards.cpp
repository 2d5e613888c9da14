/*
 * Handles the rewards a player can earn by watching a video: god mode for a race and the coins of
 * a reward box. Each request passes a callback that reaches the controller through a handle and
 * grants the reward only if the video was watched. The box's key and amount wait in name and
 * rewardText between opening and payment, so dailyRewardBoxOpen has to run first.
 */
#include <charconv>

#include "core/DataController.h"
#include "core/RacingController.h"
#include "menus/MapController.h"
#include "menus/ScreenParts.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/UI.h"
#include "services/OrvelSDK.h"

using ScreenParts::show;

namespace {
constexpr const char* kGodModKey = "godMod";
// The spelling is part of the saved preferences; changing it would lose the values already stored
// under it.
constexpr const char* kFirstGodModKey = "fristGodMod";

engine::PreferenceStore& prefs() { return engine::PlayerPrefs::store(); }

std::optional<int32_t> integerOf(const std::string& text) {
    int32_t v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}
}  // namespace

int32_t MapController::isGodMod() const { return prefs().getInt(kGodModKey, 0); }

void MapController::setIsGodMod(int32_t value) { prefs().setInt(kGodModKey, value); }

// Below the required level the race starts at once, without an offer. Otherwise the flag is reset
// before the box opens, so god mode from an earlier race does not carry over.
void MapController::openGameSeconds() {
    if (DataController::instance()->playerLevel() < kGodModeLevel) {
        gotoRace();
        return;
    }
    setIsGodMod(0);
    show(GameSecondsBox, true);
}

// Grants god mode without a video and stores 0 under the first-time key.
void MapController::fristGodMod() {
    prefs().setInt(kFirstGodModKey, 0);
    setIsGodMod(1);
    gotoRace();
}

void MapController::showGameSecondsAD() {
    // One ask per offer, however often the button is pressed before the answer.
    engine::Handle<MapController> self(this);
    // When no video request is accepted the method ends here, so the log counts only accepted
    // ones.
    if (!videos_.askVideo(kGodModeVideo, [self](bool watched) {
            if (MapController* map = self.get()) map->godMod(watched);
        }))
        return;
    OrvelSDK::commonLog("count_down_video", "");
}

void MapController::godMod(bool watched) {
    if (!watched) return;
    setIsGodMod(1);
    gotoRace();
}

void MapController::dailyRewardBoxOpen(engine::GameObject* box) {
    engine::GameObject* point = box ? box->parent() : nullptr;
    engine::GameObject* container = point ? point->parent() : nullptr;
    const std::optional<int32_t> id = point ? integerOf(point->name) : std::nullopt;
    RacingController* races = RacingController::instance();
    RaceData* race = id && races ? races->getRaceData(*id) : nullptr;
    if (!container || !race) {
        engine::Debug::LogWarning("MapController: the reward box sits on no race of the shown map; it does not open");
        return;
    }
    name = container->name + "_" + point->name;
    engine::Debug::LogError(name);
    // Written as plain digits because dailyRewardBoxAD parses this text for the payment: 200 and
    // 50 become "250", whereas a grouped "2,500" would be refused.
    ScreenParts::setText(rewardText, std::to_string(race->prizeCoin + race->bonusCoin));
    show(dailyRewardBox, true);
}

void MapController::dailyRewardBoxADBtn() {
    engine::Handle<MapController> self(this);
    if (!videos_.askVideo(kRewardBoxVideo, [self](bool watched) {
            if (MapController* map = self.get()) map->dailyRewardBoxAD(watched);
        }))
        return;
    OrvelSDK::commonLog("pass_box_video", "");
}

void MapController::dailyRewardBoxAD(bool watched) {
    if (!watched) return;
    // Each race's box pays once: the key is written once and never removed.
    if (name.empty() || prefs().hasKey(name)) {
        engine::Debug::LogWarning("MapController: the reward box '" + name + "' was paid already; nothing is added");
        show(dailyRewardBox, false);
        return;
    }
    const engine::Text* label = rewardText.get();
    const std::optional<int32_t> coins = label ? integerOf(label->text) : std::nullopt;
    if (!coins) {
        engine::Debug::LogWarning("MapController: the reward box shows no amount; nothing is added");
        return;
    }
    DataController::instance()->addCoins(*coins, CoinTransactionType::MISSIONCOMPLETE);
    // Has to be stored before showCurrentMap, so that a redraw finds the key and hides the box.
    prefs().setInt(name, 1);
    show(dailyRewardBox, false);
    showCurrentMap();
}

void MapController::dailyRewardBoxhide() { show(dailyRewardBox, false); }
