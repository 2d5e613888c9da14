/*
 * Offers a coin gift in a cycle: a timer shows the icon, tapping the icon draws an amount and
 * opens the panel, and closing the panel sets the timer for the next icon. The drawn amount stays
 * in num, which both the plain claim and the video reward pay from, so it must be set by OpenTk
 * before either runs.
 */
#include "menus/FlyBox.h"

#include <string>

#include "core/DataController.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/UI.h"
#include "services/OrvelSDK.h"

VANTORIA_REGISTER_COMPONENT(FlyBox);

namespace {
void setShown(const engine::Handle<engine::GameObject>& g, bool shown) {
    if (engine::GameObject* o = g.get()) o->SetActive(shown);
}
}  // namespace

void FlyBox::readFields(engine::FieldReader& r) {
    r.read("icon", icon);
    r.read("TK", TK);
    r.read("numText", numText);
    r.read("numText5", numText5);
    r.read("claimButton", claimButton);
    r.read("videoButton", videoButton);
    r.read("closeButton", closeButton);
}

void FlyBox::awake() { bindButtons(true); }

void FlyBox::onDestroy() {
    bindButtons(false);
    // Drops the outstanding video requests together with the box that made them.
    videos_.dropAll();
}

void FlyBox::bindButtons(bool bind) {
    engine::GameObject* iconObject = icon.get();
    engine::Button* iconButton = iconObject ? iconObject->GetComponent<engine::Button>() : nullptr;
    // One table serves both directions, so a button added here is bound in awake and released in
    // onDestroy alike. The icon's button is looked up on its object, and a missing button is
    // skipped.
    const std::pair<engine::Button*, void (FlyBox::*)()> bindings[] = {{iconButton, &FlyBox::OpenTk},
                                                                        {claimButton.get(), &FlyBox::CommonReward},
                                                                        {videoButton.get(), &FlyBox::AdBtn},
                                                                        {closeButton.get(), &FlyBox::CloseTk}};
    for (const auto& [button, handler] : bindings) {
        if (!button) continue;
        if (bind) button->onClick.add(this, handler);
        else button->onClick.removeAll(this);
    }
}

void FlyBox::onEnable() { invoke("openIcon", kFirstIconSeconds, [this] { openIcon(); }); }

void FlyBox::onDisable() {
    // A box shown again starts its wait anew.
    cancelInvoke("openIcon");
    // The icon is hidden as well, or it would already be there when the box is shown again and its
    // first wait begins.
    setShown(icon, false);
}

// The cast drops the fraction: level 1 with multiplier 500 gives 497.5, so 497 coins are offered.
int32_t FlyBox::amountFor(int32_t playerLevel, int32_t multiplier) {
    return static_cast<int32_t>(static_cast<float>(playerLevel) * 0.995f * static_cast<float>(multiplier));
}

void FlyBox::openIcon() { setShown(icon, true); }

void FlyBox::OpenTk() {
    setShown(icon, false);
    setShown(TK, true);
    // The multiplier is drawn anew at each opening, so the offer can differ between two openings
    // at the same level.
    const int32_t multiplier = engine::Random::Range(0, 2) == 1 ? 1000 : 500;
    num = amountFor(DataController::instance()->playerLevel(), multiplier);
    if (engine::Text* t = numText.get()) t->text = std::to_string(num) + "C";
    // The video offer is worked out from the already truncated num: 497 shows as 2485C, the same
    // product AdReward pays.
    if (engine::Text* t = numText5.get()) t->text = std::to_string(kVideoMultiplier * num) + "C";
}

void FlyBox::CommonReward() {
    DataController::instance()->addCoins(num, CoinTransactionType::MISSIONCOMPLETE);
    OrvelSDK::commonLog("newspaper", "");
    CloseTk();
    invoke("openIcon", kIconAfterClaimSeconds, [this] { openIcon(); });
}

void FlyBox::CloseTk() {
    setShown(TK, false);
    invoke("openIcon", kIconAfterCloseSeconds, [this] { openIcon(); });
}

void FlyBox::AdBtn() {
    // A second tap while the video is out asks for nothing more, so the reward is paid once.
    engine::Handle<FlyBox> self(this);
    // The answer can come after the box is destroyed, so the callback goes through the handle.
    // When the request is not accepted, the method returns before logging a video.
    if (!videos_.askVideo(kVideoId, [self](bool watched) {
            if (FlyBox* box = self.get()) box->AdReward(watched);
        }))
        return;
    OrvelSDK::commonLog("newspaper_video", "");
}

void FlyBox::AdReward(bool isTrue) {
    // An unwatched video changes nothing: the panel stays as it is and the plain claim can still
    // be taken.
    if (!isTrue) return;
    DataController::instance()->addCoins(kVideoMultiplier * num, CoinTransactionType::MISSIONCOMPLETE);
    CloseTk();
}
