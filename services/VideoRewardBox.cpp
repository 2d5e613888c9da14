/*
 * Runs a timed reward box with two cards, and the button that offers a free bike. The box button
 * opens the panel, which stores the opening time and has the button count down from it. On being
 * enabled the panel draws new rewards; the player then takes the left card free or asks for a
 * video that pays both. The stored opening time links the two components: the panel writes it, and
 * the button works out the remaining wait from it. The bike button is separate and depends on
 * whether the offered bike is already owned.
 */
#include "services/VideoRewardBox.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/GetChild.h"
#include "platform/Clock.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "services/OrvelSDK.h"

VANTORIA_REGISTER_COMPONENT(CardAnimator);
VANTORIA_REGISTER_COMPONENT(ADBoxcontroller);
VANTORIA_REGISTER_COMPONENT(AdboxPanle);
VANTORIA_REGISTER_COMPONENT(adCar);

namespace {
const bool kResetHooked = [] {
    // The instance handle is static, so it is cleared before an engine reset instead of carrying
    // over into the next run.
    engine::Engine::beforeReset().add([] { ADBoxcontroller::resetStatics(); });
    return true;
}();

// "{0:D2}:{1:D2}:{2:D2}" of hours, minutes and seconds; a step past zero still reads 00:00:00.
std::string countdownText(float seconds) {
    // The fraction is cut off: 3725.9 becomes 3725 and reads 01:02:05.
    const int whole = std::max(0, static_cast<int>(seconds));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", whole / 3600, whole % 3600 / 60, whole % 60);
    return buf;
}

// Adds in 64 bits and limits the result to the int32_t range, so 2147483646 + 3 gives 2147483647
// instead of overflowing.
int32_t clampedSum(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
}  // namespace

// A name that was never set reads as false and is not added to the map.
bool CardAnimator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

Ticks ADBoxcontroller::localNowTicks() {
    // One second is 10,000,000 ticks, the same scale Updateicon divides by; change both together.
    return Ticks(engine::Clock::localNow() * 10000000 + kUnixEpochTicks);
}

Ticks ADBoxcontroller::ADboxBegainTime() {
    const std::string text = PlayerKeys::read(Keys::ADboxBegainTime);
    int64_t ticks = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ticks);
    // The whole text must be one non-negative number: empty text, "12x" and "-5" all end here. The
    // zero returned stands for an opening long past.
    if (ec != std::errc() || end != text.data() + text.size() || ticks < 0) {
        engine::Debug::LogWarning("ADBoxcontroller: the stored box time is not a tick count; the box counts as never opened");
        return Ticks(0);
    }
    return Ticks(ticks);
}

void ADBoxcontroller::setADboxBegainTime(Ticks begin) {
    PlayerKeys::write(Keys::ADboxBegainTime, std::to_string(begin.count()));
}

void ADBoxcontroller::resetStatics() { _instance.reset(); }

void ADBoxcontroller::readFields(engine::FieldReader& r) { r.read("panel", panel); }

void ADBoxcontroller::awake() {
    cd.reset(GetChild::Text(gameObject(), kCountdownPath));
    boxBtn.reset(GetComponent<engine::Button>());
    if (!boxBtn) {
        engine::Debug::LogError("ADBoxcontroller: '" + gameObject()->name + "' has no button");
        return;
    }
    // The click handler holds a handle instead of this, so a click after the component is gone
    // does nothing. The panel is looked up at the click, not here.
    engine::Handle<ADBoxcontroller> self(this);
    boxBtn->onClick.add([self] {
        ADBoxcontroller* box = self.get();
        if (!box) return;
        if (AdboxPanle* p = box->panel.get()) p->OpenBox();
        else engine::Debug::LogError("ADBoxcontroller: no panel is wired to the box button");
    });
}

// Recomputes the wait from the stored opening time, because update only subtracts frame time and
// does not look at the store.
void ADBoxcontroller::onEnable() { Updateicon(); }

void ADBoxcontroller::start() { _instance.reset(this); }

void ADBoxcontroller::update() {
    // The frame that takes t to zero or below still writes 00:00:00; the next one hides the text
    // and enables the button.
    if (t > 0) {
        t -= engine::Time::deltaTime();
        if (engine::Text* text = cd.get()) text->text = countdownText(t);
    } else {
        showCountdown(false);
        if (engine::Button* b = boxBtn.get()) b->interactable = true;
    }
}

// Returns true while the box is still cooling down. cdTime is written only in that case, so read
// it only after a true result.
bool ADBoxcontroller::checkCDTime(Ticks begin, Ticks cdLength) {
    nowTime = localNowTicks();
    const Ticks elapsed = nowTime - begin;
    if (elapsed < cdLength) {
        cdTime = cdLength - elapsed;
        return true;
    }
    return false;
}

