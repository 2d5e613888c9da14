#pragma once
#include <cstdint>

#include "platform/Object.h"
#include "platform/Scene.h"
#include "services/PendingRequests.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

// The coin gift of the menu: an icon appears a while after the box is shown; tapping it opens a
// panel that offers coins by player level, taken as they are or five times over after a video.
class FlyBox final : public engine::Component {
public:
    static constexpr float kFirstIconSeconds = 20;
    static constexpr float kIconAfterClaimSeconds = 10;
    static constexpr float kIconAfterCloseSeconds = 60;
    static constexpr int32_t kVideoId = 13;
    static constexpr int32_t kVideoMultiplier = 5;

    engine::Handle<engine::GameObject> icon;
    engine::Handle<engine::GameObject> TK;
    engine::Handle<engine::Text> numText;
    engine::Handle<engine::Text> numText5;
    engine::Handle<engine::Button> claimButton;
    engine::Handle<engine::Button> videoButton;
    engine::Handle<engine::Button> closeButton;
    int32_t num = 0;

    // The amount offered at a player level for the drawn multiplier (500 or 1000).
    static int32_t amountFor(int32_t playerLevel, int32_t multiplier);

    void openIcon();
    void OpenTk();
    void CommonReward();
    void AdBtn();
    void AdReward(bool isTrue);
    void CloseTk();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void bindButtons(bool bind);

    PendingRequests videos_{"FlyBox", "the gift's"};
};