void ADBoxcontroller::Updateicon() {
    if (checkCDTime(ADboxBegainTime(), kCooldown)) {
        // Example: 90,150,000,000 ticks left give 2 hours, 30 minutes and 15 seconds, so t becomes
        // 9015.
        const int64_t ticks = cdTime.count();
        const int64_t hours = ticks / 36000000000 % 24;  // whole days are not counted
        const int64_t minutes = ticks / 600000000 % 60;
        const int64_t seconds = ticks / 10000000 % 60;
        t = static_cast<float>(hours * 3600 + minutes * 60 + seconds);
        showCountdown(true);
        // Right away, so the count-down never shows a stale time before the next frame.
        if (engine::Text* text = cd.get()) text->text = countdownText(t);
        if (engine::Button* b = boxBtn.get()) b->interactable = false;
    } else {
        t = 0;
        showCountdown(false);
        if (engine::Button* b = boxBtn.get()) b->interactable = true;
    }
}

void ADBoxcontroller::showCountdown(bool visible) {
    if (engine::Text* text = cd.get()) text->gameObject()->SetActive(visible);
}

void AdboxPanle::readFields(engine::FieldReader& r) { r.read("icon", icon); }

void AdboxPanle::awake() {
    findWidgets();
    // The widgets are looked up on every call, but the clicks are bound once: a second binding
    // would run each action twice per tap.
    if (bound_) return;
    bound_ = true;
    bind(kLeftCardPath, &AdboxPanle::PlayLCardAnimation);
    bind(kRightCardPath, &AdboxPanle::PlayRCardAnimation);
    bind(kGetPath, &AdboxPanle::Commonget);
    bind(kAllGetPath, &AdboxPanle::allGetAD);
    bind(kClosePath, &AdboxPanle::CloseBox);
}

void AdboxPanle::findWidgets() {
    AdBoxPanle.reset(GetComponent<CardAnimator>());
    buttons.reset(GetChild::Object(gameObject(), kButtonsPath));
    Licon.reset(GetChild::Image(gameObject(), kLeftIconPath));
    Ltext.reset(GetChild::Text(gameObject(), kLeftTextPath));
    Ricon.reset(GetChild::Image(gameObject(), kRightIconPath));
    Rtext.reset(GetChild::Text(gameObject(), kRightTextPath));
    // Only logged: the panel keeps working, and setRCard checks the index before it uses a
    // picture.
    if (icon.size() != 2) engine::Debug::LogError("AdboxPanle: 'icon' needs the coin and the ticket picture");
}

void AdboxPanle::bind(const char* path, void (AdboxPanle::*action)()) {
    // A path without a button is skipped, so the panel still works with the buttons it has.
    if (engine::Button* b = GetChild::Button(gameObject(), path)) b->onClick.add(this, action);
}

// Each time the panel is enabled it starts over: both cards face down, new rewards drawn, and the
// take buttons hidden until a card is flipped.
void AdboxPanle::onEnable() {
    if (CardAnimator* a = AdBoxPanle.get()) {
        a->SetBool("left", false);
        a->SetBool("right", false);
    }
    setRCard();
    setLCard();
    if (engine::GameObject* b = buttons.get()) b->SetActive(false);
}

// Destroying the panel withdraws its video request. CloseBox does not, so a video asked for before
// closing can still pay.
void AdboxPanle::onDestroy() { stopListening(); }

void AdboxPanle::OpenBox() {
    // The cooldown starts when the box opens, whatever the player then takes.
    ADBoxcontroller::setADboxBegainTime(ADBoxcontroller::localNowTicks());
    gameObject()->SetActive(true);
    // Must follow the storing of the opening time, since Updateicon reads it back to start the
    // count-down.
    if (ADBoxcontroller* box = ADBoxcontroller::GetinstanceCallBack()) box->Updateicon();
    else engine::Debug::LogWarning("AdboxPanle: no box button has started; its count-down shows at its next check");
}

void AdboxPanle::CloseBox() { gameObject()->SetActive(false); }

// Flipping either card reveals the same take buttons; which card was flipped does not affect what
// they pay.
void AdboxPanle::PlayLCardAnimation() {
    if (CardAnimator* a = AdBoxPanle.get()) a->SetBool("left", true);
    if (engine::GameObject* b = buttons.get()) b->SetActive(true);
}

void AdboxPanle::PlayRCardAnimation() {
    if (CardAnimator* a = AdBoxPanle.get()) a->SetBool("right", true);
    if (engine::GameObject* b = buttons.get()) b->SetActive(true);
}

void AdboxPanle::setLCard() {
    // The draw is scaled to tens: 17 gives 170 coins.
    leftNum = engine::Random::Range(10, 30) * 10;
    if (engine::Text* text = Ltext.get()) text->text = std::to_string(leftNum);
}

void AdboxPanle::setRCard() {
    const int r = engine::Random::Range(0, 10);
    // Draws up to 7 make a coin card with picture 0, higher ones a ticket card with picture 1.
    // isTickt must agree with the picture, because ALLget pays by it.
    const size_t picture = r <= 7 ? 0 : 1;
    isTickt = r > 7;
    if (engine::Image* image = Ricon.get(); image && picture < icon.size()) image->sprite = icon[picture];
    if (!isTickt) {
        // Coins here are scaled to hundreds, so a draw of 17 gives 1700, ten times what the left
        // card gives for the same draw.
        rightNum = engine::Random::Range(10, 30) * 100;
    } else {
        const int s = engine::Random::Range(0, 10);
        // A draw of 0 gives 3 tickets, 1 to 3 give 2, and anything higher gives 1.
        rightNum = s == 0 ? 3 : s <= 3 ? 2 : 1;
    }
    if (engine::Text* text = Rtext.get()) text->text = std::to_string(rightNum);
}

void AdboxPanle::Commonget() {
    // The free card ends the offer: a video still playing must not pay the cards as well.
    stopListening();
    // Only the left card is paid here; the right one is paid by ALLget alone.
    DataController::instance()->addCoins(leftNum, CoinTransactionType::MISSIONCOMPLETE);
    OrvelSDK::commonLog("video_box_get", "");
    CloseBox();
}

void AdboxPanle::allGetAD() {
    // The request can outlast the panel, so the closure checks the handle before it pays.
    engine::Handle<AdboxPanle> self(this);
    // One request however often the button is tapped, so one video pays once.
    if (!video_.askVideo(kVideoId, [self](bool watched) {
            if (AdboxPanle* box = self.get()) box->ALLget(watched);
        }))
        return;
    // Logged for each accepted ask, including one the kit did not take; an ask refused by askVideo
    // returns above without a log.
    OrvelSDK::commonLog("video_box_allget", "");
}

void AdboxPanle::ALLget(bool watched) {
    // A video that was not watched to the end pays nothing and leaves the panel open, so the
    // player can still take the free card or ask again.
    if (!watched) return;
    DataController* data = DataController::instance();
    data->addCoins(leftNum, CoinTransactionType::MISSIONCOMPLETE);
    // Tickets are written as a new total, not added, so the sum is limited here first.
    if (isTickt) data->setTickets(clampedSum(data->tickets(), rightNum));
    else data->addCoins(rightNum, CoinTransactionType::MISSIONCOMPLETE);
    CloseBox();
}

void AdboxPanle::stopListening() { video_.dropAll(); }

void adCar::readFields(engine::FieldReader& r) { r.read("btn", btn); }

void adCar::onEnable() {
    // Once this key is stored, whatever its value, the button is left as it is and no template is
    // loaded.
    if (engine::PlayerPrefs::store().hasKey(PlayerKeys::keyText(Keys::CloseFreeCar.key))) return;
    ApplicationData* app = ApplicationData::instance();
    // The catalogue needs at least kOfferCarPosition + 1 entries for the index below to be valid.
    if (!app || app->cars.size() <= kOfferCarPosition) {
        engine::Debug::LogError("adCar: the catalogue has no bike at position " + std::to_string(kOfferCarPosition) +
                                "; the free-bike button stays as it is");
        return;
    }
    const std::string model = app->cars[kOfferCarPosition].model;
    engine::GameObject* copy = engine::Instantiate("Cars/" + model);
    if (!copy) {
        engine::Debug::LogError("adCar: no bike template for '" + model + "'; the free-bike button stays as it is");
        return;
    }
    // The bike component lives in the race layer above; its record is the catalogue's entry for
    // the model, so the template only has to hold one.
    bool holdsBike = false;
    for (engine::Component* c : copy->GetComponents<engine::Component>()) holdsBike = holdsBike || c->typeName() == "CarController";
    // Null when the template holds no bike component, and also when the lookup finds no record for
    // the model; both end in the error below.
    CarData* record = holdsBike ? ApplicationData::getCarWithModel(model) : nullptr;
    const bool purchased = record && record->isPurchased();
    // The copy served only for the check. It is destroyed before the error return below, so
    // neither outcome leaves a bike in the scene.
    engine::DestroyImmediate(copy);
    if (!record) {
        engine::Debug::LogError("adCar: the template of '" + model + "' holds no bike; the free-bike button stays as it is");
        return;
    }
    // The button shows only while the offered bike has not been purchased.
    if (engine::GameObject* b = btn.get()) b->SetActive(!purchased);
    else engine::Debug::LogError("adCar: no free-bike button is wired");
}
